#include "tools/game_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "engine/engine.h"
#include "tools/quiet_front_end.h"

namespace vellumor::tool {

namespace {

constexpr uint32_t kTextStart = 16;

class CollectedReports : public ReportPolicy {
 public:
  void Report(Engine&, const char*, const char* what, uint16_t, ReportCause) override {
    messages.emplace_back(what);
  }
  std::vector<std::string> messages;
};

std::string Reason() {
  return std::strerror(errno);
}

}  // namespace

GameFile ReadGameFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) throw ToolError(path + ": no such file");
  if (!std::filesystem::is_regular_file(status)) throw ToolError(path + ": not a file");
  {
    std::ifstream probe(path, std::ios::binary);
    if (!probe) throw ToolError(path + ": cannot read: " + Reason());
  }
  const auto size = std::filesystem::file_size(path, error);
  if (error) throw ToolError(path + ": cannot read: " + error.message());
  if (size < kTextStart) {
    throw ToolError(path + ": too short for a game text file (" + std::to_string(size) +
                    " bytes, the header alone takes 16)");
  }

  QuietFrontEnd front_end{Key{Key::Kind::EndOfInput}};
  Pc pc(front_end);
  CollectedReports reports;
  Engine e(pc, &reports);
  Reader& r = e.reader;
  const std::string absolute = std::filesystem::absolute(path).string();
  r.TextFile = static_cast<int16_t>(pc.OpenRead(absolute));
  if (r.TextFile < 0) throw ToolError(path + ": cannot open");
  const int32_t length = pc.SeekFile(r.TextFile, 0, SeekFrom::End);
  if (length < 0) throw ToolError(path + ": too large for a game text file");
  r.TextLength = static_cast<uint32_t>(length);
  uint8_t stored[4] = {0, 0, 0, 0};
  if (pc.SeekFile(r.TextFile, 0, SeekFrom::Start) != 0 || pc.ReadFile(r.TextFile, stored, 4) != 4) {
    throw ToolError(path + ": cannot read");
  }
  r.DeriveKey(stored);
  r.ClearCache();

  GameFile file;
  file.key = r.Key;
  file.plain.reserve(r.TextLength);
  r.SetTextPos(0);
  for (uint32_t i = 0; i < r.TextLength; ++i)
    file.plain.push_back(static_cast<char>(r.GetAbsChar()));
  if (!reports.messages.empty()) throw ToolError(path + ": " + reports.messages.front());
  file.header_ok = file.plain.compare(0, 8, "TEXTFILE") == 0;
  file.code_field = file.plain.substr(8, 8);

  e.integrity.ReadStoredCode();
  if (reports.messages.empty()) file.stored_code = e.integrity.StoredCode;
  e.integrity.ComputeCode();
  file.computed_code = e.integrity.ComputedCode;
  pc.CloseFile(r.TextFile);
  return file;
}

std::string EncipherGameText(std::string plain, const GameKey& key) {
  Reader::Cipher(reinterpret_cast<uint8_t*>(plain.data()), plain.size(), 0, key);
  return plain;
}

std::string WithCode(std::string plain, uint32_t code) {
  if (plain.size() < kTextStart) plain.resize(kTextStart, ' ');
  plain.replace(8, 8, CodeText(code));
  return plain;
}

GameKey ParseKey(const std::string& hex) {
  if (hex.size() != 8)
    throw ToolError("bad key \"" + hex + "\": it takes eight hexadecimal digits");
  GameKey key{};
  for (size_t i = 0; i < 8; ++i) {
    const char c = hex[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) throw ToolError("bad key \"" + hex + "\": it takes eight hexadecimal digits");
    key[i / 2] = static_cast<uint8_t>(key[i / 2] * 16 + digit);
  }
  return key;
}

GameKey RandomKey() {
  std::random_device device;
  GameKey key{};
  for (uint8_t& byte : key) byte = static_cast<uint8_t>(device() & 0xFF);
  return key;
}

std::string KeyText(const GameKey& key) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", key[0], key[1], key[2], key[3]);
  return text;
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw ToolError(path + ": cannot write: " + Reason());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw ToolError(path + ": cannot write: " + Reason());
}

std::string CodeText(uint32_t code) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace vellumor::tool
