#include "platform/headless_vga/headless_vga.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/headless_vga/png_module.h"
#include "platform/host_services/modules.h"
#include "platform/pc/program_end.h"
#include "platform/pc/vga_palette.h"

namespace vellumor {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr uint8_t kTextColour = 7;

bool ParseNumber(std::string_view text, int base, int& value) {
  if (text.empty() || text.size() > 9) return false;
  const std::string copy(text);
  char* end = nullptr;
  const long parsed = std::strtol(copy.c_str(), &end, base);
  if (*end != '\0' || parsed < 0) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Calls `item` for every comma-separated piece; false as soon as one fails.
template <class Item>
bool ForEachItem(std::string_view text, Item item) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    if (!item(text.substr(0, comma))) return false;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return true;
}

// mkdir -p: every missing folder of `path`; errno of the first failure, or 0.
int MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0777) != 0) {
      const int error = errno;
      struct stat info {};
      if (error != EEXIST) return error;
      if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ENOTDIR;
    }
    if (slash == std::string::npos) return 0;
  }
}

}  // namespace

bool ParseFrameList(std::string_view text, std::vector<FrameRange>& frames) {
  std::vector<FrameRange> parsed;
  const bool good = ForEachItem(text, [&](std::string_view item) {
    if (item == "all") {
      parsed.push_back({1, 1 << 30});
      return true;
    }
    FrameRange range;
    const size_t dash = item.find('-');
    if (!ParseNumber(item.substr(0, dash), 10, range.first)) return false;
    range.last = range.first;
    if (dash != std::string_view::npos && !ParseNumber(item.substr(dash + 1), 10, range.last)) {
      return false;
    }
    parsed.push_back(range);
    return range.first <= range.last;
  });
  if (good) frames = std::move(parsed);
  return good;
}

bool ParseKeySchedule(std::string_view text, std::vector<ScheduledScanCode>& keys) {
  std::vector<ScheduledScanCode> parsed;
  const bool good = ForEachItem(text, [&](std::string_view item) {
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos) return false;
    ScheduledScanCode key;
    int code = 0;
    if (!ParseNumber(item.substr(0, colon), 10, key.after_frames) ||
        !ParseNumber(item.substr(colon + 1), 16, code) || code > 0xFF) {
      return false;
    }
    key.scan_code = static_cast<uint8_t>(code);
    parsed.push_back(key);
    return true;
  });
  if (!good) return false;
  // Events of the same frame keep their order.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const auto& a, const auto& b) { return a.after_frames < b.after_frames; });
  keys = std::move(parsed);
  return true;
}

HeadlessVgaFrontEnd::HeadlessVgaFrontEnd(HeadlessVgaOptions options)
    : options_(std::move(options)) {
  if (!options_.directory.empty()) {
    if (const int error = MakeFolders(options_.directory); error != 0) {
      std::fprintf(stderr, "headless VGA: cannot create %s: %s\n", options_.directory.c_str(),
                   std::strerror(error));
    }
    log_ = std::fopen((options_.directory + "/log.txt").c_str(), "w");
    std::string reason;
    write_png_ =
        reinterpret_cast<WritePngEntry>(ModuleEntry("vellumor-png", kWritePngEntry, reason));
    if (write_png_ == nullptr) {
      std::fprintf(stderr, "headless VGA: cannot write PNG files: %s\n", reason.c_str());
      Log("no PNG files: %s\n", reason.c_str());
    }
  }
  while (next_key_ < options_.keys.size() && options_.keys[next_key_].after_frames <= 0) {
    port60_.Push(options_.keys[next_key_++].scan_code);
  }
}

HeadlessVgaFrontEnd::~HeadlessVgaFrontEnd() {
  if (mode_ == 0x13) FinishGraphics();
  if (log_ != nullptr) std::fclose(log_);
}

void HeadlessVgaFrontEnd::Log(const char* format, ...) {
  if (log_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(log_, format, args);
  va_end(args);
  std::fflush(log_);
}

bool HeadlessVgaFrontEnd::Chosen(int frame) const {
  return std::any_of(options_.frames.begin(), options_.frames.end(),
                     [&](const FrameRange& r) { return frame >= r.first && frame <= r.last; });
}

void HeadlessVgaFrontEnd::WriteFrame(const std::string& name, const uint8_t* frame_buffer) {
  if (write_png_ == nullptr) return;  // no directory, or the message was given at the start
  const std::string path = options_.directory + "/" + name;
  if (write_png_(path.c_str(), frame_buffer, kWidth, kHeight, VgaPalette().data()) == 0) {
    std::fprintf(stderr, "headless VGA: cannot write %s\n", path.c_str());
  }
}

void HeadlessVgaFrontEnd::FinishGraphics() {
  if (before_fade_frame_ > 0) {
    WriteFrame("before-fade.png", before_fade_.data());
    Log("before-fade frame %d\n", before_fade_frame_);
  }
}

void HeadlessVgaFrontEnd::VideoModeChanged(int mode, const TextScreen&) {
  if (mode_ == 0x13 && mode != 0x13) FinishGraphics();
  mode_ = mode;
  Log("mode %02Xh after frame %d, %ld ms\n", mode, frames_shown_, waited_ms_);
}

uint8_t HeadlessVgaFrontEnd::Port60() {
  if (++reads_since_frame_ > 1000000) {
    std::fprintf(stderr,
                 "headless VGA: port 60h polled a million times without a frame after frame %d: "
                 "VELLUMOR_VGA_KEYS holds a key that it never releases\n",
                 frames_shown_);
    Log("stopped: a key held for good after frame %d\n", frames_shown_);
    throw ProgramEnd{2};
  }
  return port60_.Read();
}

void HeadlessVgaFrontEnd::ShowFrame(const uint8_t* frame_buffer) {
  ++frames_shown_;
  reads_since_frame_ = 0;
  if (std::memchr(frame_buffer, kTextColour, kWidth * kHeight) != nullptr) {
    before_fade_.assign(frame_buffer, frame_buffer + kWidth * kHeight);
    before_fade_frame_ = frames_shown_;
  }
  if (Chosen(frames_shown_)) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", frames_shown_);
    WriteFrame(name, frame_buffer);
  }
  while (next_key_ < options_.keys.size() &&
         options_.keys[next_key_].after_frames <= frames_shown_) {
    port60_.Push(options_.keys[next_key_++].scan_code);
  }
  if (options_.on_frame) options_.on_frame(frames_shown_, frame_buffer);
}

}  // namespace vellumor
