// How a program on the emulated PC ends on purpose: a throw that unwinds to main, so that the
// front end hands the terminal or window back on the way out. Front ends include this header
// rather than the Pc's.
#pragma once

namespace vellumor {

// Thrown by Pc::Terminate and by front ends (a break): ends the program by unwinding to main,
// which hands the exit code to the front end's clean-up. Nothing else in the programs calls exit.
// `signal_number` is set when a signal ended the child program that the engine waited for: the
// program ends by that signal once everything is put back.
struct ProgramEnd {
  int exit_code = 0;
  int signal_number = 0;
};

// Thrown by a front end from a key wait when its host has put another state into the engine (a
// program's "set state"): the play loop takes that state up and describes its place.
struct WaitInterrupted {};

}  // namespace vellumor
