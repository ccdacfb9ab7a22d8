// The little Unicode the game needs without a locale or a data file: decoding UTF-8 text the
// player typed, and the simple (one-to-one) lower-case mapping used to fold seed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace unicode {

inline constexpr char32_t REPLACEMENT = U'\uFFFD';
inline constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

// Decodes UTF-8 into code points. Never fails: every byte that does not start a complete,
// well-formed sequence becomes one U+FFFD and decoding resumes at the next byte. So a stray
// continuation byte, a truncated sequence, an overlong form (C0 AF), an encoded surrogate
// (ED A0 80) or a value above U+10FFFF (F4 90 80 80) gives one U+FFFD per byte, unlike the
// "maximal subpart" practice, which would fold some of those bytes into one U+FFFD.
std::u32string decode_utf8(std::string_view text);
// The code point at byte pos, by the same rules, moving pos past it (past one byte for a
// U+FFFD of a bad byte): for walks that need byte offsets. pos must lie before the end.
char32_t decode_next(std::string_view text, std::size_t& pos);
// Appends the UTF-8 bytes of a code point; a surrogate or a value above U+10FFFF goes in as
// U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// The simple lower-case mapping of UnicodeData.txt (field 13): one code point to one code
// point, identity where none is given. U+0130 'İ' maps to U+0069 'i'; 'ß' and other
// characters whose lower case only differs in the full (multi-character) mapping stay as
// they are.
char32_t to_lower_simple(char32_t cp);

// One run of the generated lower-case table: the code points first, first + stride, ...,
// last each map to themselves plus delta; the code points in between are left alone.
struct LowerRun {
  char32_t first;
  char32_t last;
  std::int32_t delta;
  std::uint32_t stride;  // 1 or 2
};

// The generated table (src/core/unicode_lower_table.cpp), sorted by first, runs disjoint.
std::span<const LowerRun> lower_runs();

}  // namespace unicode
