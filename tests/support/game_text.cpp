#include "tests/support/game_text.h"

#include <fstream>
#include <stdexcept>

namespace vellumor::testing {

void RecordedReports::Report(Engine&, const char* where, const char* what, uint16_t, ReportCause) {
  places.emplace_back(where);
  messages.emplace_back(what);
}

void UseGameText(Engine& e, const std::string& stored, const std::string& name) {
  {
    std::ofstream out(name, std::ios::binary);
    out << stored;
  }
  Reader& r = e.reader;
  if (r.TextFile != -1) e.pc.CloseFile(r.TextFile);
  r.TextFile = static_cast<int16_t>(e.pc.OpenRead(name, true));
  if (r.TextFile < 0) throw std::runtime_error("cannot open " + name);
  r.TextLength = static_cast<uint32_t>(stored.size());
  static constexpr char kText[] = "TEXT";
  for (size_t i = 0; i < 4; ++i) {
    r.Key[i] = i < stored.size() ? static_cast<uint8_t>(stored[i] ^ kText[i]) : 0;
  }
  r.ClearCache();
  r.TextPos = 0;
}

}  // namespace vellumor::testing
