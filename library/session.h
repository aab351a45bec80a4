// The engine as a value a program holds: a game folder played on an emulated PC of its own, its
// engine running on a fiber until it waits for a key, its JSON protocol objects in a queue. The
// library's C interface (vellumor.h) and the tests use it; EngineHost answers version 2's
// requests for every engine that speaks the protocol (also `vellumor --json`).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/agent/agent.h"
#include "engine/engine.h"
#include "library/fiber.h"
#include "platform/json/json_front_end.h"

namespace vellumor {

class Session;

// The facts of play and the answers to requests, for one engine. `game_folder` is where the
// game is, for the second engine that "changes" runs the actions on.
class EngineHost : public ProtocolHost {
 public:
  EngineHost(Engine& engine, std::string game_folder);
  ~EngineHost() override;

  Facts TakeFacts() override;
  std::string Answer(const std::map<std::string, JsonValue>& request, std::string& error,
                     bool& interrupt) override;

  Agent& agent() { return agent_; }
  // The "actions" object; with `changes`, the actions tried on a copy of the game.
  std::string ActionsJson(bool changes);
  std::string VariablesJson();
  // The state of play, with what the front end's text has said.
  std::vector<uint8_t> State();
  // Hands a state to the play loop; false, with `error` set, when it is refused.
  bool PutState(const uint8_t* bytes, size_t length, std::string& error);

 private:
  // The actions of `found` whose command changes the game or says something else than the
  // catch-all answer, tried on the probe engine from the state now.
  std::vector<std::string> Changing(const Agent::Actions& found);

  Engine& e;
  std::string game_folder_;
  Agent agent_;
  std::unique_ptr<Session> probe_;
};

struct SessionOptions {
  std::string scratch;  // where saved games go; empty: a folder of the session's own
  JsonOptions json;
  bool probes = true;  // may run a second engine for "changes" (not in that engine itself)
};

class Session : private LineChannel {
 public:
  // Opens the game of `game` (a folder, its SETUP.INI or its game text) and runs the engine to
  // its first wait; nothing, and `error` set, when no game can be played there.
  static std::unique_ptr<Session> Open(const std::string& game, const SessionOptions& options,
                                       std::string& error);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A line of the protocol: the engine runs until it waits again. False once it has ended.
  bool Send(std::string line);
  // The next object the engine wrote; false when none is left.
  bool NextEvent(std::string& event);
  // The objects written since the last call, dropped.
  void DropEvents() { output_.clear(); }
  bool Ended() const { return fiber_.Done(); }
  int ExitCode() const { return exit_code_; }

  std::vector<uint8_t> GetState() { return host_.State(); }
  // Puts the state back and runs the engine to its next wait; false, with `error`, when refused.
  bool SetState(const uint8_t* bytes, size_t length, std::string& error);
  std::string StateHash() { return host_.agent().StateHash(); }
  EngineHost& host() { return host_; }
  const std::string& Scratch() const { return scratch_; }
  Engine& engine() { return *engine_; }

 private:
  Session(std::string folder, std::string scratch, bool own_scratch, const SessionOptions& options);
  LineRead ReadLine(std::string& line) override;
  void WriteLine(std::string line) override;
  void Run();

  std::string folder_;
  std::string scratch_;
  bool own_scratch_;
  std::deque<std::string> input_;
  std::deque<std::string> output_;
  bool interrupt_ = false;
  bool closing_ = false;
  int exit_code_ = -1;
  JsonFrontEnd front_end_;
  Pc pc_;
  std::unique_ptr<Engine> engine_;
  EngineHost host_;
  Fiber fiber_;
};

}  // namespace vellumor
