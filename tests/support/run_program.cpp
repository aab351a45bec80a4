#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/teletype.h"

extern char** environ;

namespace vellumor::testing {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string BinDir() {
  return VELLUMOR_TEST_BIN_DIR;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& directory, const std::string& input,
                     const std::map<std::string, std::string>& env) {
  const std::string path =
      program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
  char scratch[] = "/tmp/vellumor-run-XXXXXX";
  if (mkdtemp(scratch) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string base = scratch;
  {
    std::ofstream in(base + "/in", std::ios::binary);
    in << input;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open((base + "/in").c_str(), O_RDONLY);
    const int out = open((base + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((base + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("VELLUMOR_CONSOLE", "plain", 1);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  result.out = ReadAll(base + "/out");
  result.err = ReadAll(base + "/err");
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::filesystem::remove_all(base);
  return result;
}

std::string GameFixture(const std::string& name) {
  const std::string path = std::string(VELLUMOR_SOURCE_DIR) + "/tests/e2e/games/" + name;
  const std::string text = ReadAll(path);
  if (text.empty()) throw std::runtime_error("no game fixture " + path);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

std::string ScreenAfter(const std::string& output, int columns, int rows) {
  Teletype screen(columns, rows);
  screen.Write(output);
  return screen.Text();
}

}  // namespace vellumor::testing
