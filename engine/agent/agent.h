// What a program that drives the engine (the JSON protocol, the library) asks of the game beside
// the screen: the place's name, the state as bytes to keep and put back, a hash of the state,
// the variables, and the commands that can be typed here. Read while the engine waits for a key;
// nothing of it prints or changes what the game does next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/play_loop.h"

namespace vellumor {

class Engine;

class Agent {
 public:
  explicit Agent(Engine& engine) : e(engine) {}

  // The name of the place whose section header ends at `place`, as written between "[" and "]".
  std::string PlaceName(int32_t place);
  std::string CurrentPlace();

  // The state of play: the game's state (GameState), the undo steps and the turn count, with the
  // game's integrity code and text length, so that another game's state is known as such; and
  // `kept`, what the front end keeps with it (what its text has said), as it gave it.
  std::vector<uint8_t> State(const std::vector<uint8_t>& kept = {});
  struct PutBack {
    PlayLoop::OutsideState state;
    const uint8_t* kept = nullptr;  // inside the bytes read
    size_t kept_length = 0;
  };
  // What `bytes` hold, or nothing when they are no state of this game.
  std::optional<PutBack> ReadState(const uint8_t* bytes, size_t length);
  // Hands a state of ReadState to the play loop, which takes it up at its next wait.
  void PutState(PlayLoop::OutsideState state);
  // 16 hex digits: FNV-1a (64 bits) over the place's name, a zero byte and a byte 0 or 1 per
  // variable. Equal for equal places and values, on every machine; history and undo steps apart.
  std::string StateHash();

  // Every variable of [VARIABLES], in its order, with its value.
  std::vector<std::pair<std::string, int>> Variables();

  struct Actions {
    std::vector<std::string> actions;   // whole commands of the game's pattern lines
    std::vector<std::string> builtins;  // built-in commands that apply now
    std::vector<std::string> prefixes;  // prefix patterns, and SAVE, LOAD and DEL for a name
    // A command that no whole pattern and no prefix but the empty one (the catch-all) takes, and
    // no built-in: what the game answers to it is its catch-all answer.
    std::string unmatched;
  };
  // The commands a player can type here: for each pattern line of [FIRSTDO], the current place
  // and [LASTDO], in the order they are tried, the first pattern as written (a whole pattern, or
  // a prefix that ends in a word, as it stands) whose command, after the synonyms, the line
  // takes and no built-in does; each once. Needs the play loop to be under way.
  Actions ValidActions();

 private:
  // The part of ValidActions that follows from the game text alone, for a place.
  struct PlaceActions {
    std::vector<std::string> actions;
    std::vector<std::string> prefixes;
    std::string unmatched;
    bool undo_pattern = false;  // the game has a whole pattern UNDO (REDO) here
    bool redo_pattern = false;
  };
  PlaceActions ReadPlaceActions();

  Engine& e;
  std::unordered_map<int32_t, std::string> place_names_;
  std::unordered_map<int32_t, PlaceActions> place_actions_;
  // The places of states read so far that were found sound (GameState::Decode).
  std::unordered_set<int32_t> sound_places_;
};

}  // namespace vellumor
