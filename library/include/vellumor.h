/* libvellumor: the Vellumor engine inside another program.
 *
 * An engine plays one game folder. It speaks the JSON protocol of docs/protocol.md (version 2):
 * requests go in as protocol lines (vellumor_send), and what the engine writes comes out as
 * protocol objects, one at a time (vellumor_next_event). The state, the valid actions and the
 * variables can also be had without JSON. Engines are independent: several may play in one
 * process, each on one thread at a time. An engine installs no signal handler, opens no
 * terminal, starts no program, and writes files (saved games) only into its scratch folder.
 *
 * Every call but vellumor_open and vellumor_version takes an engine that vellumor_open gave and
 * vellumor_close has not closed. Texts are UTF-8 and end with a zero byte; a text returned
 * stays valid until the next call on the same engine. */
#ifndef VELLUMOR_H
#define VELLUMOR_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VELLUMOR_API __attribute__((visibility("default")))
#else
#define VELLUMOR_API
#endif

typedef struct vellumor_engine vellumor_engine;

/* The library's version, "1.2.0". */
VELLUMOR_API const char* vellumor_version(void);

/* Opens the game in the folder `game` (or the folder of `game`, a SETUP.INI or game text file)
 * and runs it to its first wait. `options` is a JSON object or NULL:
 *   "scratch": "DIR"   where saved games are written (default: a new folder of the engine's own
 *                      in $TMPDIR or /tmp, removed by vellumor_close)
 *   "screen": false    leave the screen and the cursor out of the objects
 *   "tones": false     leave the tones out
 *   "pauses": false    answer every pause and "more" wait with Enter at once (their text comes
 *                      with the next object)
 * On failure NULL, and *error (when error is not NULL) points to a message that the caller frees
 * with vellumor_free. */
VELLUMOR_API vellumor_engine* vellumor_open(const char* game, const char* options, char** error);

/* Closes the engine and removes its own scratch folder. NULL is allowed. */
VELLUMOR_API void vellumor_close(vellumor_engine* engine);

/* Frees a text that vellumor_open gave. */
VELLUMOR_API void vellumor_free(char* text);

/* Sends one line of the protocol ({"line": ...}, {"keys": ...}, {"get": ...}, ...) and runs the
 * engine until it waits again. 0, or -1 once the engine has ended. */
VELLUMOR_API int vellumor_send(vellumor_engine* engine, const char* request);

/* Types `line` at the wait, as {"line": line} does. 0, or -1 once the engine has ended. */
VELLUMOR_API int vellumor_send_line(vellumor_engine* engine, const char* line);

/* The next object the engine wrote, or NULL when there is none left. */
VELLUMOR_API const char* vellumor_next_event(vellumor_engine* engine);

/* 1 once the game has ended (EXIT, the finale, an Abort), with its exit code in *exit_code. */
VELLUMOR_API int vellumor_ended(vellumor_engine* engine, int* exit_code);

/* The state of play as bytes (the game's state, the undo steps, the turn, and what the events'
 * text has said of each place, so that play put back says what it would have said): their
 * number; the bytes go into `buffer` when `size` is enough. */
VELLUMOR_API size_t vellumor_get_state(vellumor_engine* engine, unsigned char* buffer, size_t size);

/* Puts a state from vellumor_get_state back; the engine describes its place and waits for a
 * command. 0, or -1 with nothing changed when the bytes are no state of this game or the game
 * has not started or has ended (vellumor_error says which). */
VELLUMOR_API int vellumor_set_state(vellumor_engine* engine, const unsigned char* state,
                                    size_t size);

/* 16 hex digits, equal for equal places and variables on every machine. */
VELLUMOR_API const char* vellumor_state_hash(vellumor_engine* engine);

/* The valid actions as the protocol's "actions" object; with `changes`, only those that change
 * the state or print something other than the game's catch-all answer. */
VELLUMOR_API const char* vellumor_valid_actions(vellumor_engine* engine, int changes);

/* The variables as the protocol's "variables" object. */
VELLUMOR_API const char* vellumor_variables(vellumor_engine* engine);

/* The folder where this engine writes its saved games (the "scratch" option, or its own). */
VELLUMOR_API const char* vellumor_scratch(vellumor_engine* engine);

/* What went wrong in the last call that failed on this engine. */
VELLUMOR_API const char* vellumor_error(vellumor_engine* engine);

#ifdef __cplusplus
}
#endif

#endif /* VELLUMOR_H */
