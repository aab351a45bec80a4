#include "engine/engine.h"

namespace vellumor {

Engine::Engine(Pc& pc_in, ReportPolicy* policy)
    : pc(pc_in),
      errors(*this, policy),
      services(*this),
      strings(*this),
      settings(*this),
      reader(*this),
      layout(*this),
      loader(*this),
      texts(*this),
      variables(*this),
      interpreter(*this),
      places(*this),
      syntax(*this),
      editor(*this),
      matcher(*this),
      saves(*this),
      integrity(*this),
      autosave(*this),
      play(*this),
      startup(*this) {}

}  // namespace vellumor
