#include "core/unicode.h"

#include <algorithm>

namespace unicode {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80U) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Length of the sequence and the range allowed for its second byte, which is where
    // overlong forms (E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values above
    // U+10FFFF (F4 90..BF) are ruled out. C0, C1 and F5..FF never start a sequence.
    std::size_t length = 0;
    unsigned char second_min = 0x80U;
    unsigned char second_max = 0xBFU;
    char32_t cp = 0;
    if (lead >= 0xC2U && lead <= 0xDFU) {
      length = 2;
      cp = lead & 0x1FU;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      length = 3;
      cp = lead & 0x0FU;
      if (lead == 0xE0U) second_min = 0xA0U;
      if (lead == 0xEDU) second_max = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      length = 4;
      cp = lead & 0x07U;
      if (lead == 0xF0U) second_min = 0x90U;
      if (lead == 0xF4U) second_max = 0x8FU;
    }
    bool valid = length != 0 && size - i >= length;
    if (valid) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      valid = second >= second_min && second <= second_max;
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        valid = is_continuation(byte);
        cp = (cp << 6U) | (byte & 0x3FU);
      }
    }
    if (valid) {
      out.push_back(cp);
      i += length;
    } else {
      // One U+FFFD for this byte only; the bytes after it are decoded afresh, so a
      // continuation byte left over from a broken sequence gets its own U+FFFD.
      out.push_back(REPLACEMENT);
      ++i;
    }
  }
  return out;
}

char32_t to_lower_simple(char32_t cp) {
  if (cp < 0x80U) {
    return (cp >= U'A' && cp <= U'Z') ? cp + 32U : cp;
  }
  const std::span<const LowerRun> runs = lower_runs();
  // The last run starting at or before cp is the only one that can hold it.
  const auto after = std::upper_bound(runs.begin(), runs.end(), cp,
                                      [](char32_t c, const LowerRun& run) { return c < run.first; });
  if (after == runs.begin()) {
    return cp;
  }
  const LowerRun& run = *(after - 1);
  if (cp > run.last || (cp - run.first) % run.stride != 0) {
    return cp;
  }
  return static_cast<char32_t>(static_cast<std::int64_t>(cp) + run.delta);
}

}  // namespace unicode
