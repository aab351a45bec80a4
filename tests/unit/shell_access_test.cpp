// Whom the DOS command gives a shell: the host's choice by where the engine's input comes from,
// and the emulated PC starting the command interpreter only as that choice allows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/launch/host.h"
#include "platform/pc/pc.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

using testing::FakeFrontEnd;
using testing::TempDir;

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) kept_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (kept_) {
      setenv(name_, kept_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> kept_;
};

TEST(ShellAccess, TheHostAllowsAShellOnlyToAPersonAtATerminal) {
  struct Case {
    const char* console;
    bool input_is_terminal;
    ShellAccess access;
  };
  const Case cases[] = {
      {"json", false, ShellAccess::Refused},    {"json", true, ShellAccess::Refused},
      {"lines", false, ShellAccess::WhenNamed}, {"lines", true, ShellAccess::Allowed},
      {"plain", false, ShellAccess::WhenNamed}, {"", false, ShellAccess::WhenNamed},
      {"", true, ShellAccess::Allowed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellAccessFor(c.console, c.input_is_terminal), c.access)
        << c.console << " " << c.input_is_terminal;
  }
}

TEST(ShellAccess, ThePcStartsTheCommandInterpreterAsTheAccessAllows) {
  TempDir dir;
  for (const char* name : {"comspec", "shell"}) {
    dir.Write(std::string(name) + ".sh", std::string("#!/bin/sh\necho ") + name + " >> ran\n");
    chmod((dir.path() + "/" + name + ".sh").c_str(), 0755);
  }
  struct Case {
    std::optional<ShellAccess> access;  // nothing: as a Pc that no host has told
    bool comspec;                       // COMSPEC names comspec.sh; else it is empty
    const char* ran;                    // what the shells wrote, "" for none
  };
  const Case cases[] = {
      {ShellAccess::Allowed, false, "shell\n"},
      {ShellAccess::Allowed, true, "comspec\n"},
      {ShellAccess::WhenNamed, false, ""},
      {ShellAccess::WhenNamed, true, "comspec\n"},
      {ShellAccess::Refused, false, ""},
      {ShellAccess::Refused, true, ""},
      {std::nullopt, false, ""},
      {std::nullopt, true, "comspec\n"},
  };
  const ScopedEnvironment shell("SHELL", dir.path() + "/shell.sh");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.access ? static_cast<int>(*c.access) : -1) +
                 (c.comspec ? " with COMSPEC" : " without COMSPEC"));
    std::remove((dir.path() + "/ran").c_str());
    const ScopedEnvironment comspec("COMSPEC", c.comspec ? dir.path() + "/comspec.sh" : "");
    FakeFrontEnd front_end;
    Pc pc(front_end);
    if (c.access) pc.SetShellAccess(*c.access);
    EXPECT_EQ(pc.ExecCommandInterpreter(), *c.ran != '\0');
    EXPECT_EQ(dir.Read("ran"), c.ran);
  }
}

}  // namespace
}  // namespace vellumor
