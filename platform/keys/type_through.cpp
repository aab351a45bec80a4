#include "platform/keys/type_through.h"

namespace vellumor {
namespace {

// A letter or digit: ASCII, or a byte of the code page's upper half (its accented letters).
bool IsLetterOrDigit(const Key& key) {
  const uint8_t c = key.character;
  return key.kind == Key::Kind::Pressed &&
         ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80);
}

}  // namespace

bool TypeThrough::Take(KeyWait wait, Key& key) {
  if (wait != KeyWait::Command || kept_.empty()) return false;
  key = kept_.front();
  kept_.pop_front();
  return true;
}

void TypeThrough::Answered(KeyWait wait, const Key& key) {
  if (wait == KeyWait::Pause && IsLetterOrDigit(key) && kept_.size() < kMostWaitingKeys) {
    kept_.push_back(key);
  }
}

}  // namespace vellumor
