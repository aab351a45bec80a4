#include "platform/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>

#include "platform/keys/key_names.h"
#include "platform/pc/code_pages.h"
#include "platform/pc/dos_keys.h"
#include "platform/pc/program_end.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/vga_palette.h"

// The page's side of each call lives in web/page.js, as methods of `Module.page`. The calls
// that wait (a key, the browser's storage) suspend the program until the page wakes it up.

EM_JS(void, vellumor_js_wait_key, (),
      { return Asyncify.handleSleep(function(wakeUp) { Module.page.waitKey(wakeUp); }); });

EM_JS(int, vellumor_js_keep_file, (int change, const char* path, const char* new_path), {
  return Asyncify.handleSleep(function(wakeUp) {
    Module.page.keepFile(change, UTF8ToString(path), UTF8ToString(new_path)).then(function(kept) {
      wakeUp(kept ? 1 : 0);
    });
  });
});

EM_JS(void, vellumor_js_show, (const uint32_t* pixels, int width, int height),
      { Module.page.show(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height); });

EM_JS(void, vellumor_js_cursor, (int column, int row, int columns, int rows),
      { Module.page.cursor(column, row, columns, rows); });

EM_JS(void, vellumor_js_text, (const char* text), { Module.page.text(UTF8ToString(text)); });

EM_JS(void, vellumor_js_wait, (int wait, const char* words),
      { Module.page.wait(wait, UTF8ToString(words)); });

EM_JS(void, vellumor_js_child, (int running), { Module.page.child(running != 0); });

EM_JS(void, vellumor_js_tone, (int hz, int duration_ms), { Module.page.tone(hz, duration_ms); });

EM_JS(void, vellumor_js_idle, (int idle), { Module.page.idle(idle != 0); });

namespace vellumor {
namespace {

// Canvas pixels are bytes R, G, B, A in memory: on this little-endian machine, ABGR words.
constexpr uint32_t kTextOn = 0xFFAAAAAA;  // the light grey of attribute 07h
constexpr uint32_t kBlack = 0xFF000000;
// During a long run of keys the page is drawn and its events taken this often.
constexpr double kYieldEveryMs = 50;
constexpr double kShortestWaitMs = 5;

uint32_t CanvasPixel(const Rgb& c) {
  return 0xFF000000u | static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.g) << 8 | c.r;
}

// The effects program's names: the page has no other program to start.
bool IsEffectsProgram(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "vellumor-effects" || name == "vellumor-fx";
}

}  // namespace

// ---- From the page ------------------------------------------------------------------------

bool WebFrontEnd::TypeKeys(std::string_view text, KeySource source) {
  const auto tokens = ParseKeyText(text);
  if (!tokens) return false;
  for (const KeyToken& token : *tokens) {
    Key key;
    switch (token.kind) {
      case KeyToken::Kind::ShiftDown:
        shift_held_ = true;
        continue;
      case KeyToken::Kind::Key:
        key = token.key;
        break;
      case KeyToken::Kind::Text: {
        const auto byte = UnicodeToCodePage(code_page_, token.code_point);
        if (!byte) {
          vellumor_js_tone(kBellHz, kBellMs);
          continue;
        }
        key.character = *byte;
        key.scan_code = ScanCodeOfCharacter(*byte);
        break;
      }
    }
    if (source == KeySource::Keyboard) {
      if (typed_keys_.size() < kMostWaitingKeys) typed_keys_.push_back(key);
    } else if (child_depth_ > 0) {
      // The effects program reads the keyboard controller only.
      port60_.PushKeystroke(key.scan_code != 0 ? key.scan_code
                                               : ScanCodeOfCharacter(key.character));
    } else {
      scripted_keys_.push_back(key);
    }
  }
  return true;
}

void WebFrontEnd::PressKey(uint8_t character, uint8_t scan_code) {
  if (typed_keys_.size() < kMostWaitingKeys)
    typed_keys_.push_back(Key{Key::Kind::Pressed, character, scan_code});
}

std::string WebFrontEnd::ScreenText() const {
  if (screen_ == nullptr || mode_ == 0x13) return "";
  return ScreenTextInUtf8(*screen_, code_page_);
}

// ---- Screen -------------------------------------------------------------------------------

void WebFrontEnd::ShowOutput(std::string_view bytes, const TextScreen& screen) {
  screen_ = &screen;
  if (std::find(bytes.begin(), bytes.end(), '\a') != bytes.end())
    vellumor_js_tone(kBellHz, kBellMs);
  text_.Write(bytes);
  SendText();
  // Mode 13h text is in the frame buffer, shown with the next frame.
  if (mode_ != 0x13) dirty_ = true;
}

void WebFrontEnd::Present() {
  if (!dirty_ || screen_ == nullptr || mode_ == 0x13) return;
  dirty_ = false;
  RasterizeText(*screen_, font_, kTextOn, kBlack, picture_);
  vellumor_js_show(picture_.pixels.data(), picture_.width, picture_.height);
  vellumor_js_cursor(screen_->CursorColumn(), screen_->CursorRow(), screen_->Columns(),
                     screen_->Rows());
}

void WebFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  mode_ = mode;
  screen_ = &screen;
  text_.ModeChanged(mode, screen.Columns(), screen.Rows());
  SendText();
  if (mode == 0x13) {
    picture_.width = 320;
    picture_.height = 200;
    picture_.pixels.assign(320 * 200, CanvasPixel(VgaPalette()[0]));
    vellumor_js_show(picture_.pixels.data(), picture_.width, picture_.height);
    vellumor_js_cursor(-1, -1, 0, 0);
  } else {
    dirty_ = true;
    Present();
  }
}

void WebFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) {
  code_page_ = code_page;
  font_ = TextFont(code_page);
  text_.SetCodePage(code_page);
  screen_ = &screen;
  dirty_ = true;
}

void WebFrontEnd::ShowFrame(const uint8_t* frame_buffer) {
  if (mode_ != 0x13) return;
  const auto& palette = VgaPalette();
  picture_.width = 320;
  picture_.height = 200;
  picture_.pixels.resize(320 * 200);
  for (size_t i = 0; i < picture_.pixels.size(); ++i) {
    picture_.pixels[i] = CanvasPixel(palette[frame_buffer[i]]);
  }
  vellumor_js_show(picture_.pixels.data(), picture_.width, picture_.height);
}

// ---- The text view and the live region ----------------------------------------------------

void WebFrontEnd::SendText() {
  const std::string text = text_.TakeText();
  if (!text.empty()) vellumor_js_text(text.c_str());
}

// ---- Keyboard -----------------------------------------------------------------------------

bool WebFrontEnd::NextKey(Key& key) {
  std::deque<Key>& keys = !typed_keys_.empty() ? typed_keys_ : scripted_keys_;
  if (keys.empty()) return false;
  key = keys.front();
  keys.pop_front();
  last_key_typed_ = &keys == &typed_keys_;
  return true;
}

void WebFrontEnd::YieldNowAndThen() {
  const double now = emscripten_get_now();
  if (now - last_yield_ms_ < kYieldEveryMs) return;
  Present();
  emscripten_sleep(0);
  last_yield_ms_ = emscripten_get_now();
}

Key WebFrontEnd::WaitKeyFor(KeyWait wait) {
  Key key;
  text_.AtWait(wait);
  SendText();
  if (type_through_.Take(wait, key)) return key;
  // A wait that a key answers at once is not said.
  if (scripted_keys_.empty() && typed_keys_.empty()) {
    vellumor_js_wait(static_cast<int>(wait), std::string(ScreenLines::WaitText(wait)).c_str());
  }
  while (!NextKey(key)) {
    Present();
    vellumor_js_idle(1);
    vellumor_js_wait_key();
    vellumor_js_idle(0);
    last_yield_ms_ = emscripten_get_now();
  }
  YieldNowAndThen();
  if (last_key_typed_) type_through_.Answered(wait, key);
  return key;
}

bool WebFrontEnd::PollKey(Key& key) {
  if (typed_keys_.empty() || type_through_.Holding()) return false;
  key = typed_keys_.front();
  typed_keys_.pop_front();
  return true;
}

void WebFrontEnd::BreakIfAsked() {
  const bool asked = std::any_of(typed_keys_.begin(), typed_keys_.end(), [](const Key& key) {
    return key.character == dos_keys::kCharBreak;
  });
  if (!asked) return;
  typed_keys_.clear();
  throw ProgramEnd{130};
}

// ---- Time and the speaker -----------------------------------------------------------------

void WebFrontEnd::Delay(int duration_ms) {
  Present();
  emscripten_sleep(static_cast<unsigned>(std::max(0, duration_ms)));
  last_yield_ms_ = emscripten_get_now();
  if (child_depth_ > 0) {
    text_.ChildFrame();
    SendText();
  }
  BreakIfAsked();
}

void WebFrontEnd::Tone(int hz, int duration_ms) {
  Present();
  vellumor_js_tone(hz, duration_ms);
  // Tones follow each other on a clock of their own, so that short ones do not drift apart;
  // after a pause between tones the clock starts afresh.
  const double now = emscripten_get_now();
  if (tone_clock_ms_ < now - 20) tone_clock_ms_ = now;
  tone_clock_ms_ += std::max(0, duration_ms);
  // A browser's timers do not wait less than a few milliseconds, so the 1 ms click of every
  // key and the steps of a sweep run ahead of the clock a little and catch up in one wait; the
  // page's audio clock keeps the tones in their order and lengths meanwhile.
  const double wait_ms = tone_clock_ms_ - now;
  if (wait_ms < kShortestWaitMs) return;
  emscripten_sleep(static_cast<unsigned>(wait_ms));
  last_yield_ms_ = emscripten_get_now();
}

// ---- Child programs and files -------------------------------------------------------------

void WebFrontEnd::BeforeChild() {
  parents_.push_back(ParentState{screen_, mode_, code_page_});
  ++child_depth_;
  port60_ = Port60Latch();
  text_.ChildStarted();
  SendText();
  vellumor_js_child(1);
}

void WebFrontEnd::AfterChild() {
  if (parents_.empty()) return;
  const ParentState parent = parents_.back();
  parents_.pop_back();
  --child_depth_;
  // The child's screen is gone with it; what was typed in it was meant for it.
  screen_ = parent.screen;
  mode_ = parent.mode;
  if (parent.code_page != code_page_) {
    code_page_ = parent.code_page;
    font_ = TextFont(code_page_);
  }
  text_.ChildEnded();
  text_.SetCodePage(code_page_);
  SendText();
  vellumor_js_child(0);
  typed_keys_.clear();
  port60_ = Port60Latch();
  dirty_ = true;
  Present();
}

std::optional<bool> WebFrontEnd::RunChild(const std::string& path,
                                          const std::vector<std::string>& arguments) {
  if (!child_runner_ || !IsEffectsProgram(path)) return false;
  return child_runner_(path, arguments);
}

bool WebFrontEnd::KeepFileChange(FileChange change, const std::string& path,
                                 const std::string& new_path) {
  return vellumor_js_keep_file(static_cast<int>(change), path.c_str(), new_path.c_str()) != 0;
}

}  // namespace vellumor
