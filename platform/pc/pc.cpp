#include "platform/pc/pc.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host_services/exit_signals.h"
#include "platform/host_services/write_all.h"
#include "platform/pc/dos_names.h"
#include "platform/pc/font8x8.h"
#include "platform/pc/save_folder.h"

extern char** environ;

namespace vellumor {
namespace {

struct ModeSize {
  int columns;
  int rows;
};

// The BIOS video modes and their text grids; std::nullopt for a mode the table does not know.
std::optional<ModeSize> SizeOfMode(uint16_t mode) {
  switch (mode) {
    case 0x00:
    case 0x01:
    case 0x04:
    case 0x05:
    case 0x0D:
    case 0x13:
      return ModeSize{40, 25};
    case 0x02:
    case 0x03:
    case 0x06:
    case 0x07:
    case 0x0E:
    case 0x0F:
    case 0x10:
      return ModeSize{80, 25};
    case 0x11:
    case 0x12:
      return ModeSize{80, 30};
    default:
      return std::nullopt;
  }
}

constexpr int kVgaWidth = 320;
constexpr int kVgaHeight = 200;
constexpr uint8_t kTextColour = 7;

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) {
      return false;
    }
  }
  return true;
}

// Runs `path` with `argv` and waits for it; false when it could not be started. A terminating
// signal that comes meanwhile is passed on to the child, which is waited for all the same, and
// is returned in `signal_number` (0 when none came).
bool SpawnAndWait(const std::string& path, const std::vector<std::string>& argv,
                  int& signal_number) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ChildSignalForwarding forwarding;
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, path.c_str(), nullptr, nullptr, args.data(), environ) == 0;
  if (started) {
    forwarding.SetChild(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // posix_spawn itself reports a program that cannot be loaded. The exit code is the child's own
  // business: a shell left after a command that was not found ends with 127 and was started all
  // the same.
  signal_number = forwarding.Received();
  return started;
}

// DOS's read-only attribute is the owner's write permission: a file without it is read-only also
// for root, who could write it all the same.
bool IsReadOnly(const char* path, const struct stat& info) {
  return (info.st_mode & S_IWUSR) == 0 || access(path, W_OK) != 0;
}

bool IsReadOnly(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && IsReadOnly(path.c_str(), info);
}

}  // namespace

Pc::Pc(FrontEnd& front_end) : front_end_(front_end) {
  auto poke = [&](uint16_t offset, uint16_t value) {
    bios_data_[offset] = static_cast<uint8_t>(value);
    bios_data_[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  poke(kKeyboardHead, kKeyboardBufferStart);
  poke(kKeyboardTail, kKeyboardBufferStart);
  bios_data_[kScreenRowsMinusOne] = static_cast<uint8_t>(screen_.Rows() - 1);
}

Pc::~Pc() {
  Flush();
  UnlockFolder();
  for (int fd : file_descriptors_) {
    if (fd >= 0) close(fd);
  }
}

// ---- Output ------------------------------------------------------------------------------

void Pc::Write(std::string_view bytes) {
  if (video_mode_ == 0x13) {
    WriteGraphics(bytes);
  } else {
    screen_.Write(bytes);
  }
  pending_output_.append(bytes);
  if (pending_output_.size() >= 1 << 16) Flush();
}

void Pc::WriteByte(uint8_t byte) {
  if (video_mode_ == 0x13) {
    const char c = static_cast<char>(byte);
    Write(std::string_view(&c, 1));
    return;
  }
  screen_.WriteByte(byte);
  pending_output_ += static_cast<char>(byte);
  if (pending_output_.size() >= 1 << 16) Flush();
}

void Pc::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrint(format, args);
  va_end(args);
}

void Pc::VPrint(const char* format, va_list args) {
  char buffer[4096];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n > 0) Write(std::string_view(buffer, std::min<size_t>(n, sizeof buffer - 1)));
}

void Pc::WriteError(std::string_view text) {
  Flush();
  if (front_end_.KeepError(text)) return;
  // Standard error may be a file past the file-size limit: the note is lost, not the game.
  int error = 0;
  WriteToFile(2, text, error);
}

void Pc::MarkText(TextMark mark, int32_t place) {
  if (!front_end_.TakesTextMarks()) return;
  Flush();
  front_end_.MarkText(mark, place);
}

void Pc::Flush() {
  if (pending_output_.empty()) return;
  // Shown from a buffer of its own, so that output while it is shown queues behind it; the two
  // buffers take turns and keep their room, instead of growing a new one after every flush.
  std::string out = std::move(spare_output_);
  out.clear();
  out.swap(pending_output_);
  front_end_.ShowOutput(out, screen_);
  out.clear();
  spare_output_ = std::move(out);
}

// Text in mode 13h: the BIOS draws each glyph into an 8 x 8 cell of the frame buffer, in colour
// 7 on black, on the 40 x 25 grid of the text screen model.
void Pc::WriteGraphics(std::string_view bytes) {
  uint8_t* const frame = Frame();
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    const bool glyph = byte != 7 && byte != 8 && byte != 9 && byte != 10 && byte != 13;
    const int column = screen_.CursorColumn();
    const int row = screen_.CursorRow();
    const uint64_t scrolls = screen_.ScrollCount();
    screen_.Write(std::string_view(&c, 1));
    if (screen_.ScrollCount() != scrolls) {
      // Scroll the picture by one text row as the BIOS does, and draw the glyph in the row above.
      // Line by line: no copy overlaps (a sanitizer build moves overlapping bytes one by one).
      for (int y = 8; y < kVgaHeight; ++y) {
        std::memcpy(frame + (y - 8) * kVgaWidth, frame + y * kVgaWidth, kVgaWidth);
      }
      std::fill(frame + kVgaWidth * (kVgaHeight - 8), frame + kVgaWidth * kVgaHeight, 0);
    }
    if (!glyph) continue;
    const int drawn_row = screen_.ScrollCount() != scrolls ? row - 1 : row;
    if (drawn_row < 0) continue;
    const uint8_t* bits = Glyph8x8(byte);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool on = (bits[y] >> (7 - x)) & 1;
        frame[(drawn_row * 8 + y) * kVgaWidth + column * 8 + x] = on ? kTextColour : 0;
      }
    }
  }
}

// ---- Keyboard ----------------------------------------------------------------------------

uint16_t Pc::BiosWord(uint16_t offset) const {
  return static_cast<uint16_t>(bios_data_[offset] | bios_data_[offset + 1] << 8);
}

void Pc::SetBiosWord(uint16_t offset, uint16_t value) {
  bios_data_[offset] = static_cast<uint8_t>(value);
  bios_data_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Pc::EnqueueKey(uint16_t key_word) {
  const uint16_t tail = BiosWord(kKeyboardTail);
  const uint16_t next = tail + 2 >= kKeyboardBufferEnd ? kKeyboardBufferStart : tail + 2;
  if (next == BiosWord(kKeyboardHead)) return;  // full: the BIOS drops the key
  SetBiosWord(tail, key_word);
  SetBiosWord(kKeyboardTail, next);
}

bool Pc::DequeueKey(uint16_t& key_word) {
  const uint16_t head = BiosWord(kKeyboardHead);
  if (head == BiosWord(kKeyboardTail)) return false;
  key_word = BiosWord(head);
  SetBiosWord(kKeyboardHead, head + 2 >= kKeyboardBufferEnd ? kKeyboardBufferStart : head + 2);
  return true;
}

void Pc::TakeTypedKeys() {
  Key key;
  while (front_end_.PollKey(key)) {
    EnqueueKey(static_cast<uint16_t>(key.scan_code << 8 | key.character));
  }
}

uint8_t Pc::ReadCharWithEcho(KeyWait wait) {
  uint8_t code = 0;
  if (pending_scan_code_) {
    code = *pending_scan_code_;
    pending_scan_code_.reset();
  } else {
    uint16_t key_word = 0;
    while (!DequeueKey(key_word)) {
      Flush();
      const Key key = front_end_.WaitKeyFor(wait);
      if (key.kind == Key::Kind::EndOfInput) Terminate(130);
      EnqueueKey(static_cast<uint16_t>(key.scan_code << 8 | key.character));
    }
    code = static_cast<uint8_t>(key_word);
    if (code == 0) pending_scan_code_ = static_cast<uint8_t>(key_word >> 8);
    if (code == dos_keys::kCharBreak) {
      // Ctrl-C: the system's break handling ends the program.
      Write("^C\n");
      Terminate(130);
    }
  }
  WriteByte(code);
  return code;
}

void Pc::RefreshShiftFlags() {
  bios_data_[kKeyboardFlags] =
      static_cast<uint8_t>((bios_data_[kKeyboardFlags] & ~3) | (front_end_.ShiftFlags() & 3));
}

uint8_t Pc::PeekByte(uint16_t segment, uint16_t offset) {
  if (segment != kBiosSegment || offset >= bios_data_.size()) return 0;
  if (offset == kKeyboardFlags) RefreshShiftFlags();
  // A look at the keyboard buffer sees the keys typed meanwhile, as the keyboard interrupt
  // would have put them there.
  if (offset >= kKeyboardHead && offset < kKeyboardBufferStart) TakeTypedKeys();
  return bios_data_[offset];
}

uint16_t Pc::PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(PeekByte(segment, offset) |
                               PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void Pc::PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  if (segment != kBiosSegment || offset + 1 >= static_cast<int>(bios_data_.size())) return;
  bios_data_[offset] = static_cast<uint8_t>(value);
  bios_data_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint8_t Pc::ReadPort60() {
  const uint8_t scan_code = front_end_.Port60();
  EndIfAsked();
  return scan_code;
}

// ---- Clock and code page -----------------------------------------------------------------

void Pc::SetFixedClock(DosDate date, DosTime time) {
  fixed_date_ = date;
  fixed_time_ = time;
}

DosDate Pc::GetDate() {
  if (fixed_date_) return *fixed_date_;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DosDate{static_cast<uint16_t>(local.tm_year + 1900),
                 static_cast<uint8_t>(local.tm_mon + 1), static_cast<uint8_t>(local.tm_mday)};
}

DosTime Pc::GetTime() {
  if (fixed_time_) return *fixed_time_;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return DosTime{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

std::optional<uint16_t> Pc::GetActiveCodePage() {
  return code_page_;
}

void Pc::SetDisplayCodePage(uint16_t code_page) {
  Flush();
  front_end_.DisplayCodePageChanged(code_page, screen_);
}

// ---- Directory search --------------------------------------------------------------------

bool Pc::FindFirst(std::string_view pattern, uint8_t attributes, FindData& found) {
  find_results_.clear();
  find_next_index_ = 0;
  const std::string here = Here();
  DIR* dir = opendir(here.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    auto short_name = DosShortName(entry->d_name);
    if (!short_name || !MatchesDosPattern(pattern, *short_name)) continue;
    const std::string path =
        folder_.empty() ? std::string(entry->d_name) : here + "/" + entry->d_name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) continue;
    FindData data;
    data.name = *short_name;
    data.size = static_cast<uint32_t>(std::min<off_t>(info.st_size, UINT32_MAX));
    if (S_ISDIR(info.st_mode)) {
      data.attributes = kAttrDirectory;
      if (!(attributes & kAttrDirectory)) continue;
    } else if (!S_ISREG(info.st_mode)) {
      data.attributes = kAttrSystem;
      if (!(attributes & kAttrSystem)) continue;
    }
    data.written_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (IsReadOnly(path.c_str(), info)) data.attributes |= kAttrReadOnly;
    find_results_.push_back(data);
  }
  closedir(dir);
  // Host directories have no stable order; DOS showed its own. Sorting keeps runs reproducible.
  std::sort(find_results_.begin(), find_results_.end(),
            [](const FindData& a, const FindData& b) { return a.name < b.name; });
  return FindNext(found);
}

bool Pc::FindNext(FindData& found) {
  if (find_next_index_ >= find_results_.size()) return false;
  found = find_results_[find_next_index_++];
  return true;
}

// ---- Files -------------------------------------------------------------------------------

int Pc::AddHandle(int descriptor, std::string path) {
  for (size_t i = 0; i < file_descriptors_.size(); ++i) {
    if (file_descriptors_[i] < 0) {
      file_descriptors_[i] = descriptor;
      file_paths_[i] = std::move(path);
      return static_cast<int>(i);
    }
  }
  file_descriptors_.push_back(descriptor);
  file_paths_.push_back(std::move(path));
  return static_cast<int>(file_descriptors_.size() - 1);
}

int Pc::Descriptor(int handle) const {
  if (handle < 0 || handle >= static_cast<int>(file_descriptors_.size())) return -1;
  return file_descriptors_[handle];
}

int Pc::OpenRead(std::string_view name, bool deny_write) {
  auto path = FindHostPath(name, folder_);
  if (!path && !read_folder_.empty()) path = FindHostPath(name, read_folder_);
  if (!path) return -1;
  struct stat info {};
  if (stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  const int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (deny_write && flock(fd, LOCK_SH | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return AddHandle(fd, *path);
}

int Pc::CreateNew(std::string_view name) {
  if (FindHostPath(name, folder_)) return -1;
  const auto path = HostPathForNewFile(name, folder_);
  if (!path) return -1;
  const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  return AddHandle(fd, *path);
}

int Pc::CreateUnique(std::string_view extension, std::string& name) {
  // The process id in the first six digits tells IsLeftOverUnique whose file it is; the count
  // in the last two steps past a name that is taken all the same (a directory of that name, a
  // program of the same id in another PID namespace sharing the folder).
  const auto pid = static_cast<uint32_t>(getpid()) & 0xFFFFFF;
  for (int tries = 0; tries < 256; ++tries) {
    char stem[9];
    std::snprintf(stem, sizeof stem, "%06X%02X", pid, unique_count_++ & 0xFF);
    name = std::string(stem) + std::string(extension);
    if (FindHostPath(name, folder_)) continue;
    const auto path = HostPathForNewFile(name, folder_);
    if (!path) return -1;
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) return AddHandle(fd, *path);
    if (errno != EEXIST) {
      last_file_error_ = errno;
      return -1;
    }
  }
  return -1;
}

bool Pc::IsLeftOverUnique(std::string_view name) {
  if (name.size() < 8) return false;
  uint32_t pid = 0;
  for (size_t i = 0; i < 8; ++i) {
    const char c = name[i];
    const bool digit = c >= '0' && c <= '9';
    if (!digit && !(c >= 'A' && c <= 'F')) return false;
    if (i < 6) pid = pid * 16 + static_cast<uint32_t>(digit ? c - '0' : c - 'A' + 10);
  }
  if (name.size() > 8 && name[8] != '.') return false;
  // Only a process that no longer exists is known to have left it; one that lives (or whose id
  // now belongs to another process) may still be writing.
  const auto own = static_cast<uint32_t>(getpid()) & 0xFFFFFF;
  return pid != 0 && pid != own && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int32_t Pc::ReadFile(int handle, void* buffer, uint16_t count) {
  const int fd = Descriptor(handle);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t Pc::WriteFile(int handle, const void* buffer, uint16_t count) {
  const int fd = Descriptor(handle);
  if (fd < 0) return -1;
  // A write past a file-size limit is a failed write (EFBIG), as a full disk is, and not the end
  // of the program in the middle of a save.
  int error = 0;
  const size_t done =
      WriteToFile(fd, std::string_view(static_cast<const char*>(buffer), count), error);
  if (done < count) last_file_error_ = error;
  if (done == 0 && count > 0) return -1;
  return static_cast<int32_t>(done);
}

int32_t Pc::SeekFile(int handle, int32_t offset, SeekFrom from) {
  const int fd = Descriptor(handle);
  if (fd < 0) return -1;
  const int whence = from == SeekFrom::Start     ? SEEK_SET
                     : from == SeekFrom::Current ? SEEK_CUR
                                                 : SEEK_END;
  const off_t result = lseek(fd, offset, whence);
  if (result < 0 || result > INT32_MAX) return -1;
  return static_cast<int32_t>(result);
}

bool Pc::CommitFile(int handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) return false;
  if (fsync(fd) != 0) {
    last_file_error_ = errno;
    return false;
  }
  return front_end_.KeepFileChange(FrontEnd::FileChange::Written, file_paths_[handle], "");
}

bool Pc::CloseFile(int handle) {
  const int fd = Descriptor(handle);
  if (fd < 0) return false;
  file_descriptors_[handle] = -1;
  return close(fd) == 0;
}

bool Pc::DeleteFile(std::string_view name) {
  const auto path = FindHostPath(name, folder_);
  if (!path) return false;
  if (IsReadOnly(*path)) {
    last_file_error_ = EACCES;
    return false;
  }
  if (!front_end_.KeepFileChange(FrontEnd::FileChange::Removed, *path, "")) return false;
  if (unlink(path->c_str()) != 0) {
    last_file_error_ = errno;
    return false;
  }
  return true;
}

bool Pc::RenameFile(std::string_view from, std::string_view to) {
  const auto from_path = FindHostPath(from, folder_);
  if (!from_path) return false;
  const auto existing = FindHostPath(to, folder_);
  if (existing && IsReadOnly(*existing)) {
    last_file_error_ = EACCES;
    return false;
  }
  const auto to_path = existing ? existing : HostPathForNewFile(to, folder_);
  if (!to_path || !front_end_.KeepFileChange(FrontEnd::FileChange::Renamed, *from_path, *to_path)) {
    return false;
  }
  if (rename(from_path->c_str(), to_path->c_str()) != 0) {
    last_file_error_ = errno;
    return false;
  }
  return true;
}

bool Pc::FileExists(std::string_view name) {
  const auto path = FindHostPath(name, folder_);
  struct stat info {};
  return path && stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// A name in the state folder: one file name, never a path.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

bool Pc::ReadStateFile(std::string_view name, size_t most, std::vector<uint8_t>& bytes,
                       bool& missing) {
  missing = false;
  bytes.clear();
  if (state_folder_.empty() || !IsPlainName(name)) return false;
  const std::string path = state_folder_ + "/" + std::string(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // No file, or no folder where the state folder should be: nothing was kept there.
    missing = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > most) ok = false;
  }
  close(fd);
  return ok;
}

bool Pc::WriteStateFile(std::string_view name, const std::vector<uint8_t>& bytes) {
  if (state_folder_.empty() || !IsPlainName(name) || !MakeFolders(state_folder_)) return false;
  const int folder = open(state_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  // The folder's lock, as LockFolder takes it for a SAVE: another engine of the same player
  // writing its autosave is done within milliseconds.
  bool locked = false;
  for (int i = 0; i < 300 && !locked; ++i) {
    locked = flock(folder, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno != EWOULDBLOCK && errno != EINTR) break;
    if (!locked) {
      const timespec pause{0, 10'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  if (!state_scratch_checked_) {
    // Scratch files of programs that ended before they renamed them.
    state_scratch_checked_ = true;
    if (DIR* entries = fdopendir(dup(folder))) {
      std::vector<std::string> left_over;
      while (const dirent* entry = readdir(entries)) {
        const std::string entry_name = entry->d_name;
        if (entry_name.size() == 12 && entry_name.compare(8, 4, ".$$$") == 0 &&
            IsLeftOverUnique(entry_name)) {
          left_over.push_back(entry_name);
        }
      }
      closedir(entries);
      for (const std::string& file : left_over) unlinkat(folder, file.c_str(), 0);
    }
  }
  const auto pid = static_cast<uint32_t>(getpid()) & 0xFFFFFF;
  std::string scratch;
  int fd = -1;
  for (int tries = 0; tries < 256 && fd < 0; ++tries) {
    char stem[9];
    std::snprintf(stem, sizeof stem, "%06X%02X", pid, unique_count_++ & 0xFF);
    scratch = std::string(stem) + ".$$$";
    fd = openat(folder, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  bool done = fd >= 0;
  if (done) {
    int error = 0;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    done = WriteToFile(fd, text, error) == bytes.size() && fsync(fd) == 0;
    done = close(fd) == 0 && done;
    done = done && renameat(folder, scratch.c_str(), folder, std::string(name).c_str()) == 0;
    if (!done) unlinkat(folder, scratch.c_str(), 0);
    done = done && fsync(folder) == 0;
  }
  close(folder);  // (and with it the lock)
  return done && front_end_.KeepFileChange(FrontEnd::FileChange::Written,
                                           state_folder_ + "/" + std::string(name), "");
}

bool Pc::RenameStateFile(std::string_view from, std::string_view to, bool replace) {
  if (state_folder_.empty() || !IsPlainName(from) || !IsPlainName(to)) return false;
  const std::string from_path = state_folder_ + "/" + std::string(from);
  const std::string to_path = state_folder_ + "/" + std::string(to);
  if (!replace && StateFileExists(to)) return false;
  if (rename(from_path.c_str(), to_path.c_str()) != 0) return false;
  const int folder = open(state_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return front_end_.KeepFileChange(FrontEnd::FileChange::Renamed, from_path, to_path);
}

bool Pc::StateFileExists(std::string_view name) const {
  if (state_folder_.empty() || !IsPlainName(name)) return false;
  struct stat info {};
  return lstat((state_folder_ + "/" + std::string(name)).c_str(), &info) == 0;
}

void Pc::StateMoved(std::string_view words) {
  front_end_.StateMoved(words);
}

bool Pc::CommitFolder() {
  const int fd = open(Here().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = fsync(fd) == 0;
  close(fd);
  return done;
}

const std::string& Pc::SaveFolder() {
  if (!save_folder_) {
    std::string game = folder_;
    char here[PATH_MAX];
    if (game.empty() && getcwd(here, sizeof here) != nullptr) game = here;
    const bool writable = !IsReadOnly(Here());
    save_folder_ = writable || game.empty() ? "" : PlayerSaveFolder(game);
  }
  return *save_folder_;
}

bool Pc::EnterSaveFolder() {
  last_file_error_ = 0;
  const std::string& folder = SaveFolder();
  if (folder.empty() || game_folder_) return true;
  if (!MakeFolders(folder)) {
    last_file_error_ = errno;
    return false;
  }
  // This engine's own current folder, not the process's: other engines may share the process.
  game_folder_ = folder_;
  folder_ = folder;
  return true;
}

void Pc::LeaveSaveFolder() {
  if (!game_folder_) return;
  folder_ = *game_folder_;
  game_folder_.reset();
}

std::string Pc::LastFileError() const {
  return last_file_error_ == 0 ? "" : std::strerror(last_file_error_);
}

void Pc::Note(std::string_view line) {
  Flush();
  if (!front_end_.ShowNote(line)) WriteError(std::string(line) + "\n");
}

bool Pc::LockFolder() {
  if (folder_lock_ >= 0) return true;
  const int fd = open(Here().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Another engine holds it for the few milliseconds of a SAVE; one that is stopped in the middle
  // must not stop this one for good.
  constexpr int kTries = 300;
  constexpr long kPauseNs = 10'000'000;  // 10 ms: 3 s in all
  for (int i = 0; i < kTries; ++i) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      folder_lock_ = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const timespec pause{0, kPauseNs};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return false;
}

void Pc::UnlockFolder() {
  if (folder_lock_ < 0) return;
  close(folder_lock_);  // (closing the descriptor releases its lock)
  folder_lock_ = -1;
}

// ---- Child programs ----------------------------------------------------------------------

std::string Pc::FindChildProgram(std::string_view program, std::string* why_not) const {
  std::vector<std::string> names{std::string(program)};
  if (EndsWithIgnoringCase(program, ".EXE") || EndsWithIgnoringCase(program, ".COM")) {
    names.emplace_back(program.substr(0, program.size() - 4));
  }
  std::vector<std::string> folders{"", program_directory_};
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      folders.emplace_back(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  const bool has_folder =
      program.find('/') != std::string_view::npos || program.find('\\') != std::string_view::npos;
  std::string not_executable;  // a file of the name that may not be run
  for (const auto& folder : folders) {
    if (has_folder && !folder.empty()) break;
    for (const auto& name : names) {
      const std::string dos_name = folder.empty() ? name : folder + "/" + name;
      auto path = FindHostPath(dos_name, folder.empty() ? folder_ : std::string());
      if (path && IsExecutableFile(*path)) {
        return path->find('/') == std::string::npos ? "./" + *path : *path;
      }
      if (path && not_executable.empty()) not_executable = *path;
    }
  }
  if (why_not != nullptr) {
    char here[4096];
    const std::string current = getcwd(here, sizeof here) != nullptr ? here : ".";
    if (!not_executable.empty()) {
      *why_not = std::string(program) + " is there (" + not_executable +
                 ") but is no program that may be run (make it executable: chmod +x)";
    } else if (has_folder) {
      *why_not = std::string(program) + " was looked for in " + current + " and is not there";
    } else {
      *why_not =
          std::string(program) + " was looked for in the game folder " + current +
          (program_directory_.empty() ? "" : ", beside this program in " + program_directory_) +
          " and along PATH, and is in none of them";
    }
  }
  return "";
}

bool Pc::Exec(std::string_view program, const std::vector<std::string>& arguments) {
  if (skip_child_programs_) return true;
  exec_failure_.clear();
  const std::string found = FindChildProgram(program, &exec_failure_);
  if (found.empty()) return false;
  std::vector<std::string> argv{found};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunChild(found, argv);
}

bool Pc::RunChild(const std::string& path, const std::vector<std::string>& argv) {
  Flush();
  front_end_.BeforeChild();
  // A front end without host processes runs the child itself.
  const std::vector<std::string> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  if (const auto run_here = front_end_.RunChild(path, arguments)) {
    front_end_.AfterChild();
    if (!*run_here) exec_failure_ = path + " could not be started";
    return *run_here;
  }
  int signal_number = 0;
  const bool started = SpawnAndWait(path, argv, signal_number);
  if (!started) exec_failure_ = path + " could not be started";
  // Ended by a signal: the terminal or window is not taken again; the program ends by it too.
  if (signal_number != 0) throw ProgramEnd{128 + signal_number, signal_number};
  front_end_.AfterChild();
  return started;
}

bool Pc::ExecCommandInterpreter() {
  const char* shell = std::getenv("COMSPEC");
  const char* source = "COMSPEC";
  const bool named = shell != nullptr && *shell != '\0';
  if (!named) {
    shell = std::getenv("SHELL");
    source = "SHELL";
  }
  if (shell == nullptr || *shell == '\0') {
    shell = "/bin/sh";
    source = "the default";
  }
  const bool allowed =
      shell_access_ == ShellAccess::Allowed || (shell_access_ == ShellAccess::WhenNamed && named);
  exec_failure_.clear();
  if (allowed && !IsExecutableFile(shell)) {
    exec_failure_ = std::string("the shell ") + shell + " (" + source +
                    ") is no program that can be run (name a shell with COMSPEC=PROGRAM)";
  }
  if (!allowed || !IsExecutableFile(shell)) {
    Flush();
    front_end_.BeforeChild();
    front_end_.AfterChild();
    return false;
  }
  return RunChild(shell, {shell});
}

[[noreturn]] void Pc::Terminate(int exit_code) {
  Flush();
  throw ProgramEnd{exit_code};
}

void Pc::EndIfAsked() {
  if (const int exit_code = front_end_.EndAsked(); exit_code >= 0) Terminate(exit_code);
}

// ---- Video and speaker -------------------------------------------------------------------

void Pc::SetVideoMode(uint16_t mode) {
  const auto size = SizeOfMode(mode);
  if (!size) return;
  video_mode_ = static_cast<uint8_t>(mode);
  Flush();
  screen_.Reset(size->columns, size->rows);
  bios_data_[kScreenRowsMinusOne] = static_cast<uint8_t>(size->rows - 1);
  // Black again; a buffer not made yet is black when it is.
  std::fill(frame_buffer_.begin(), frame_buffer_.end(), 0);
  front_end_.VideoModeChanged(video_mode_, screen_);
}

void Pc::Tone(int hz, int duration_ms) {
  Flush();
  front_end_.Tone(hz, duration_ms);
}

void Pc::Delay(int duration_ms) {
  Flush();
  if (video_mode_ == 0x13) front_end_.ShowFrame(Frame());
  front_end_.Delay(duration_ms);
  EndIfAsked();
}

Adapter Pc::DetectAdapter() const {
  return front_end_.HasVga() ? Adapter::Vga : Adapter::None;
}

}  // namespace vellumor
