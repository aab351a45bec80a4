// The engine: one object that owns the state of every subsystem and wires them together.
//
// The engine was designed as plain routines over one-instance state; that state is kept under
// its own names, but it lives in one object per subsystem, so a test builds a fresh engine on a
// fake platform. Subsystems reach each other through the engine (`e.reader.GetChar()`).
#pragma once

#include "engine/errors.h"
#include "engine/input/editor.h"
#include "engine/input/matcher.h"
#include "engine/integrity/integrity.h"
#include "engine/play_loop.h"
#include "engine/saves/saves.h"
#include "engine/script/interpreter.h"
#include "engine/script/places.h"
#include "engine/script/syntax_check.h"
#include "engine/script/texts.h"
#include "engine/script/variables.h"
#include "engine/services.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/state/autosave.h"
#include "engine/strings.h"
#include "engine/textfile/layout.h"
#include "engine/textfile/loader.h"
#include "engine/textfile/reader.h"
#include "platform/pc/pc.h"

namespace vellumor {

class Engine {
 public:
  // `policy` decides how error reports are shown and answered; the interactive prompt when null.
  explicit Engine(Pc& pc, ReportPolicy* policy = nullptr);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Pc& pc;
  Errors errors;
  Services services;
  Strings strings;
  Settings settings;
  Reader reader;
  Layout layout;
  Loader loader;
  Texts texts;
  Variables variables;
  Interpreter interpreter;
  Places places;
  SyntaxCheck syntax;
  Editor editor;
  Matcher matcher;
  Saves saves;
  Integrity integrity;
  Autosave autosave;
  PlayLoop play;
  Startup startup;
};

}  // namespace vellumor
