// Error reporting: the one routine through which every failure of the game's files is told.
#pragma once

#include <cstdint>

namespace vellumor {

class Engine;

// What a report is about, for a front end that tells the player afterwards what to do: a file
// that the start needs and could not have, or anything else (the game text's own content).
enum class ReportCause : uint8_t {
  Other,
  SetupIniUnreadable,  // SETUP.INI cannot be opened or read
  NoTextFileNamed,     // SETUP.INI names no game text file
  TextFile,            // the game text file cannot be opened or read, or is no game text
};

// How a report reaches the person: the interactive Abort/Continue prompt, or a batch listing.
// Report returns when the report is answered with Continue; Abort ends the program.
class ReportPolicy {
 public:
  virtual ~ReportPolicy() = default;
  virtual void Report(Engine& e, const char* where, const char* what, uint16_t severity,
                      ReportCause cause) = 0;
};

// The prompt: place, message, text line, severity text, then "Abort, Continue?".
class InteractiveReportPolicy : public ReportPolicy {
 public:
  void Report(Engine& e, const char* where, const char* what, uint16_t severity,
              ReportCause cause) override;
};

class Errors {
 public:
  Errors(Engine& engine, ReportPolicy* policy)
      : e(engine), policy_(policy ? policy : &interactive_) {}

  // `where` names the reporting routine as its declaration ("char GetAbsChar()"); severity 0
  // (the program can continue), 1 (it cannot run) or 2 (fatal). Returns after Continue.
  void ReportError(const char* where, const char* what, uint16_t severity,
                   ReportCause cause = ReportCause::Other);
  // 1 plus the number of line feeds of the plain game text before TextPos; keeps TextPos and
  // the reader's last character.
  int32_t GetTextLine();

  uint16_t InError = 0;
  // Every call of ReportError counts, shown or not: a routine that remembers its results (the
  // synonyms of a command) keeps none that a report went with.
  uint32_t Reports = 0;
  // Set while the engine reads the game text for a program's question (the valid actions): a
  // report is dropped as if answered with Continue, and nothing is shown.
  uint16_t Quiet = 0;

 private:
  Engine& e;
  InteractiveReportPolicy interactive_;
  ReportPolicy* policy_;
};

}  // namespace vellumor
