// The reader and the searches: every parser reads a byte at a time through the block cache, and a
// place search scans the file, so these are the engine's hot paths.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "tests/support/fake_pc.h"

namespace vellumor {
namespace {

std::string LargeGameText() {
  std::string text = "TEXTFILE00000000\r\n[INFO]\r\nNAME=(Bench)\r\n";
  for (int i = 0; text.size() < 400000; ++i) {
    text += "[PLACE" + std::to_string(i) + "]\r\nM (A room with\tsome  words in it.)\r\n";
    text += "LOOK,L: M (Nothing more.)\r\n";
  }
  return text + "[LAST]\r\n";
}

struct OpenGame {
  testing::TempDir dir;
  testing::FakePc fake;
  Engine e{fake.pc};

  OpenGame() {
    const std::string text = LargeGameText();
    const uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
    dir.Write("GAME.TXT", testing::Encipher(text, key));
    for (int i = 0; i < 4; ++i) e.reader.Key[i] = key[i];
    e.reader.TextFile = static_cast<int16_t>(fake.pc.OpenRead("GAME.TXT"));
    e.reader.TextLength = static_cast<uint32_t>(text.size());
    e.reader.ClearCache();
  }
};

void BM_GetCharWholeFile(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.reader.SetTextPos(0);
    uint64_t sum = 0;
    for (uint8_t c; (c = game.e.reader.GetChar()) != kEndOfText;) sum += c;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * game.e.reader.TextLength);
}
BENCHMARK(BM_GetCharWholeFile);

void BM_FindSectionAtTheEnd(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.reader.SetTextPos(0);
    benchmark::DoNotOptimize(game.e.layout.FindSection("[LAST]"));
  }
  state.SetBytesProcessed(state.iterations() * game.e.reader.TextLength);
}
BENCHMARK(BM_FindSectionAtTheEnd);

// Stepping back over a character after reading two: the parsers' other common move.
void BM_ReadAndStepBack(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.reader.SetTextPos(16);
    for (int i = 0; i < 100000; ++i) {
      game.e.reader.GetChar();
      game.e.reader.GetChar();
      game.e.reader.StepBack();
    }
  }
}
BENCHMARK(BM_ReadAndStepBack);

// The integrity code over the whole file: in bulk (as the engine computes it) and byte by byte
// through the reader (as it is defined).
void BM_IntegrityInBulk(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.integrity.ComputeCode();
    benchmark::DoNotOptimize(game.e.integrity.ComputedCode);
  }
  state.SetBytesProcessed(state.iterations() * game.e.reader.TextLength);
}
BENCHMARK(BM_IntegrityInBulk);

void BM_IntegrityByteByByte(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.integrity.ComputeCodeByteByByte();
    benchmark::DoNotOptimize(game.e.integrity.ComputedCode);
  }
  state.SetBytesProcessed(state.iterations() * game.e.reader.TextLength);
}
BENCHMARK(BM_IntegrityByteByByte);

// The one pass that builds the index of bracketed names (a new file each time).
void BM_IndexBuild(benchmark::State& state) {
  OpenGame game;
  for (auto _ : state) {
    game.e.reader.ClearCache();
    game.e.reader.SetTextPos(0);
    benchmark::DoNotOptimize(game.e.layout.FindSection("[LAST]"));
  }
  state.SetBytesProcessed(state.iterations() * game.e.reader.TextLength);
}
BENCHMARK(BM_IndexBuild);

// A place at the far end found through the index, and by the scan.
void BM_FindPlaceIndexed(benchmark::State& state) {
  OpenGame game;
  game.e.layout.Index.Enabled = state.range(0) != 0;
  for (auto _ : state) {
    game.e.reader.SetTextPos(0);
    benchmark::DoNotOptimize(game.e.layout.FindSection("[PLACE4000]"));
  }
}
BENCHMARK(BM_FindPlaceIndexed)->Arg(1)->Arg(0);

// Searches for places all over the file, from its middle, as go commands that miss the place
// cache make them.
void BM_FindPlacesAllOver(benchmark::State& state) {
  OpenGame game;
  int64_t gos = 0;
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) {
      game.e.strings.ClearStr();
      const std::string name = "[PLACE" + std::to_string((i * 2654435761u) % 4000) + "]";
      game.e.reader.SetTextPos(static_cast<int32_t>(game.e.reader.TextLength / 2));
      benchmark::DoNotOptimize(game.e.layout.FindSection(name));
      ++gos;
    }
  }
  state.SetItemsProcessed(gos);
}
BENCHMARK(BM_FindPlacesAllOver);

}  // namespace
}  // namespace vellumor
