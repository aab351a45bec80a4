#include "effects/texts.h"

namespace vellumor::effects {

// Rows 6, 14 and 15 are exactly 40 characters: they go on to the next row with no line feed.
const char TitleText[] =
    "\n"
    "        The Vellumor team presents\n"
    "\n\n\n"
    "         THE COMET OVER HVEZDOV\n"
    "========================================"
    "         a Vellumor demo\n"
    "\n\n\n"
    "Story and puzzles:  Vellumor team\n"
    "Engine and effects: Vellumor team\n"
    "Tested by:          Micka\n"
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
    "Well done! The comet shines over Hvezdov\n"
    "the beacon burns, the rockets fly.\n"
    "The whole town dances.\n"
    "\n"
    "Master Kriz bows to his apprentice.\n"
    "\n\n\n"
    "Sarka bakes a cake shaped like a star,\n"
    "Lubos pours drinks for one and all,\n"
    "and Micka sleeps on the warm oven.\n"
    "The comet will come back in seventy\n"
    "six years. Until then the night sky\n"
    "over the hill is yours to watch.\n"
    "Farewell.\n"
    "\n\n"
    "    Only Esc ends the festival...";

}  // namespace vellumor::effects
