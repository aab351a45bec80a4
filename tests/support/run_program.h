// End-to-end runs: a built program in a game directory, keys on standard input, the output read
// back as bytes and as the screen a player sees.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vellumor::testing {

struct RunResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int exit_code = -1;
};

// The folder that holds the built programs.
std::string BinDir();

// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadAll(const std::string& path);

// Runs `program` (a name in BinDir, or a path) with `args` in `directory`, standard input from
// `input`, and the environment of the test plus `env` (VELLUMOR_CONSOLE is always "plain").
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& input,
                     const std::map<std::string, std::string>& env = {});

// A plain game text kept in tests/e2e/games/, its lines ended by CR LF as in a game text file.
std::string GameFixture(const std::string& name);

// The text screen after `output` (rows joined by "\n", trailing blanks dropped), as the tests'
// own Teletype shows it, never the engine's model.
std::string ScreenAfter(const std::string& output, int columns = 80, int rows = 25);

}  // namespace vellumor::testing
