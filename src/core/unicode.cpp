#include "core/unicode.h"

#include <algorithm>

namespace unicode {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

}  // namespace

char32_t decode_next(std::string_view text, std::size_t& pos) {
  const std::size_t size = text.size();
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80U) {
    ++pos;
    return lead;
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
  bool valid = length != 0 && size - pos >= length;
  if (valid) {
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    valid = second >= second_min && second <= second_max;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[pos + k]);
      valid = is_continuation(byte);
      cp = (cp << 6U) | (byte & 0x3FU);
    }
  }
  if (!valid) {
    // One U+FFFD for this byte only; the bytes after it are decoded afresh, so a
    // continuation byte left over from a broken sequence gets its own U+FFFD.
    ++pos;
    return REPLACEMENT;
  }
  pos += length;
  return cp;
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(decode_next(text, i));
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > MAX_CODE_POINT || (cp >= 0xD800U && cp <= 0xDFFFU)) cp = REPLACEMENT;
  if (cp < 0x80U) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800U) {
    out += static_cast<char>(0xC0U | (cp >> 6U));
    out += static_cast<char>(0x80U | (cp & 0x3FU));
  } else if (cp < 0x10000U) {
    out += static_cast<char>(0xE0U | (cp >> 12U));
    out += static_cast<char>(0x80U | ((cp >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (cp & 0x3FU));
  } else {
    out += static_cast<char>(0xF0U | (cp >> 18U));
    out += static_cast<char>(0x80U | ((cp >> 12U) & 0x3FU));
    out += static_cast<char>(0x80U | ((cp >> 6U) & 0x3FU));
    out += static_cast<char>(0x80U | (cp & 0x3FU));
  }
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
