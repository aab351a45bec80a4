#include "library/session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/host_services/environment.h"
#include "platform/launch/game_folder.h"

namespace vellumor {

namespace {

constexpr const char* kEventNames[] = {"died",   "restarted", "won",    "loaded",
                                       "undone", "redone",    "resumed"};

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(items[i]);
  }
  return out + "]";
}

// A folder of its own for the saved games of one session.
std::string MakeScratchFolder() {
  std::string base = Environment("TMPDIR");
  if (base.empty() || base[0] != '/') base = "/tmp";
  std::string path = base + "/vellumor-XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return "";
  return path;
}

// Removes the folder that MakeScratchFolder made and the files the engine wrote into it.
void RemoveScratchFolder(const std::string& folder) {
  if (DIR* entries = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") unlink((folder + "/" + name).c_str());
    }
    closedir(entries);
  }
  rmdir(folder.c_str());
}

std::string Absolute(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

// ---- EngineHost ----------------------------------------------------------------------------

EngineHost::EngineHost(Engine& engine, std::string game_folder)
    : e(engine), game_folder_(std::move(game_folder)), agent_(engine) {}

EngineHost::~EngineHost() = default;

ProtocolHost::Facts EngineHost::TakeFacts() {
  Facts facts;
  facts.place = agent_.CurrentPlace();
  facts.turn = e.play.Turn;
  for (size_t bit = 0; bit < std::size(kEventNames); ++bit) {
    if (e.play.Events & (1u << bit)) facts.events.emplace_back(kEventNames[bit]);
  }
  e.play.Events = 0;
  facts.won = e.play.WonGame;
  return facts;
}

std::vector<uint8_t> EngineHost::State() {
  return agent_.State(text_keeper_ != nullptr ? text_keeper_->KeptText() : std::vector<uint8_t>());
}

bool EngineHost::PutState(const uint8_t* bytes, size_t length, std::string& error) {
  if (!e.play.Playing) {
    error = "the game is not under way: a state is set only while it is played";
    return false;
  }
  std::optional<Agent::PutBack> back = agent_.ReadState(bytes, length);
  if (!back ||
      (text_keeper_ != nullptr && !text_keeper_->PutKeptText(back->kept, back->kept_length))) {
    error = "the value is no state of this game; nothing was changed";
    return false;
  }
  agent_.PutState(std::move(back->state));
  return true;
}

std::string EngineHost::Answer(const std::map<std::string, JsonValue>& request, std::string& error,
                               bool& interrupt) {
  const auto field = [&request](const char* name) -> std::string {
    const auto found = request.find(name);
    return found == request.end() ? std::string() : found->second.text;
  };
  const std::string get = field("get");
  const std::string set = field("set");
  if (get == "state") {
    return "{\"version\":2,\"event\":\"state\",\"state\":" + JsonString(Base64(State())) + "}";
  }
  if (get == "actions") return ActionsJson(field("changes") == "true");
  if (get == "variables") return VariablesJson();
  if (set == "state") {
    const auto bytes = FromBase64(field("value"));
    if (!bytes) {
      error = "the value of a state is base64 text, as {\"get\":\"state\"} gives it";
      return "";
    }
    interrupt = PutState(bytes->data(), bytes->size(), error);
    return "";
  }
  error =
      "expected {\"get\":\"state\"}, {\"get\":\"actions\"}, {\"get\":\"variables\"} or "
      "{\"set\":\"state\",\"value\":...}";
  return "";
}

std::string EngineHost::VariablesJson() {
  std::string out = "{\"version\":2,\"event\":\"variables\",\"variables\":{";
  bool first = true;
  for (const auto& [name, value] : agent_.Variables()) {
    if (!first) out += ',';
    first = false;
    out += JsonString(name) + ":" + std::to_string(value);
  }
  return out + "}}";
}

std::string EngineHost::ActionsJson(bool changes) {
  if (!e.play.Playing) {
    return "{\"version\":2,\"event\":\"actions\",\"actions\":[],\"builtins\":[],\"prefixes\":[]}";
  }
  const Agent::Actions found = agent_.ValidActions();
  const std::vector<std::string> actions = changes ? Changing(found) : found.actions;
  return "{\"version\":2,\"event\":\"actions\",\"actions\":" + JsonList(actions) +
         ",\"builtins\":" + JsonList(found.builtins) + ",\"prefixes\":" + JsonList(found.prefixes) +
         "}";
}

namespace {

// What one command does on the probe from a given state.
struct Outcome {
  std::string text;
  std::string hash;
  bool moved = false;  // died, won, restarted, loaded, undone: the play went elsewhere
  bool ok = false;
};

// The "text" and "events" of a protocol object, found without a full parse: the probe's
// objects are the engine's own.
std::string Member(const std::string& object, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = object.find(key);
  if (at == std::string::npos) return "";
  size_t end = at + key.size();
  if (object[end] == '"') {
    for (++end; end < object.size() && object[end] != '"'; ++end) {
      if (object[end] == '\\') ++end;
    }
    return object.substr(at + key.size(), end + 1 - at - key.size());
  }
  if (object[end] == '[') return object.substr(end, object.find(']', end) + 1 - end);
  return object.substr(end, object.find_first_of(",}", end) - end);
}

// `restore`: the probe is put back to `state` first; without it, it is known to be there in
// everything a command can look at (place and variables; what differs, the history and the undo
// steps, only keys and built-ins reach).
Outcome Try(Session& probe, const std::vector<uint8_t>& state, const std::string& command,
            bool restore) {
  Outcome outcome;
  std::string error;
  if (restore && !probe.SetState(state.data(), state.size(), error)) return outcome;
  probe.DropEvents();
  probe.Send("{\"line\":" + JsonString(command) + "}");
  std::string event;
  bool moved = false;
  // Error reports are answered with Continue, up to a bound.
  for (int answers = 0; answers < 64; ++answers) {
    std::string last;
    while (probe.NextEvent(event)) {
      outcome.text += Member(event, "text");
      moved = moved || Member(event, "events").size() > 2;
      last = event;
    }
    if (Member(last, "wait") != "\"choice\"") break;
    probe.Send("{\"line\":\"c\"}");
  }
  outcome.moved = moved || probe.Ended();
  outcome.hash = probe.Ended() ? std::string() : probe.StateHash();
  outcome.ok = true;
  return outcome;
}

}  // namespace

std::vector<std::string> EngineHost::Changing(const Agent::Actions& found) {
  std::vector<std::string> changing;
  const std::vector<uint8_t> state = State();
  const std::string start_hash = agent_.StateHash();
  SessionOptions options;
  options.json.screen = false;
  options.json.tones = false;
  options.json.pauses = false;
  options.probes = false;
  auto fresh_probe = [&]() {
    std::string error;
    probe_ = Session::Open(game_folder_, options, error);
    return probe_ != nullptr;
  };
  if ((probe_ == nullptr || probe_->Ended()) && !fresh_probe()) return found.actions;
  Outcome last = Try(*probe_, state, found.unmatched, true);
  const Outcome catch_all = last;
  for (const std::string& action : found.actions) {
    if (probe_->Ended() && !fresh_probe()) return found.actions;
    const bool restore = !last.ok || last.moved || last.hash != start_hash;
    const Outcome outcome = Try(*probe_, state, action, restore);
    last = outcome;
    if (!outcome.ok || !catch_all.ok || outcome.moved || outcome.hash != start_hash ||
        outcome.text != catch_all.text) {
      changing.push_back(action);
    }
  }
  return changing;
}

// ---- Session ---------------------------------------------------------------------------------

Session::Session(std::string folder, std::string scratch, bool own_scratch,
                 const SessionOptions& options)
    : folder_(std::move(folder)),
      scratch_(std::move(scratch)),
      own_scratch_(own_scratch),
      front_end_(LinesOptions{}, options.json, *this),
      pc_(front_end_),
      engine_(std::make_unique<Engine>(pc_)),
      host_(*engine_, options.probes ? folder_ : std::string()),
      fiber_([this] { Run(); }) {
  front_end_.SetHost(&host_);
  pc_.SetFolders(scratch_, folder_);
  pc_.SkipChildPrograms();
  pc_.SetShellAccess(ShellAccess::Refused);
}

std::unique_ptr<Session> Session::Open(const std::string& game, const SessionOptions& options,
                                       std::string& error) {
  const GameFolder found = FindGameFolder(game);
  if (!found.error.empty()) {
    error = found.error;
    return nullptr;
  }
  const std::string folder = Absolute(found.folder);
  std::string scratch = options.scratch;
  const bool own = scratch.empty();
  if (own) {
    scratch = MakeScratchFolder();
    if (scratch.empty()) {
      error = "no scratch folder could be made for the saved games";
      return nullptr;
    }
  } else {
    struct stat info {};
    if (stat(scratch.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      error = "the scratch folder " + scratch + " is not there";
      return nullptr;
    }
    scratch = Absolute(scratch);
  }
  std::unique_ptr<Session> session(new Session(folder, scratch, own, options));
  session->fiber_.Resume();
  // A start that stops at an error report, or ends, plays no game.
  if (session->Ended() || !session->engine_->play.Playing) {
    std::string text;
    std::string event;
    while (session->NextEvent(event)) text = Member(event, "text");
    error = "the game in " + folder + " cannot be played: " +
            (text.empty() ? std::string("the engine stopped at its start") : text);
    return nullptr;
  }
  return session;
}

Session::~Session() {
  // The engine is ended as at the end of its input, so that everything on its stack is undone.
  closing_ = true;
  while (!fiber_.Done()) fiber_.Resume();
  engine_.reset();
  if (own_scratch_) RemoveScratchFolder(scratch_);
}

void Session::Run() {
  try {
    exit_code_ = engine_->startup.Main();
  } catch (const ProgramEnd& end) {
    exit_code_ = end.exit_code;
  }
  pc_.Flush();
  front_end_.Ended(exit_code_);
}

LineRead Session::ReadLine(std::string& line) {
  while (input_.empty()) {
    if (closing_) return LineRead::End;
    if (interrupt_) {
      interrupt_ = false;
      throw WaitInterrupted{};
    }
    fiber_.Yield();
  }
  line = std::move(input_.front());
  input_.pop_front();
  return LineRead::Line;
}

void Session::WriteLine(std::string line) {
  output_.push_back(std::move(line));
}

bool Session::Send(std::string line) {
  if (fiber_.Done()) return false;
  input_.push_back(std::move(line));
  fiber_.Resume();
  return true;
}

bool Session::NextEvent(std::string& event) {
  if (output_.empty()) return false;
  event = std::move(output_.front());
  output_.pop_front();
  return true;
}

bool Session::SetState(const uint8_t* bytes, size_t length, std::string& error) {
  if (fiber_.Done()) {
    error = "the game has ended";
    return false;
  }
  if (!host_.PutState(bytes, length, error)) return false;
  interrupt_ = true;
  fiber_.Resume();
  return true;
}

}  // namespace vellumor
