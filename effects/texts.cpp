#include "effects/texts.h"

namespace vellumor::effects {

// Rows 6, 14 and 15 are exactly 40 characters: they go on to the next row with no line feed.
const char TitleText[] =
    "\n"
    "        Inkwell Works humbly presents\n"
    "\n\n\n"
    "         V E L L U M O R\n"
    "========================================"
    "         The Scribe's Last Page\n"
    "\n\n\n"
    "Story and puzzles:  Ada Quill\n"
    "Engine and effects: Tom Ferrule\n"
    "Tested by:          Nell Owl\n"
    "Version 1.0 ................ 21 May 1994"
    "Version 1.1 ............. 3 October 1994"
    "Version 1.2 ........... 2 February 1995\n"
    "This game is free. You may copy it,\n"
    "give it away or change it as you like,\n"
    "as long as this notice stays with it\n"
    "and each changed copy says plainly\n"
    "that it was changed and by whom.\n"
    "\n\n"
    "                           Hit any key.";

// Row 6 is exactly 40 characters and still followed by a line feed, which leaves row 7 empty.
const char FinaleText[] =
    "\n\n\n"
    "        === Congratulations ===\n"
    "\n\n"
    "Well done! You have turned the last page\n"
    "The ink is dry, the seal holds and the\n"
    "vellum keeps your tale for good.\n"
    "\n"
    "The old master bows to the new.\n"
    "\n\n\n"
    "Each riddle of the library is solved,\n"
    "every locked page is open, and the\n"
    "candles burn low at last. Rest now:\n"
    "the story is yours to keep and it\n"
    "waits on its shelf for as long as\n"
    "anyone cares to read it anew.\n"
    "Farewell.\n"
    "\n\n"
    "    Only Esc closes the book...";

}  // namespace vellumor::effects
