#include "engine/input/editor.h"

namespace vellumor {

void Editor::ClearHistory() {
  for (auto& line : History) line.fill(0);
}

}  // namespace vellumor
