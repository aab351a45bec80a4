#include "platform/json/json_front_end.h"

#include "platform/pc/dos_keys.h"
#include "platform/pc/program_end.h"

namespace vellumor {

namespace {

// The value of a setting object such as {"tones": false}: whether `object` is one for `name`.
bool SettingOf(const std::map<std::string, JsonValue>& object, const char* name, bool& value) {
  const auto field = object.find(name);
  if (field == object.end() || field->second.is_string ||
      (field->second.text != "true" && field->second.text != "false")) {
    return false;
  }
  value = field->second.text == "true";
  return true;
}

}  // namespace

JsonFrontEnd::JsonFrontEnd(LinesOptions options, JsonOptions json, LineChannel& channel,
                           ProtocolHost* host)
    : options_(options),
      json_(json),
      channel_(channel),
      host_(json.version >= 2 ? host : nullptr),
      lines_(options.code_page, false),
      reader_(json.version >= 2 ? options.rules : ReaderRules{.full = true, .trace = false}),
      shift_held_(options.shift_held) {}

void JsonFrontEnd::SetHost(ProtocolHost* host) {
  host_ = json_.version >= 2 ? host : nullptr;
  if (host_ != nullptr) host_->KeepTextOf(this);
}

void JsonFrontEnd::TakeText() {
  text_ += reader_.Said(lines_.TakeText());
}

void JsonFrontEnd::MarkText(TextMark mark, int32_t place) {
  text_ += reader_.AtMark(lines_, mark, place);
}

std::vector<uint8_t> JsonFrontEnd::KeptText() const {
  return ReaderText::Encode(reader_.Remembered());
}

bool JsonFrontEnd::PutKeptText(const uint8_t* bytes, size_t length) {
  std::optional<ReaderText::Memory> memory = ReaderText::Decode(bytes, length);
  if (!memory) return false;
  memory_to_put_ = std::move(memory);
  return true;
}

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
  // Every line is said as it stands unless the reader tells descriptions apart: then it must
  // have each line before the next mark.
  if (!reader_.Rules().full) TakeText();
}

void JsonFrontEnd::WriteError(const std::string& message) {
  channel_.WriteLine("{\"version\":" + std::to_string(json_.version) +
                     ",\"event\":\"error\",\"message\":" + JsonString(message) + "}");
}

void JsonFrontEnd::WriteEvent(const char* event, const KeyWait* wait, const int* exit_code) {
  const TextScreen& screen = lines_.Screen();
  std::string out =
      "{\"version\":" + std::to_string(json_.version) + ",\"event\":\"" + event + "\"";
  if (wait != nullptr) out += std::string(",\"wait\":\"") + WaitName(*wait) + "\"";
  if (exit_code != nullptr) out += ",\"exit_code\":" + std::to_string(*exit_code);
  if (host_ != nullptr) {
    const ProtocolHost::Facts facts = host_->TakeFacts();
    if (exit_code != nullptr) out += std::string(",\"won\":") + (facts.won ? "true" : "false");
    out += ",\"place\":" + JsonString(facts.place);
    out += ",\"turn\":" + std::to_string(facts.turn);
    out += ",\"events\":[";
    for (size_t i = 0; i < facts.events.size(); ++i) {
      if (i > 0) out += ',';
      out += JsonString(facts.events[i]);
    }
    out += ']';
  }
  TakeText();
  out += ",\"text\":" + JsonString(text_);
  text_.clear();
  if (json_.screen) {
    out += ",\"screen\":[";
    for (int row = 0; row < screen.Rows(); ++row) {
      if (row > 0) out += ',';
      out += JsonString(lines_.RowText(row));
    }
    out += "],\"cursor\":{\"row\":" + std::to_string(screen.CursorRow()) +
           ",\"column\":" + std::to_string(screen.CursorColumn()) + "}";
  }
  out += ",\"columns\":" + std::to_string(screen.Columns()) +
         ",\"rows\":" + std::to_string(screen.Rows());
  out += ",\"video_mode\":" + std::to_string(video_mode_);
  out += ",\"code_page\":" + std::to_string(lines_.CodePage());
  if (json_.tones) {
    out += ",\"tones\":[";
    for (size_t i = 0; i < tones_.size(); ++i) {
      if (i > 0) out += ',';
      out += "[" + std::to_string(tones_[i].first) + "," + std::to_string(tones_[i].second) + "]";
    }
    out += "]";
  }
  tones_.clear();
  out += "}";
  channel_.WriteLine(std::move(out));
}

bool JsonFrontEnd::TakeRequest(const std::map<std::string, JsonValue>& object, std::string& error) {
  if (json_.version < 2) return false;
  if (object.count("get") != 0 || object.count("set") != 0) {
    if (host_ == nullptr) {
      error = "this engine answers no requests";
      return true;
    }
    bool interrupt = false;
    std::string answer = host_->Answer(object, error, interrupt);
    if (!error.empty()) return true;
    if (!answer.empty()) channel_.WriteLine(std::move(answer));
    if (interrupt) throw WaitInterrupted{};
    return true;
  }
  bool value = false;
  if (SettingOf(object, "tones", value)) {
    json_.tones = value;
  } else if (SettingOf(object, "screen", value)) {
    json_.screen = value;
  } else if (SettingOf(object, "pauses", value)) {
    json_.pauses = value;
  } else {
    return false;
  }
  return true;
}

Key JsonFrontEnd::WaitKeyFor(KeyWait wait) {
  lines_.AtWait(wait);
  TakeText();
  text_ += reader_.AtWait(wait);
  // A state put in is described again first; at the prompt after it, what the text had said is
  // the state's own again.
  if (memory_to_put_ && wait == KeyWait::Command) {
    reader_.Remember(std::move(*memory_to_put_));
    memory_to_put_.reset();
  }
  if (taken_ < pending_.keys.size() && (pending_any_wait_ || wait == pending_wait_)) {
    return pending_.keys[taken_++];
  }
  pending_ = LineKeys{};
  taken_ = 0;
  if (!json_.pauses && (wait == KeyWait::Pause || wait == KeyWait::More)) {
    // Answered at once; the text stays for the next object.
    return Key{Key::Kind::Pressed, dos_keys::kCharEnter, 0x1C};
  }
  WriteEvent("wait", &wait, nullptr);
  for (;;) {
    std::string line;
    const LineRead read = channel_.ReadLine(line);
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
    } else if (TakeRequest(*object, error)) {
      // answered, or `error` says why not
    } else if (json_.version < 2) {
      error =
          "expected {\"line\":...}, {\"keys\":...}, {\"hold\":\"shift\"} or "
          "{\"release\":\"shift\"}";
    } else {
      error =
          "expected {\"line\":...}, {\"keys\":...}, {\"hold\":\"shift\"}, "
          "{\"release\":\"shift\"}, {\"get\":...}, {\"set\":\"state\",\"value\":...}, "
          "{\"tones\":...}, {\"screen\":...} or {\"pauses\":...}";
    }
    if (!error.empty()) {
      WriteError(error);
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
  text_ += reader_.Note(lines_.TakeText());
}

void JsonFrontEnd::Ended(int exit_code) {
  lines_.Finish();
  TakeText();
  WriteEvent("end", nullptr, &exit_code);
}

}  // namespace vellumor
