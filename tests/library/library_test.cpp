// libvellumor through its C header, as another program links it: engines side by side in one
// process, the state taken and put back, the valid actions, and what it refuses.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/include/vellumor.h"
#include "tests/support/fake_pc.h"
#include "tests/support/seal.h"

namespace {

using vellumor::testing::TempDir;

// Five places in a ring, a lamp in the first; the third is dark without it, and a pit lies
// behind it.
std::string RingGame() {
  // The catch-all under LASTDO answers with the same words as WAIT in R2. The valid-actions test
  // depends on that match: WAIT drops out of the list of changing actions because its answer is no
  // different.
  std::string text =
      "TEXTFILE00000000\r\n[INFO]\r\nSTARTPOSITION=R0\r\nEXIT=(bye)\r\n"
      "[VARIABLES]\r\nLAMP=0\r\n[LASTDO]\r\n.: M (Nothing happens.)\r\n";
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    // South is written as (i + 4) % 5 rather than i - 1, so that R0 leads to R4 and no negative
    // number arises; north from R4 wraps to R0 the same way.
    text += "[R" + n + "]\r\n{ M (Ring place " + n + ".) }\r\nN,NORTH: G R" +
            std::to_string((i + 1) % 5) + "\r\nS,SOUTH: G R" + std::to_string((i + 4) % 5) + "\r\n";
    if (i == 0) text += "TAKE LAMP: I (LAMP) M (You have it.) E { L LAMP = 1 M (Taken.) }\r\n";
    // DOWN leads to the pit only once LAMP is 1, so the same command in the same place gives two
    // different results depending on the state.
    if (i == 2) text += "WAIT: M (Nothing happens.)\r\nDOWN: I (LAMP) G Pit E M (Too dark.)\r\n";
  }
  text += "[Pit]\r\n{ M (You fall into the pit.) D }\r\n";
  return text;
}

constexpr uint8_t kKey[4] = {0x21, 0x43, 0x65, 0x87};

// Each test declares its Ring before the engines that play it, so the engines are closed before
// the folder object is destroyed.
struct Ring {
  TempDir dir;
  Ring() {
    dir.Write("SETUP.INI", "SETUPINI\r\nFILE=RING.TXT\r\n");
    dir.Write("RING.TXT", vellumor::testing::SealGameText(RingGame(), kKey));
  }
};

// An engine that plays to its command waits: every object is kept.
class Engine {
 public:
  // Opens the game and discards the objects of the start, so that the first Type returns only what
  // its own command brought. The error text belongs to the caller and is released here.
  explicit Engine(const std::string& game) {
    char* error = nullptr;
    engine_ =
        vellumor_open(game.c_str(), "{\"screen\":false,\"tones\":false,\"pauses\":false}", &error);
    EXPECT_NE(engine_, nullptr) << (error != nullptr ? error : "");
    vellumor_free(error);
    Take();
  }
  ~Engine() { vellumor_close(engine_); }
  // The destructor closes the handle, so a copy would close the same engine a second time.
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The objects the command brought.
  std::string Type(const std::string& command) {
    EXPECT_EQ(vellumor_send_line(engine_, command.c_str()), 0) << command;
    return Take();
  }
  // Drains the waiting objects until the library returns null, one object to a line. An empty
  // string means that nothing was waiting, which the refusal test relies on.
  std::string Take() {
    std::string objects;
    while (const char* event = vellumor_next_event(engine_)) objects += std::string(event) + "\n";
    return objects;
  }
  std::vector<unsigned char> State() {
    // The first call, with no buffer, only asks for the size; the second fills a buffer of exactly
    // that size and must report the same number.
    std::vector<unsigned char> state(vellumor_get_state(engine_, nullptr, 0));
    EXPECT_EQ(vellumor_get_state(engine_, state.data(), state.size()), state.size());
    return state;
  }
  vellumor_engine* get() { return engine_; }

 private:
  vellumor_engine* engine_ = nullptr;
};

// Must stay as long as kRingCommands (eight each): the side-by-side test walks both lists with one
// index.
const std::vector<std::string> kDemoCommands = {
    "w", "take lantern", "light the lamp", "n", "take sausage", "s", "e", "n"};
// Goes R0, R1, R2, waits there, returns to R0 for the lamp and ends in R2 again; hence the checks
// for R2 at indexes 2 and 7.
const std::vector<std::string> kRingCommands = {"n", "n", "wait", "s", "s", "take lamp", "n", "n"};

TEST(Library, TwoEnginesPlayingDifferentGamesAtOnceDoNotDisturbEachOther) {
  Ring ring;
  std::vector<std::string> demo_alone, ring_alone, demo_together, ring_together;
  {
    Engine demo(VELLUMOR_DEMO_DIR);
    for (const auto& command : kDemoCommands) demo_alone.push_back(demo.Type(command));
  }
  {
    Engine game(ring.dir.path());
    for (const auto& command : kRingCommands) ring_alone.push_back(game.Type(command));
  }
  Engine demo(VELLUMOR_DEMO_DIR);
  Engine game(ring.dir.path());
  // The commands alternate between the two engines, so state shared by them would show up as a
  // difference from the runs made alone.
  for (size_t i = 0; i < kDemoCommands.size(); ++i) {
    demo_together.push_back(demo.Type(kDemoCommands[i]));
    ring_together.push_back(game.Type(kRingCommands[i]));
  }
  EXPECT_EQ(demo_together, demo_alone);
  EXPECT_EQ(ring_together, ring_alone);
  // Equal logs could also be equally wrong, so a few known answers are checked as well.
  EXPECT_NE(demo_alone[1].find("You take the lantern"), std::string::npos);
  EXPECT_NE(ring_alone[2].find("\"place\":\"R2\""), std::string::npos);
  EXPECT_NE(ring_alone[7].find("\"place\":\"R2\""), std::string::npos);
}

TEST(Library, EnginesOnThreadsOfTheirOwnPlayAsEachAlone) {
  Ring ring;
  // The engine lives inside the lambda, so in the threaded runs it is opened, played and closed on
  // one and the same thread.
  auto play = [](const std::string& game, const std::vector<std::string>& commands) {
    std::vector<std::string> seen;
    Engine engine(game);
    for (int round = 0; round < 20; ++round) {
      for (const auto& command : commands) seen.push_back(engine.Type(command));
      // Sends the game back to its start for the next round; the objects this brings are drained
      // but not recorded.
      engine.Type("restart");
    }
    return seen;
  };
  const auto demo_alone = play(VELLUMOR_DEMO_DIR, kDemoCommands);
  const auto ring_alone = play(ring.dir.path(), kRingCommands);
  std::vector<std::string> demo_threaded, ring_threaded;
  // Each thread fills a vector of its own, and the vectors are read only after both joins, so no
  // lock is needed.
  std::thread demo([&] { demo_threaded = play(VELLUMOR_DEMO_DIR, kDemoCommands); });
  std::thread game([&] { ring_threaded = play(ring.dir.path(), kRingCommands); });
  demo.join();
  game.join();
  EXPECT_EQ(demo_threaded, demo_alone);
  EXPECT_EQ(ring_threaded, ring_alone);
}

TEST(Library, AStatePutBackPlaysOnAsTheOriginal) {
  Ring ring;
  Engine game(ring.dir.path());
  game.Type("take lamp");
  game.Type("n");
  // Taken in R1 with the lamp in hand: the next "n" reaches R2, and "down" then leads into the
  // pit, so both the place and the variable must come back for the replay to match.
  const std::vector<unsigned char> state = game.State();
  const std::string hash = vellumor_state_hash(game.get());
  const std::string first = game.Type("n");
  const std::string second = game.Type("down");
  EXPECT_NE(second.find("You fall into the pit."), std::string::npos);
  EXPECT_NE(second.find("\"events\":[\"died\",\"restarted\"]"), std::string::npos);
  ASSERT_EQ(vellumor_set_state(game.get(), state.data(), state.size()), 0);
  // Putting a state back brings objects that show the place again. They are drained here, or they
  // would be mixed into the answer to the next command.
  EXPECT_NE(game.Take().find("Ring place 1."), std::string::npos);
  EXPECT_EQ(vellumor_state_hash(game.get()), hash);
  EXPECT_EQ(game.Type("n"), first);
  EXPECT_EQ(game.Type("down"), second);
}

TEST(Library, RefusesAStateOfAnotherGameOrCutShortAndChangesNothing) {
  Ring ring;
  Engine demo(VELLUMOR_DEMO_DIR);
  Engine game(ring.dir.path());
  game.Type("n");
  const std::string hash = vellumor_state_hash(game.get());
  const std::vector<unsigned char> state = game.State();
  const std::vector<unsigned char> other = demo.State();
  // One byte short is the smallest cut, so a loss at the very end must be noticed too.
  const std::vector<unsigned char> cut(state.begin(), state.end() - 1);
  for (const auto* bad : {&other, &cut}) {
    EXPECT_EQ(vellumor_set_state(game.get(), bad->data(), bad->size()), -1);
    EXPECT_NE(std::string(vellumor_error(game.get())).find("no state of this game"),
              std::string::npos);
    // A refusal brings no objects, and the unchanged hash shows that nothing of the bad state was
    // taken over.
    EXPECT_EQ(game.Take(), "");
    EXPECT_EQ(vellumor_state_hash(game.get()), hash);
  }
  EXPECT_NE(game.Type("n").find("Ring place 2."), std::string::npos);
}

TEST(Library, ValidActionsComeInTheOrderTheyAreTriedAndChangesLeavesOutTheCatchAllAnswers) {
  Ring ring;
  Engine game(ring.dir.path());
  game.Type("n");
  game.Type("n");
  const std::string all = vellumor_valid_actions(game.get(), 0);
  // In R2 the entry "N,NORTH" appears once, under its first name.
  EXPECT_NE(all.find("\"actions\":[\"N\",\"S\",\"WAIT\",\"DOWN\"]"), std::string::npos) << all;
  EXPECT_NE(all.find("\"builtins\":[\"DIR\",\"EXIT\",\"RESTART\",\"UNDO\"]"), std::string::npos)
      << all;
  EXPECT_NE(all.find("\"prefixes\":[\"SAVE \",\"LOAD \",\"DEL \"]"), std::string::npos) << all;
  // WAIT says what the catch-all says; DOWN says something else without the lamp.
  const std::string changing = vellumor_valid_actions(game.get(), 1);
  EXPECT_NE(changing.find("\"actions\":[\"N\",\"S\",\"DOWN\"]"), std::string::npos) << changing;
  // A second call must give the same answer, so trying the actions leaves no trace in the engine.
  EXPECT_EQ(vellumor_valid_actions(game.get(), 1), changing);
  // Asking changed nothing.
  EXPECT_NE(game.Type("n").find("Ring place 3."), std::string::npos);
}

TEST(Library, SavedGamesGoToTheScratchFolderAloneWhichCloseRemoves) {
  Ring ring;
  std::string scratch;
  {
    Engine game(ring.dir.path());
    game.Type("n");
    EXPECT_NE(game.Type("save here").find("\"wait\":\"command\""), std::string::npos);
    // Kept as a string of its own because the path is needed after the engine has closed.
    scratch = vellumor_scratch(game.get());
    EXPECT_NE(scratch, ring.dir.path());
    game.Type("s");
    // The place goes back to the saved R1 but the turn does not go back: "load here" is the fourth
    // command, after "n", "save here" and "s", and reports turn 4.
    EXPECT_NE(game.Type("load here").find("\"place\":\"R1\",\"turn\":4,\"events\":[\"loaded\"]"),
              std::string::npos);
    // Another engine of the same game has saved games of its own.
    Engine other(ring.dir.path());
    EXPECT_EQ(other.Type("load here").find("\"loaded\""), std::string::npos);
  }
  // Both engines are closed by now. A folder that no longer exists cannot be opened and so counts
  // as holding no saved game; the check after the loop makes sure that the scratch folder is
  // really gone.
  for (const std::string& folder : {ring.dir.path(), scratch}) {
    bool any_save = false;
    if (DIR* entries = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(entries)) {
        any_save = any_save || std::string(entry->d_name).find(".TSG") != std::string::npos;
      }
      closedir(entries);
    }
    EXPECT_FALSE(any_save) << folder;
  }
  EXPECT_EQ(opendir(scratch.c_str()), nullptr) << "the scratch folder is gone";
}

TEST(Library, NamesWhatCannotBeOpened) {
  TempDir empty;
  // Each round has one reason to fail: an empty folder with no options, then a real game with an
  // option that is refused.
  for (const char* options : {"", "{\"colour\":true}"}) {
    char* error = nullptr;
    const std::string game = options[0] == 0 ? empty.path() : std::string(VELLUMOR_DEMO_DIR);
    EXPECT_EQ(vellumor_open(game.c_str(), options, &error), nullptr);
    // Stops the test on null, since the next line builds a string from the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error), "");
    vellumor_free(error);
  }
}

}  // namespace
