// Any bytes from the terminal: the key decoder turns them into keys and refusals, in any split
// into reads, and never crashes, reads out of bounds or hangs; after a timeout nothing is held.
#include <cstdlib>
#include <string_view>

#include "platform/keys/key_decoder.h"

// Input: the first byte picks the code page and how the rest is cut into reads.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  if (size == 0) return 0;
  static constexpr uint16_t kCodePages[] = {437, 852, 867};
  KeyDecoder decoder(kCodePages[data[0] % 3]);
  const size_t read_size = 1 + data[0] / 3 % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  InputEvent event;
  for (size_t at = 0; at < bytes.size(); at += read_size) {
    decoder.Feed(bytes.substr(at, read_size));
    while (decoder.Next(event)) {
    }
    // A pause between reads of a long run: what is held is taken as it stands.
    if (data[0] & 0x80 && decoder.Pending()) decoder.Timeout();
  }
  decoder.Timeout();
  if (decoder.Pending()) std::abort();
  while (decoder.Next(event)) {
  }
  return 0;
}
