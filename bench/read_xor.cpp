// The yardstick of the whole-run benchmarks: one pass that reads a game text file and deciphers
// it (XOR with the key of its first four bytes), as little as any reader of the file must do.
// Prints a checksum so that nothing is left out.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vellumor-read-xor FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  std::vector<uint8_t> chunk(64 * 1024);
  std::array<uint8_t, 4> key{};
  static constexpr uint8_t kKnown[4] = {'T', 'E', 'X', 'T'};
  uint64_t position = 0;
  uint64_t sum = 0;
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
    for (size_t i = 0; i < got; ++i) {
      if (position + i < 4) key[position + i] = chunk[i] ^ kKnown[position + i];
      sum += chunk[i] ^ key[(position + i) % 4];
    }
    position += got;
  }
  std::fclose(file);
  std::printf("%llu bytes, sum %llu\n", static_cast<unsigned long long>(position),
              static_cast<unsigned long long>(sum));
  return 0;
}
