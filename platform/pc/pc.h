// The emulated PC: the only interface that the engine and the effects program see.
//
// It speaks the language of the machine the programs were designed for: DOS services, the BIOS
// (video state and the data area at segment 0040h), the speaker, the VGA and program termination.
// Everything host-specific lives below it, in this folder; a front end (plain, terminal, window,
// or the fake one of the tests) only delivers keys and shows what the model holds.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos_keys.h"
#include "platform/pc/front_end.h"
#include "platform/pc/program_end.h"
#include "platform/pc/text_screen.h"

namespace vellumor {

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;  // 1 to 12
  uint8_t day = 1;    // 1 to 31
};

struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

// DOS file attributes as find first / find next use them.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
};

struct FindData {
  std::string name;  // 8.3, upper case, as DOS shows it
  uint8_t attributes = 0;
  uint32_t size = 0;
  // When the file was last written (host clock, nanoseconds): DOS's file date and time, finer, so
  // that of two files the newer is known.
  int64_t written_ns = 0;
};

enum class SeekFrom { Start, Current, End };

enum class Adapter { None, Vga };

// Whom the DOS command may hand the command interpreter to. The shell reads the program's own
// standard input, so the host decides by where that input comes from.
enum class ShellAccess {
  Allowed,    // a person at a terminal, or a player who asked for it (--allow-shell)
  WhenNamed,  // only a program that COMSPEC names: the input is a pipe or a file
  Refused,    // none: the input is another program's protocol (JSON)
};

class Pc {
 public:
  static constexpr uint16_t kBiosSegment = 0x0040;
  static constexpr uint16_t kKeyboardFlags = 0x0017;
  static constexpr uint16_t kKeyboardHead = 0x001A;
  static constexpr uint16_t kKeyboardTail = 0x001C;
  static constexpr uint16_t kKeyboardBufferStart = 0x001E;
  static constexpr uint16_t kKeyboardBufferEnd = 0x003E;
  static constexpr uint16_t kScreenRowsMinusOne = 0x0084;
  static constexpr int kStartMode = 0x03;
  static constexpr size_t kFrameBufferSize = 320 * 200;

  // The front end is owned by the caller and outlives the Pc.
  explicit Pc(FrontEnd& front_end);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;
  ~Pc();

  // ---- Standard output and standard error -------------------------------------------------
  // Bytes in the program's code page, shown as the BIOS teletype shows them. Never blocks for
  // long; the front end sees everything before the next key read and before the program ends.
  void Write(std::string_view bytes);
  void WriteByte(uint8_t byte);
  // printf-style formatting into Write. The result is cut at 4096 bytes.
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void VPrint(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // Standard error; unbuffered.
  void WriteError(std::string_view text);
  // Hands everything written so far to the front end.
  void Flush();
  // Tells the front end that the game went to another state (FrontEnd::StateMoved). Not a DOS
  // service.
  void StateMoved(std::string_view words);

  // ---- DOS --------------------------------------------------------------------------------
  // INT 21h function 01h: waits for a key and echoes it. Returns its character code; an
  // extended key gives 0 and its scan code on the next call. Ctrl-C (byte 3) and the end of
  // the front end's input end the program with exit code 130. `wait` tells the front end what
  // the key is for; it changes nothing else.
  uint8_t ReadCharWithEcho(KeyWait wait = KeyWait::Key);
  DosDate GetDate();
  DosTime GetTime();
  // Fixes the date and the time of day that GetDate and GetTime report, for reproducible runs.
  void SetFixedClock(DosDate date, DosTime time);
  // Function 6601h: the active code page, or nothing when DOS reports failure.
  std::optional<uint16_t> GetActiveCodePage();
  void SetActiveCodePage(std::optional<uint16_t> code_page) { code_page_ = code_page; }
  // The code page the program prints in (437, 852 or 867), so that a front end on a Unicode
  // display shows its bytes and takes typed letters in it. Until it is called the front end
  // uses the code page that DOS reports. Not a DOS service: the display's font.
  void SetDisplayCodePage(uint16_t code_page);
  // What the text written from now on is (FrontEnd::MarkText), for front ends that say the
  // screen in words. Not a DOS service: it changes nothing of what is shown.
  void MarkText(TextMark mark, int32_t place = 0);

  // The host folder that stands for DOS's current directory (empty, the default: the process's
  // own), and a folder whose files OpenRead also finds when the current one lacks them, as DOS's
  // APPEND made a folder's data files readable from elsewhere (empty: none). Several Pcs in one
  // process so play in folders of their own. Not DOS services.
  void SetFolders(std::string folder, std::string read_folder) {
    folder_ = std::move(folder);
    read_folder_ = std::move(read_folder);
  }

  // Find first / find next over the current directory. `pattern` is a DOS pattern such as
  // "*.TSG" or a plain name; letter case does not matter. Only names that fit 8.3 are found.
  // Ordinary files are always found; hidden, system and directory entries only when their
  // attribute bits are in `attributes` (an entry that is neither an ordinary file nor a
  // directory, such as a FIFO or a device, counts as a system entry). Returns false when there is
  // no (further) entry.
  bool FindFirst(std::string_view pattern, uint8_t attributes, FindData& found);
  bool FindNext(FindData& found);

  // Files, with DOS names: case-insensitive, "\" or "/" between folders, relative to the current
  // directory. Handles are small non-negative numbers; -1 is a failure.
  // Open for reading only; the file is not inherited by child programs. With `deny_write`, an
  // advisory lock stands in for DOS deny-write sharing.
  int OpenRead(std::string_view name, bool deny_write = false);
  // Creates a new ordinary file for writing; fails when the file exists.
  int CreateNew(std::string_view name);
  // Bytes read (0 at the end of the file), or -1.
  int32_t ReadFile(int handle, void* buffer, uint16_t count);
  // Bytes written, or -1.
  int32_t WriteFile(int handle, const void* buffer, uint16_t count);
  // The new absolute position, or -1.
  int32_t SeekFile(int handle, int32_t offset, SeekFrom from);
  // Writes the file's data through to the disk (DOS function 68h).
  bool CommitFile(int handle);
  bool CloseFile(int handle);
  // Function 5Ah, create unique file: a new ordinary file under a name of the Pc's own making
  // that no other running program can be using (eight hex digits: the process and a count) with
  // `extension` (".$$$"). `name` receives the name. -1 on failure.
  int CreateUnique(std::string_view extension, std::string& name);
  // True when `name` is a file that CreateUnique made for a program that has ended since (not a
  // DOS service: DOS ran one program at a time).
  bool IsLeftOverUnique(std::string_view name);
  // Fails for a read-only file, as DOS refuses to delete one.
  bool DeleteFile(std::string_view name);
  // Renames within the current directory; replaces an existing `to` unless it is read-only.
  bool RenameFile(std::string_view from, std::string_view to);
  // True when `name` exists as an ordinary file.
  bool FileExists(std::string_view name);
  // Writes the current directory's entries through to the disk, so that a rename or a removal
  // done before it survives a power cut. Not a DOS service.
  bool CommitFolder();
  // The folder of the saved games: empty for the current directory (the game's folder), or,
  // where that cannot be written (no write permission for its owner, as a DOS read-only
  // attribute, or a read-only file system), the player's own folder for this game
  // (PlayerSaveFolder, platform/pc/save_folder.h). Decided at the first call. Not a DOS service.
  const std::string& SaveFolder();
  // Makes the save folder (made when missing) this PC's current folder for the file work of one
  // command, until LeaveSaveFolder; false when it cannot be made, and the current folder stays.
  // Forgets the last file error (LastFileError). Not a DOS service.
  bool EnterSaveFolder();
  void LeaveSaveFolder();
  // The system's words for why the last file operation that failed did ("Read-only file
  // system"); empty when none has failed or the system gave no reason. Not a DOS service.
  std::string LastFileError() const;
  // A line of the host's own for the player: reader mode's note among the text, or else the
  // standard error (kept until a terminal is handed back). Not a DOS service.
  void Note(std::string_view line);
  // An advisory lock on the current directory, so that programs playing in one folder take
  // turns at its files. Waits for another holder for a few seconds at most; false when the lock
  // cannot be had (the caller goes on without it). Held until UnlockFolder or the end of the Pc.
  // Not a DOS service.
  bool LockFolder();
  void UnlockFolder();

  // The player's own folder for what the engine keeps of a game between runs (the autosave), a
  // path of the host; empty (the default): none, and the calls below fail. Not DOS services.
  void SetStateFolder(std::string folder) { state_folder_ = std::move(folder); }
  const std::string& StateFolder() const { return state_folder_; }
  // Reads the whole file `name` of the state folder (at most `most` bytes); false when it cannot
  // be read, with `missing` set when there is no such file.
  bool ReadStateFile(std::string_view name, size_t most, std::vector<uint8_t>& bytes,
                     bool& missing);
  // Puts `bytes` in place of the file `name` of the state folder (made when missing) as SAVE
  // puts a saved game: under a scratch name of the Pc's own (as CreateUnique makes), written
  // through to the disk, renamed over `name`, the folder written through, all under the folder's
  // lock, so that two programs of one player take turns and a file is always whole.
  bool WriteStateFile(std::string_view name, const std::vector<uint8_t>& bytes);
  // Renames the file `from` of the state folder to `to`, replacing a file `to` only when
  // `replace`; false when there is no `from` or it cannot be renamed.
  bool RenameStateFile(std::string_view from, std::string_view to, bool replace);
  bool StateFileExists(std::string_view name) const;

  // Starts a child program and waits for it. `program` is looked up case-insensitively in the
  // current directory, beside the running program, then along PATH; a trailing ".EXE" or ".COM"
  // may be left off. It is started directly, never through a shell. Returns false when it could
  // not be started. The front end hands the terminal over for the time of the child. A signal
  // that would end the program is passed on to the child; once the child has ended, the program
  // ends by it (ProgramEnd with its number).
  bool Exec(std::string_view program, const std::vector<std::string>& arguments);
  // The host path of the program that Exec would start for `program`, found as Exec finds it;
  // empty when there is none. `why_not` then says where it was looked for, in words for the
  // player. Not a DOS service.
  std::string FindChildProgram(std::string_view program, std::string* why_not = nullptr) const;
  // Why the last Exec or ExecCommandInterpreter that answered false started nothing, in words
  // for the player ("INTRO.EXE was looked for in ..."); empty when the shell access refused the
  // shell on purpose. Not a DOS service.
  const std::string& ExecFailure() const { return exec_failure_; }
  // Starts the command interpreter (COMSPEC, else SHELL, else /bin/sh) with no argument, where
  // the shell access allows it; otherwise false, as for a shell that cannot be started.
  bool ExecCommandInterpreter();
  // Set by the host; until then only a program that COMSPEC names is started.
  void SetShellAccess(ShellAccess access) { shell_access_ = access; }
  // The folder of the running program, used by Exec; set by main.
  void SetProgramDirectory(std::string directory) { program_directory_ = std::move(directory); }
  // From now on Exec starts nothing and answers true, as for a child that ends at once: the
  // player who asked for no effects gets the game without its title and finale, and no error.
  void SkipChildPrograms() { skip_child_programs_ = true; }

  // Ends the program: flushes the output and unwinds to main with the exit code.
  [[noreturn]] void Terminate(int exit_code);

  // ---- BIOS -------------------------------------------------------------------------------
  // INT 10h function 0Fh.
  uint8_t GetVideoColumns() const { return static_cast<uint8_t>(screen_.Columns()); }
  uint8_t GetVideoMode() const { return video_mode_; }
  // INT 10h function 00h. Known modes clear the screen and change its size; an unknown mode
  // leaves everything as it is.
  void SetVideoMode(uint16_t mode);
  // Real-mode memory: only the BIOS data area at segment 0040h is emulated; other segments
  // read as 0 and ignore writes.
  uint8_t PeekByte(uint16_t segment, uint16_t offset);
  uint16_t PeekWord(uint16_t segment, uint16_t offset);
  void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

  // ---- Speaker and time -------------------------------------------------------------------
  // Plays `hz` for `duration_ms`, then silence.
  void Tone(int hz, int duration_ms);
  void Delay(int duration_ms);

  // ---- VGA (effects program) --------------------------------------------------------------
  Adapter DetectAdapter() const;
  // The 64000 bytes of the mode 13h frame buffer (row by row, 320 per row).
  uint8_t* FrameBuffer() { return Frame(); }
  const uint8_t* FrameBuffer() const { return Frame(); }
  // The keyboard controller's data port: the last scan code received (80h and above: release).
  uint8_t ReadPort60();

  // ---- C library --------------------------------------------------------------------------
  // rand(): 0 to 32767 from a linear congruential generator that is never seeded, so every run
  // gets the same sequence (state x 22695477 + 1 modulo 2^32 from 1; the value is bits 16 to 30).
  int Rand() {
    rand_state_ = rand_state_ * 22695477u + 1u;
    return static_cast<int>(rand_state_ >> 16 & 0x7FFF);
  }

  const TextScreen& Screen() const { return screen_; }

 private:
  uint16_t BiosWord(uint16_t offset) const;
  void SetBiosWord(uint16_t offset, uint16_t value);
  void EnqueueKey(uint16_t key_word);
  bool DequeueKey(uint16_t& key_word);
  // Moves the keys that the front end has received meanwhile into the keyboard buffer.
  void TakeTypedKeys();
  void RefreshShiftFlags();
  void WriteGraphics(std::string_view bytes);
  // Ends the program when the front end asks for it (FrontEnd::EndAsked).
  void EndIfAsked();
  // The frame buffer is made, black, on first use: only the effects program draws into it.
  uint8_t* Frame() const {
    if (frame_buffer_.empty()) frame_buffer_.assign(kFrameBufferSize, 0);
    return frame_buffer_.data();
  }
  // Hands the terminal over, runs `path` and takes the terminal back; a terminating signal that
  // came meanwhile ends the program (ProgramEnd) once the child has ended.
  bool RunChild(const std::string& path, const std::vector<std::string>& argv);
  int AddHandle(int descriptor, std::string path);
  // The current directory as a host path for open() and opendir().
  std::string Here() const { return folder_.empty() ? std::string(".") : folder_; }
  int Descriptor(int handle) const;

  FrontEnd& front_end_;
  std::string folder_;
  std::string read_folder_;
  std::string state_folder_;
  bool state_scratch_checked_ = false;  // left-over scratch files looked for in the state folder
  TextScreen screen_;
  uint8_t video_mode_ = kStartMode;
  std::array<uint8_t, 256> bios_data_{};
  std::optional<uint8_t> pending_scan_code_;
  std::optional<uint16_t> code_page_ = 437;
  std::optional<DosDate> fixed_date_;
  std::optional<DosTime> fixed_time_;
  std::string pending_output_;
  std::string spare_output_;                   // the buffer of the last flush, kept for its room
  mutable std::vector<uint8_t> frame_buffer_;  // empty until Frame() makes it
  std::vector<int> file_descriptors_;          // index: DOS handle; -1: free
  std::vector<std::string> file_paths_;        // index: DOS handle; the host path it was opened by
  std::vector<FindData> find_results_;
  size_t find_next_index_ = 0;
  std::string program_directory_;
  std::string exec_failure_;
  int folder_lock_ = -1;                    // the descriptor of the locked current directory, or -1
  std::optional<std::string> save_folder_;  // SaveFolder, once decided
  std::optional<std::string> game_folder_;  // the folder left by EnterSaveFolder
  int last_file_error_ = 0;                 // errno of the last file operation that failed, or 0
  uint32_t unique_count_ = 0;               // the count in CreateUnique's names
  bool skip_child_programs_ = false;
  ShellAccess shell_access_ = ShellAccess::WhenNamed;
  uint32_t rand_state_ = 1;
};

}  // namespace vellumor
