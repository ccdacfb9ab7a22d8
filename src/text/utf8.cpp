#include "text/utf8.h"

#include "core/unicode.h"

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80U) {
    ++pos;
    return lead;
  }
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF;
  // C0, C1 and F5..FF never start a sequence.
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
  bool valid = length != 0 && text.size() - pos >= length && byte(pos + 1) >= second_min &&
               byte(pos + 1) <= second_max;
  for (std::size_t k = 1; valid && k < length; ++k) {
    valid = (byte(pos + k) & 0xC0U) == 0x80U;
    cp = (cp << 6U) | (byte(pos + k) & 0x3FU);
  }
  if (!valid) {
    ++pos;
    return unicode::REPLACEMENT;
  }
  pos += length;
  return cp;
}
