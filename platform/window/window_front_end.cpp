#include "platform/window/window_front_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/pc/code_pages.h"
#include "platform/pc/scan_codes.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/vga_palette.h"
#include "platform/text_drawing/text_raster.h"
#include "platform/window/window_keys.h"

namespace vellumor {
namespace {

constexpr int kTextWidth = kTextPictureWidth;
constexpr int kTextHeight = TextPictureDisplayHeight(kTextWidth);  // shown at 4:3
constexpr int kVgaWidth = 320;
constexpr int kVgaHeight = 200;
constexpr uint32_t kTextColour = 0xAAAAAA;  // the light grey of attribute 07h
// The VGA's cursor blinks on for 8 frames of 70 Hz and off for 8.
constexpr int kBlinkMs = 114;
constexpr uint8_t kExtendedPrefix = 0xE0;
constexpr int kAudioRate = 44100;
constexpr int16_t kAmplitude = 5000;

uint32_t Packed(const Rgb& c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The largest whole scale of the text picture that fits the desktop, at most 3.
int StartScale() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) return 1;
  const int scale = std::min(bounds.w / kTextWidth, (bounds.h - 64) / kTextHeight);
  return std::clamp(scale, 1, 3);
}

// The libraries below SDL (ALSA, PulseAudio, Wayland) write their complaints to the standard
// error, over the player's terminal; SDL_GetError tells the reason that matters. While this
// lives, the standard error goes nowhere.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    kept_ = fcntl(2, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStandardError() {
    if (kept_ < 0) return;
    dup2(kept_, 2);
    close(kept_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int kept_ = -1;
};

}  // namespace

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(const WindowSettings& settings,
                                                     std::string& error) {
  std::unique_ptr<WindowFrontEnd> window(new WindowFrontEnd(settings));
  if (!window->Start(error)) return nullptr;
  return window;
}

WindowFrontEnd::WindowFrontEnd(const WindowSettings& settings)
    : settings_(settings), decoder_(settings.code_page), font_(settings.code_page) {}

bool WindowFrontEnd::Start(std::string& error) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  int started = 0;
  {
    const QuietStandardError quiet;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (started != 0) {
    error = SDL_GetError();
    return false;
  }
  video_started_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || !VideoDriverShowsWindow(driver, asked ? asked : "")) {
    error = std::string("no display (SDL found only its \"") + (driver ? driver : "") +
            "\" video driver)";
    return false;
  }
  const int scale = StartScale();
  window_ = SDL_CreateWindow(settings_.effects ? "Vellumor effects" : "Vellumor",
                             SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kTextWidth * scale,
                             kTextHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_SetWindowMinimumSize(window_, kTextWidth, kTextHeight);
  SDL_StartTextInput();
  // Black until the program shows something.
  picture_width_ = kTextWidth;
  picture_height_ = 25 * kTextGlyphHeight;
  picture_.assign(static_cast<size_t>(picture_width_) * picture_height_, 0);
  Present();
  blink_start_ = Clock::now();
  tone_clock_ = blink_start_;
  return true;
}

WindowFrontEnd::~WindowFrontEnd() {
  screen_ = nullptr;  // the screen may be gone already: only an explicit Release reads it
  Release();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The screen's lines from the first to the last that holds anything, in UTF-8.
std::string WindowFrontEnd::LastScreenText() const {
  if (screen_ == nullptr || mode_ == 0x13) return "";
  return ScreenTextInUtf8(*screen_, settings_.code_page);
}

void WindowFrontEnd::Release() {
  if (released_) return;
  released_ = true;
  // The game's last words go with the window; a terminal that started the program keeps them,
  // as the screen stayed behind a DOS program.
  if (isatty(1)) {
    const std::string text = LastScreenText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  if (audio_ != 0) {
    // The last tone is heard out, but not for long.
    const auto deadline = Clock::now() + std::chrono::milliseconds(300);
    while (SDL_GetQueuedAudioSize(audio_) > 0 && Clock::now() < deadline) SDL_Delay(5);
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
  }
  if (audio_tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

// ---- Events -------------------------------------------------------------------------------

void WindowFrontEnd::PushPort60(uint8_t scan_code) {
  if (port60_pending_.size() >= kMostWaitingKeys) port60_pending_.pop_front();
  port60_pending_.push_back(scan_code);
}

void WindowFrontEnd::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        closed_ = true;
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        Present();
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      const PortScanCode scan = PortScanCodeOf(event.key.keysym.scancode);
      if (scan.code != 0) {
        if (scan.extended) PushPort60(kExtendedPrefix);
        PushPort60(down ? scan.code : static_cast<uint8_t>(scan.code | kScanRelease));
      }
      if (!down) break;
      // Alt-Enter is the window's own: full screen and back.
      if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT)) {
        if (!event.key.repeat && window_ != nullptr) {
          const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        break;
      }
      const auto key = DosKeyOfKeyPress(event.key.keysym.sym, event.key.keysym.mod);
      if (!key) break;
      if (key->character == dos_keys::kCharBreak) break_pressed_ = true;
      if (keys_.size() < kMostWaitingKeys) keys_.push_back(*key);
      break;
    }
    case SDL_TEXTINPUT: {
      // Ctrl and the left Alt with a letter are no letters (the key press said what they are);
      // the right Alt may be AltGr, which types letters.
      const SDL_Keymod mod = SDL_GetModState();
      if ((mod & KMOD_CTRL) && !(mod & KMOD_RALT)) break;
      if (mod & KMOD_LALT) break;
      decoder_.Feed(event.text.text);
      decoder_.Timeout();
      InputEvent input;
      while (decoder_.Next(input)) {
        if (input.kind == InputEvent::Kind::Refused) {
          Beep();
        } else if (keys_.size() < kMostWaitingKeys) {
          keys_.push_back(input.key);
        }
      }
      break;
    }
    default:
      break;
  }
}

void WindowFrontEnd::TakeEvents() {
  if (released_) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool WindowFrontEnd::AskEndOnBreak() {
  if (closed_ || break_pressed_) {
    keys_.clear();
    break_pressed_ = false;
    end_asked_ = 130;
  }
  return end_asked_ >= 0;
}

// ---- Drawing ------------------------------------------------------------------------------

bool WindowFrontEnd::CursorVisible(Clock::time_point now) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - blink_start_).count();
  return (ms / kBlinkMs) % 2 == 0;
}

int WindowFrontEnd::MsToBlink(Clock::time_point now) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - blink_start_).count();
  return static_cast<int>(kBlinkMs - ms % kBlinkMs);
}

void WindowFrontEnd::DrawText() {
  if (screen_ == nullptr) return;
  TextPicture picture;
  picture.pixels = std::move(picture_);
  RasterizeText(*screen_, font_, kTextColour, 0, picture);
  if (cursor_on_) DrawTextCursor(*screen_, kTextColour, picture);
  picture_ = std::move(picture.pixels);
  picture_width_ = picture.width;
  picture_height_ = picture.height;
}

void WindowFrontEnd::Present() {
  if (renderer_ == nullptr || picture_.empty()) return;
  if (texture_ == nullptr || texture_width_ != picture_width_ ||
      texture_height_ != picture_height_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 picture_width_, picture_height_);
    texture_width_ = picture_width_;
    texture_height_ = picture_height_;
    if (texture_ == nullptr) return;
    // Both the text picture and mode 13h filled a 4:3 monitor.
    SDL_RenderSetLogicalSize(renderer_, picture_width_, TextPictureDisplayHeight(picture_width_));
  }
  SDL_UpdateTexture(texture_, nullptr, picture_.data(),
                    picture_width_ * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void WindowFrontEnd::ShowOutput(std::string_view bytes, const TextScreen& screen) {
  screen_ = &screen;
  if (std::find(bytes.begin(), bytes.end(), '\a') != bytes.end()) Beep();
  TakeEvents();
  if (mode_ == 0x13) return;  // the text is in the frame buffer, shown with the next frame
  // Writing shows the cursor at once, wherever the blink was.
  blink_start_ = Clock::now();
  cursor_on_ = true;
  DrawText();
  Present();
}

void WindowFrontEnd::VideoModeChanged(int mode, const TextScreen& screen) {
  mode_ = mode;
  screen_ = &screen;
  if (mode == 0x13) {
    picture_width_ = kVgaWidth;
    picture_height_ = kVgaHeight;
    picture_.assign(static_cast<size_t>(kVgaWidth) * kVgaHeight, Packed(VgaPalette()[0]));
  } else {
    blink_start_ = Clock::now();
    cursor_on_ = true;
    DrawText();
  }
  Present();
}

void WindowFrontEnd::DisplayCodePageChanged(uint16_t code_page, const TextScreen& screen) {
  settings_.code_page = code_page;
  decoder_.SetCodePage(code_page);
  font_ = TextFont(code_page);
  screen_ = &screen;
  if (mode_ == 0x13) return;
  DrawText();
  Present();
}

void WindowFrontEnd::ShowFrame(const uint8_t* frame_buffer) {
  if (mode_ != 0x13) return;
  const auto& palette = VgaPalette();
  picture_width_ = kVgaWidth;
  picture_height_ = kVgaHeight;
  picture_.resize(static_cast<size_t>(kVgaWidth) * kVgaHeight);
  for (size_t i = 0; i < picture_.size(); ++i) picture_[i] = Packed(palette[frame_buffer[i]]);
  Present();
  TakeEvents();
}

// ---- Keyboard -----------------------------------------------------------------------------

Key WindowFrontEnd::WaitKey() {
  for (;;) {
    TakeEvents();
    if (closed_ || released_) return Key{Key::Kind::EndOfInput};
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      if (key.character == dos_keys::kCharBreak) break_pressed_ = false;
      return key;
    }
    const bool text = mode_ != 0x13 && screen_ != nullptr;
    SDL_Event event;
    const int got =
        text ? SDL_WaitEventTimeout(&event, MsToBlink(Clock::now())) : SDL_WaitEvent(&event);
    if (got) HandleEvent(event);
    if (text) {
      const bool on = CursorVisible(Clock::now());
      if (on != cursor_on_) {
        cursor_on_ = on;
        DrawText();
        Present();
      }
    }
  }
}

Key WindowFrontEnd::WaitKeyFor(KeyWait wait) {
  return type_through_.Give(wait, [this] { return WaitKey(); });
}

bool WindowFrontEnd::PollKey(Key& key) {
  TakeEvents();
  if (keys_.empty() || closed_ || type_through_.Holding()) return false;
  key = keys_.front();
  keys_.pop_front();
  if (key.character == dos_keys::kCharBreak) break_pressed_ = false;
  return true;
}

uint8_t WindowFrontEnd::ShiftFlags() {
  if (settings_.shift_held) return 3;
  TakeEvents();
  const SDL_Keymod mod = SDL_GetModState();
  return static_cast<uint8_t>((mod & KMOD_RSHIFT ? 1 : 0) | (mod & KMOD_LSHIFT ? 2 : 0));
}

uint8_t WindowFrontEnd::Port60() {
  TakeEvents();
  // A program that polls the port for a release would otherwise wait for good.
  if (closed_ && AskEndOnBreak()) return port60_last_;
  if (!port60_pending_.empty()) {
    port60_last_ = port60_pending_.front();
    port60_pending_.pop_front();
  }
  return port60_last_;
}

// ---- Time and the speaker -----------------------------------------------------------------

void WindowFrontEnd::Delay(int duration_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, duration_ms));
  for (;;) {
    TakeEvents();
    if (AskEndOnBreak()) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left))) HandleEvent(event);
  }
}

bool WindowFrontEnd::OpenAudio() {
  if (audio_tried_) return audio_ != 0;
  audio_tried_ = true;
  // A machine without a sound card stays silent and quiet.
  const QuietStandardError quiet;
  return OpenAudioDevice();
}

bool WindowFrontEnd::OpenAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) return false;
  sample_rate_ = have.freq;
  buffer_samples_ = have.samples;
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void WindowFrontEnd::QueueSquareWave(int hz, int duration_ms) {
  if (released_ || !OpenAudio() || duration_ms <= 0) return;
  std::vector<int16_t> samples;
  // After silence the tone starts a little late, by two buffers of the device: tones that
  // follow each other (a sweep of 1 ms steps) then join without gaps.
  if (SDL_GetQueuedAudioSize(audio_) == 0)
    samples.assign(static_cast<size_t>(buffer_samples_) * 2, 0);
  const double exact = sample_rate_ * duration_ms / 1000.0 + sample_carry_;
  const auto count = static_cast<size_t>(exact);
  sample_carry_ = exact - static_cast<double>(count);
  const bool audible = hz > 0 && hz < sample_rate_ / 2;
  const double step = audible ? static_cast<double>(hz) / sample_rate_ : 0;
  for (size_t i = 0; i < count; ++i) {
    samples.push_back(audible ? (phase_ < 0.5 ? kAmplitude : -kAmplitude) : 0);
    phase_ += step;
    if (phase_ >= 1) phase_ -= 1;
  }
  SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
}

void WindowFrontEnd::Beep() {
  QueueSquareWave(kBellHz, kBellMs);
}

void WindowFrontEnd::Tone(int hz, int duration_ms) {
  QueueSquareWave(hz, duration_ms);
  // Tones follow each other on a clock of their own, so that short ones do not drift apart.
  // After a pause between tones the clock starts afresh.
  const auto now = Clock::now();
  if (tone_clock_ < now - std::chrono::milliseconds(20)) tone_clock_ = now;
  tone_clock_ += std::chrono::milliseconds(std::max(0, duration_ms));
  std::this_thread::sleep_until(tone_clock_);
  TakeEvents();
}

// ---- Child programs -----------------------------------------------------------------------

void WindowFrontEnd::BeforeChild() {
  if (window_ != nullptr) SDL_HideWindow(window_);
  if (audio_ != 0) SDL_PauseAudioDevice(audio_, 1);
}

void WindowFrontEnd::AfterChild() {
  if (window_ == nullptr) return;
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  if (audio_ != 0) {
    SDL_ClearQueuedAudio(audio_);
    SDL_PauseAudioDevice(audio_, 0);
  }
  // What the player did in the child's window was meant for it, and so was a break (Ctrl-C
  // in the terminal reaches us as a quit).
  TakeEvents();
  closed_ = false;
  keys_.clear();
  port60_pending_.clear();
  break_pressed_ = false;
  if (mode_ != 0x13) DrawText();
  Present();
}

}  // namespace vellumor
