// The C interface of libvellumor (library/include/vellumor.h) over Session.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "library/include/vellumor.h"
#include "library/session.h"

struct vellumor_engine {
  std::unique_ptr<vellumor::Session> session;
  std::string returned;  // the last text handed out
  std::string error;
};

namespace {

char* Copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Reads the options object of vellumor_open.
bool ReadOptions(const char* text, vellumor::SessionOptions& options, std::string& error) {
  if (text == nullptr || *text == 0) return true;
  const auto object = vellumor::ParseJsonObject(text, &error);
  if (!object) return false;
  for (const auto& [name, value] : *object) {
    const bool is_true = !value.is_string && value.text == "true";
    const bool is_bool = !value.is_string && (value.text == "true" || value.text == "false");
    if (name == "scratch" && value.is_string) {
      options.scratch = value.text;
    } else if (name == "screen" && is_bool) {
      options.json.screen = is_true;
    } else if (name == "tones" && is_bool) {
      options.json.tones = is_true;
    } else if (name == "pauses" && is_bool) {
      options.json.pauses = is_true;
    } else {
      error = "unknown option " + name + " (scratch, screen, tones and pauses are known)";
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

const char* vellumor_version(void) {
  return VELLUMOR_VERSION;
}

vellumor_engine* vellumor_open(const char* game, const char* options, char** error) {
  std::string why;
  try {
    vellumor::SessionOptions chosen;
    if (game == nullptr) {
      why = "no game was named";
    } else if (ReadOptions(options, chosen, why)) {
      auto session = vellumor::Session::Open(game, chosen, why);
      if (session) {
        auto* engine = new vellumor_engine;
        engine->session = std::move(session);
        return engine;
      }
    }
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  if (error != nullptr) *error = Copy(why);
  return nullptr;
}

void vellumor_close(vellumor_engine* engine) {
  delete engine;
}

void vellumor_free(char* text) {
  std::free(text);
}

int vellumor_send(vellumor_engine* engine, const char* request) {
  if (!engine->session->Send(request)) {
    engine->error = "the game has ended";
    return -1;
  }
  return 0;
}

int vellumor_send_line(vellumor_engine* engine, const char* line) {
  return vellumor_send(engine, ("{\"line\":" + vellumor::JsonString(line) + "}").c_str());
}

const char* vellumor_next_event(vellumor_engine* engine) {
  if (!engine->session->NextEvent(engine->returned)) return nullptr;
  return engine->returned.c_str();
}

int vellumor_ended(vellumor_engine* engine, int* exit_code) {
  if (!engine->session->Ended()) return 0;
  if (exit_code != nullptr) *exit_code = engine->session->ExitCode();
  return 1;
}

size_t vellumor_get_state(vellumor_engine* engine, unsigned char* buffer, size_t size) {
  if (engine->session->Ended()) return 0;
  const std::vector<uint8_t> state = engine->session->GetState();
  if (buffer != nullptr && size >= state.size()) std::memcpy(buffer, state.data(), state.size());
  return state.size();
}

int vellumor_set_state(vellumor_engine* engine, const unsigned char* state, size_t size) {
  if (state == nullptr) {
    engine->error = "no state was given";
    return -1;
  }
  return engine->session->SetState(state, size, engine->error) ? 0 : -1;
}

const char* vellumor_state_hash(vellumor_engine* engine) {
  engine->returned = engine->session->StateHash();
  return engine->returned.c_str();
}

const char* vellumor_valid_actions(vellumor_engine* engine, int changes) {
  engine->returned = engine->session->host().ActionsJson(changes != 0);
  return engine->returned.c_str();
}

const char* vellumor_variables(vellumor_engine* engine) {
  engine->returned = engine->session->host().VariablesJson();
  return engine->returned.c_str();
}

const char* vellumor_scratch(vellumor_engine* engine) {
  engine->returned = engine->session->Scratch();
  return engine->returned.c_str();
}

const char* vellumor_error(vellumor_engine* engine) {
  return engine->error.c_str();
}

}  // extern "C"
