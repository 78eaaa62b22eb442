// Fuzzes the decoding of terminal input: the first byte sets how often the
// wait for more bytes runs out, the rest is what the terminal sent. The
// decoder gives no empty keys, holds nothing once the wait has run out, and
// is then back in step: a plain letter typed next arrives as that letter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/keydecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  mox::pc::KeyDecoder d;
  const size_t every = data[0] % 17;
  for (size_t i = 1; i < size; ++i) {
    d.feed(data[i]);
    if (every != 0 && i % every == 0) d.time_passed();
    while (d.has_key()) {
      mox::pc::BiosKey k = d.next_key();
      if (k.ch == 0 && k.scan == 0) std::abort();
    }
  }
  d.time_passed();
  if (d.holding()) std::abort();
  while (d.has_key()) d.next_key();
  d.feed('Z');
  if (!d.has_key() || d.next_key().ch != 'Z' || d.has_key()) std::abort();
  return 0;
}
