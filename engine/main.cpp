// vellumor: plays the game of the current directory, or of the directory given.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "library/session.h"
#include "platform/launch/command_line.h"
#include "platform/launch/game_folder.h"
#include "platform/launch/host.h"

namespace {

struct Choices {
  bool help = false;
  bool version = false;
  bool no_effects = false;
  bool allow_shell = false;
  std::string bad_value;  // what is wrong with an option's value, or empty
  bool autosave = false;
  bool fresh = false;
  std::vector<std::string> front_ends;  // --window, --plain, --lines, --json as given
};

void ChooseFrontEnd(Choices& choices, const char* option, const char* variable, const char* value) {
  auto& given = choices.front_ends;
  if (std::find(given.begin(), given.end(), option) == given.end()) given.push_back(option);
  vellumor::SetEnvironment(variable, value);
}

// Every option of the engine's command line. Most of them choose through the environment, so
// that the effects program started by the engine makes the same choice.
std::vector<vellumor::CommandOption> Options(Choices& choices) {
  return {
      {"--help", "-h", nullptr, "show this help and exit",
       [&](const std::string&) { choices.help = true; }},
      {"--version", nullptr, nullptr, "show the version and exit",
       [&](const std::string&) { choices.version = true; }},
      {"--window", nullptr, nullptr,
       "play in a window (when built with SDL2; also VELLUMOR_DISPLAY=window)",
       [&](const std::string&) {
         ChooseFrontEnd(choices, "--window", "VELLUMOR_DISPLAY", "window");
       }},
      {"--plain", nullptr, nullptr, "play on the plain console (also VELLUMOR_CONSOLE=plain)",
       [&](const std::string&) {
         ChooseFrontEnd(choices, "--plain", "VELLUMOR_CONSOLE", "plain");
       }},
      {"--no-effects", nullptr, nullptr, "skip the title and the finale screens",
       [&](const std::string&) { choices.no_effects = true; }},
      {"--lines", nullptr, "full",
       "reader mode: what is new, as UTF-8 lines (=full: every line; VELLUMOR_CONSOLE=lines)",
       [&](const std::string& value) {
         ChooseFrontEnd(choices, "--lines", "VELLUMOR_CONSOLE", "lines");
         if (value == "full") {
           vellumor::SetEnvironment("VELLUMOR_LINES", "full");
         } else if (!value.empty()) {
           choices.bad_value = "--lines takes no value but full, not " + value + " (try --help)";
         }
       },
       true},
      {"--trace", nullptr, nullptr,
       "reader mode says the start-up's progress trace too (also VELLUMOR_TRACE=1)",
       [](const std::string&) { vellumor::SetEnvironment("VELLUMOR_TRACE", "1"); }},
      {"--json", nullptr, "VERSION",
       "the JSON protocol for programs, version 2; =1 for version 1 (also VELLUMOR_CONSOLE=json, "
       "VELLUMOR_JSON=1)",
       [&](const std::string& value) {
         ChooseFrontEnd(choices, "--json", "VELLUMOR_CONSOLE", "json");
         if (value == "1") {
           vellumor::SetEnvironment("VELLUMOR_JSON", "1");
         } else if (!value.empty() && value != "2") {
           choices.bad_value = "--json takes 1 or 2, not " + value + " (try --help)";
         }
       },
       true},
      {"--allow-shell", nullptr, nullptr,
       "let the DOS command start a shell also on a pipe and in --json",
       [&](const std::string&) { choices.allow_shell = true; }},
      {"--autosave", nullptr, nullptr, "keep an autosave also on the plain console and in --json",
       [&](const std::string&) { choices.autosave = true; }},
      {"--fresh", nullptr, nullptr,
       "begin at the start instead of resuming; the autosave is kept as a backup",
       [&](const std::string&) { choices.fresh = true; }},
      {"--transcript", nullptr, "FILE",
       "append a transcript of play to FILE (also VELLUMOR_TRANSCRIPT)",
       [](const std::string& file) {
         vellumor::SetEnvironment("VELLUMOR_TRANSCRIPT", file.c_str());
       }},
  };
}

std::string Usage(const std::vector<vellumor::CommandOption>& options) {
  return "Usage: vellumor [DIR] [OPTION...]\n"
         "   or: vellumor FILE [OPTION...]\n"
         "Plays the text adventure in DIR (the current directory when none is given), or in the\n"
         "folder of FILE (a game's SETUP.INI or its game text file): its SETUP.INI names the game\n"
         "text file; saved games (*.TSG) are kept beside it.\n"
         "\n" +
         vellumor::OptionsHelp(options) +
         "\n"
         "Environment: VELLUMOR_CONSOLE=plain (scripted play through standard input and output),\n"
         "VELLUMOR_CONSOLE=lines or json, VELLUMOR_LINES=full, VELLUMOR_TRACE=1,\n"
         "VELLUMOR_TRANSCRIPT=FILE, VELLUMOR_SHIFT=1, VELLUMOR_CODEPAGE=N, "
         "VELLUMOR_SOUND_LOG=FILE,\nVELLUMOR_CLOCK=YYYY-MM-DDTHH:MM:SS.CC\n"
         "The autosave of the terminal, the window and reader mode on a terminal lives in\n"
         "$XDG_STATE_HOME/vellumor (else ~/.local/state/vellumor).\n";
}

// Asks at the prompt as the engine always does, and keeps the first report about the game's
// files, so that the player can be told afterwards which file was looked for.
class RememberedReports : public vellumor::ReportPolicy {
 public:
  void Report(vellumor::Engine& e, const char* where, const char* what, uint16_t severity,
              vellumor::ReportCause cause) override {
    if (advice.empty()) advice = AdviceFor(e, cause);
    prompt_.Report(e, where, what, severity, cause);
  }

  std::string advice;  // one line for the standard error, or empty

 private:
  static std::string AdviceFor(vellumor::Engine& e, vellumor::ReportCause cause) {
    using Cause = vellumor::ReportCause;
    using Kind = vellumor::FileProblem::Kind;
    using vellumor::PathInCurrentDirectory;
    const std::string setup = PathInCurrentDirectory("SETUP.INI");
    switch (cause) {
      case Cause::Other:
        return "";
      case Cause::SetupIniUnreadable: {
        const vellumor::FileProblem problem = vellumor::ProblemOf("SETUP.INI");
        if (problem.kind == Kind::Missing) {
          return "no game here: " + setup +
                 " is missing (play a game's folder with vellumor DIR, or write a SETUP.INI: "
                 "see vellumor(6))";
        }
        return setup + ": " + (problem.kind == Kind::None ? "it cannot be read" : problem.words) +
               " (make it a readable file)";
      }
      case Cause::NoTextFileNamed:
        return setup + " names no game text file (add a line FILE=NAME.TXT)";
      case Cause::TextFile:
        break;
    }
    const char* name = reinterpret_cast<const char*>(e.settings.TextFileName.data());
    if (name[0] == 0) return "";
    const std::string text = PathInCurrentDirectory(name);
    const vellumor::FileProblem problem = vellumor::ProblemOf(name);
    if (problem.kind == Kind::Missing) {
      return text + ", the game text file that FILE= in " + setup +
             " names, is missing (correct the name there, or put the file beside it)";
    }
    if (problem.kind != Kind::None)
      return text + ": " + problem.words + " (make it a readable file)";
    // A file that is there and readable is the game text's own fault: the engine said it all.
    return "";
  }

  vellumor::InteractiveReportPolicy prompt_;
};

// "DEMO.TXT, integrity code 1A2B3C4D": the game text file and the code that the start-up
// computed for it.
std::string TranscriptTitle(const vellumor::Engine& engine) {
  const auto& name = engine.settings.TextFileName;
  std::string file(reinterpret_cast<const char*>(name.data()),
                   std::find(name.begin(), name.end(), 0) - name.begin());
  const std::string title = file.empty() ? std::string("a game") : file;
  char code[32];
  std::snprintf(code, sizeof code, ", integrity code %08X",
                static_cast<unsigned>(engine.integrity.ComputedCode));
  return title + code;
}

}  // namespace

int main(int argc, char** argv) {
  Choices choices;
  const auto options = Options(choices);
  const vellumor::ParsedCommandLine parsed = vellumor::ParseCommandLine(argc, argv, options);
  if (!parsed.error.empty() || !choices.bad_value.empty()) {
    std::fprintf(stderr, "vellumor: %s\n",
                 (parsed.error.empty() ? choices.bad_value : parsed.error).c_str());
    return 2;
  }
  if (choices.front_ends.size() > 1) {
    std::fprintf(stderr, "vellumor: %s and %s exclude each other: choose one (try --help)\n",
                 choices.front_ends[0].c_str(), choices.front_ends[1].c_str());
    return 2;
  }
  if (choices.help) {
    std::fputs(Usage(options).c_str(), stdout);
    return 0;
  }
  if (choices.version) {
    std::printf("vellumor %s\n", VELLUMOR_VERSION);
    return 0;
  }
  if (parsed.operands.size() > 1) {
    std::fprintf(stderr, "vellumor: one game at a time, but %s and %s are named (try --help)\n",
                 parsed.operands[0].c_str(), parsed.operands[1].c_str());
    return 2;
  }
  std::string transcript_error;
  if (!vellumor::PrepareTranscript(transcript_error)) {
    std::fprintf(stderr, "vellumor: %s\n", transcript_error.c_str());
    return 2;
  }
  const char* usage = "(usage: vellumor [DIR | FILE] [OPTION...]; try --help)";
  if (parsed.operands.size() == 1) {
    const vellumor::GameFolder game = vellumor::FindGameFolder(parsed.operands[0]);
    if (!game.error.empty()) {
      std::fprintf(stderr, "vellumor: %s %s\n", game.error.c_str(), usage);
      return 2;
    }
    if (!vellumor::ChangeDirectory(game.folder)) {
      std::fprintf(stderr, "vellumor: cannot enter the game directory %s\n", game.folder.c_str());
      return 2;
    }
  } else if (!vellumor::PlainConsoleChosen() &&
             vellumor::ProblemOf("SETUP.INI").kind == vellumor::FileProblem::Kind::Missing) {
    // A player at a terminal, in reader mode or in a window is told at once that no game is
    // here. The plain console runs the engine as it is, which reports the SETUP.INI that it
    // cannot open; so does every front end for a SETUP.INI that is there but cannot be read.
    std::fprintf(stderr, "vellumor: the folder %s has no SETUP.INI, so it holds no game %s\n",
                 vellumor::PathInCurrentDirectory(".").c_str(), usage);
    return 2;
  }
  RememberedReports reports;
  vellumor::HostSession session(argv[0]);
  if (choices.no_effects) session.pc().SkipChildPrograms();
  if (choices.allow_shell) session.pc().SetShellAccess(vellumor::ShellAccess::Allowed);
  if (choices.autosave || session.PersonPlays()) {
    session.pc().SetStateFolder(vellumor::StateFolder());
  }
  // The engine outlives the run: the JSON protocol's last object asks it whether the game was won.
  vellumor::Engine engine(session.pc(), &reports);
  engine.autosave.Fresh = choices.fresh;
  // The JSON protocol's version 2 asks the engine for the place, the state, the actions.
  vellumor::EngineHost host(engine, ".");
  session.SetProtocolHost(&host);
  session.SetTranscriptTitle([&engine] { return TranscriptTitle(engine); });
  const int exit_code = session.Run([&](vellumor::Pc&) { return engine.startup.Main(); });
  // The terminal is the player's again: the note stands below the engine's last screen.
  if (exit_code != 0 && !reports.advice.empty()) {
    std::fprintf(stderr, "vellumor: %s\n", reports.advice.c_str());
  }
  return exit_code;
}
