// Any bytes as typed seed text: the seed is always a level seed, and the same text always
// gives the same seed (blank text, which draws a random one, aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/seed_util.h"
#include "core/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int64_t seed = SeedUtil::parse(text);
  if (seed < 0 || seed > SeedUtil::MAX_SEED) std::abort();
  bool blank = true;
  for (const char32_t c : unicode::decode_utf8(text)) blank = blank && c <= U' ';
  if (!blank && SeedUtil::parse(text) != seed) std::abort();
  return 0;
}
