#include "platform/json/json_front_end.h"

#include "platform/json/json.h"
#include "platform/lines/line_io.h"

namespace vellumor {

JsonFrontEnd::JsonFrontEnd(LinesOptions options)
    : options_(options), lines_(options.code_page, false), shift_held_(options.shift_held) {}

const char* JsonFrontEnd::WaitName(KeyWait wait) {
  switch (wait) {
    case KeyWait::Command:
      return "command";
    case KeyWait::Pause:
      return "pause";
    case KeyWait::More:
      return "more";
    case KeyWait::Choice:
      return "choice";
    case KeyWait::Key:
      break;
  }
  return "key";
}

void JsonFrontEnd::ShowOutput(std::string_view bytes, const TextScreen&) {
  lines_.Write(bytes);
}

void JsonFrontEnd::WriteLine(const std::string& line) {
  WriteAll(options_.output_fd, line + "\n");
}

void JsonFrontEnd::WriteEvent(const char* event, const KeyWait* wait, const int* exit_code) {
  const TextScreen& screen = lines_.Screen();
  std::string out = "{\"version\":" + std::to_string(kVersion) + ",\"event\":\"" + event + "\"";
  if (wait != nullptr) out += std::string(",\"wait\":\"") + WaitName(*wait) + "\"";
  if (exit_code != nullptr) out += ",\"exit_code\":" + std::to_string(*exit_code);
  out += ",\"text\":" + JsonString(lines_.TakeText());
  out += ",\"screen\":[";
  for (int row = 0; row < screen.Rows(); ++row) {
    if (row > 0) out += ',';
    out += JsonString(lines_.RowText(row));
  }
  out += "],\"cursor\":{\"row\":" + std::to_string(screen.CursorRow()) +
         ",\"column\":" + std::to_string(screen.CursorColumn()) + "}";
  out += ",\"columns\":" + std::to_string(screen.Columns()) +
         ",\"rows\":" + std::to_string(screen.Rows());
  out += ",\"video_mode\":" + std::to_string(video_mode_);
  out += ",\"code_page\":" + std::to_string(lines_.CodePage());
  out += ",\"tones\":[";
  for (size_t i = 0; i < tones_.size(); ++i) {
    if (i > 0) out += ',';
    out += "[" + std::to_string(tones_[i].first) + "," + std::to_string(tones_[i].second) + "]";
  }
  tones_.clear();
  out += "]}";
  WriteLine(out);
}

Key JsonFrontEnd::WaitKeyFor(KeyWait wait) {
  lines_.AtWait(wait);
  if (taken_ < pending_.keys.size() && (pending_any_wait_ || wait == pending_wait_)) {
    return pending_.keys[taken_++];
  }
  pending_ = LineKeys{};
  taken_ = 0;
  WriteEvent("wait", &wait, nullptr);
  for (;;) {
    std::string line;
    const LineRead read = ReadInputLine(options_.input_fd, line);
    if (read == LineRead::End) return Key{Key::Kind::EndOfInput};
    std::string error;
    std::optional<std::map<std::string, JsonValue>> object;
    if (read == LineRead::TooLong) {
      error = TooLongLineMessage() + ", the most a line may have; nothing of it was used";
    } else if (line.find_first_not_of(" \t\r") == std::string::npos) {
      continue;
    } else {
      object = ParseJsonObject(line, &error);
    }
    std::optional<LineKeys> keys;
    KeyTextError key_error;
    if (!object) {
      // the message says what was wrong
    } else if (auto line_field = object->find("line");
               line_field != object->end() && line_field->second.is_string) {
      keys = KeysForLine(line_field->second.text, wait, lines_.CodePage(), &key_error);
      pending_any_wait_ = false;
      if (!keys) error = key_error.message;
    } else if (auto keys_field = object->find("keys");
               keys_field != object->end() && keys_field->second.is_string) {
      keys = KeysForText(keys_field->second.text, lines_.CodePage(), &key_error);
      pending_any_wait_ = true;
      if (!keys) error = key_error.message;
      if (keys && keys->keys.empty()) keys.reset();  // nothing to press: wait on
    } else if (auto hold_field = object->find("hold");
               hold_field != object->end() && hold_field->second.text == "shift") {
      shift_held_ = true;
    } else if (auto release_field = object->find("release");
               release_field != object->end() && release_field->second.text == "shift") {
      shift_held_ = false;
    } else {
      error =
          "expected {\"line\":...}, {\"keys\":...}, {\"hold\":\"shift\"} or "
          "{\"release\":\"shift\"}";
    }
    if (!error.empty()) {
      WriteLine("{\"version\":" + std::to_string(kVersion) +
                ",\"event\":\"error\",\"message\":" + JsonString(error) + "}");
      continue;
    }
    if (!keys) continue;
    pending_ = std::move(*keys);
    pending_wait_ = wait;
    return pending_.keys[taken_++];
  }
}

uint8_t JsonFrontEnd::ShiftFlags() {
  return shift_held_ || taken_ > pending_.shift_from ? 3 : 0;
}

void JsonFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  lines_.Cleared(screen.Columns(), screen.Rows());
  video_mode_ = mode;
}

void JsonFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen&) {
  lines_.SetCodePage(code_page);
}

void JsonFrontEnd::AfterChild() {
  const std::string text = child_output_.End();
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines_.AddLine(std::string_view(text).substr(from, end - from));
    from = end + 1;
  }
}

void JsonFrontEnd::Ended(int exit_code) {
  lines_.Finish();
  WriteEvent("end", nullptr, &exit_code);
}

}  // namespace vellumor
