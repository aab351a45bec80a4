/*
 * Keeps two lists of steps, newest at the back, and moves one step across at each Undo or Redo,
 * with the state handed in taking its place on the other side. bytes_ is the sum of both lists'
 * footprints, so whatever adds or removes a step must adjust it. Trim then enforces the limits.
 */
#include "engine/state/undo_steps.h"

#include <utility>

namespace vellumor {

void UndoSteps::Keep(GameState before, std::string command) {
  for (const Step& step : redo_) bytes_ -= step.Footprint();
  redo_.clear();
  undo_.push_back(Step{std::move(before), std::move(command)});
  bytes_ += undo_.back().Footprint();
  Trim();
}

GameState UndoSteps::Undo(GameState now) {
  return Move(undo_, redo_, std::move(now));
}

GameState UndoSteps::Redo(GameState now) {
  return Move(redo_, undo_, std::move(now));
}

GameState UndoSteps::Move(std::deque<Step>& from, std::deque<Step>& to, GameState now) {
  // `from` must not be empty: ask CanUndo or CanRedo first.
  Step step = std::move(from.back());
  from.pop_back();
  bytes_ -= step.Footprint();
  // The copied command may have another capacity than the original, so its footprint is measured
  // anew.
  to.push_back(Step{std::move(now), step.command});
  bytes_ += to.back().Footprint();
  Trim();
  return std::move(step.state);
}

void UndoSteps::Clear() {
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
}

void UndoSteps::Put(std::deque<Step> undo, std::deque<Step> redo) {
  undo_ = std::move(undo);
  redo_ = std::move(redo);
  bytes_ = 0;
  for (const Step& step : undo_) bytes_ += step.Footprint();
  for (const Step& step : redo_) bytes_ += step.Footprint();
  Trim();
}

// The oldest step of UNDO goes first; REDO's steps are the newest there are and go last.
void UndoSteps::Trim() {
  while (undo_.size() + redo_.size() > kMostSteps || bytes_ > kMostBytes) {
    std::deque<Step>& from = undo_.empty() ? redo_ : undo_;
    if (from.empty()) break;
    bytes_ -= from.front().Footprint();
    // Only the state dropped last stays here for Spare.
    spare_ = std::move(from.front().state);
    from.pop_front();
  }
}

}  // namespace vellumor
