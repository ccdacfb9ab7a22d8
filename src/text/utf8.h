// Walking UTF-8 text one code point at a time, keeping byte offsets (which the line breaker
// and the caret need). Reads malformed bytes exactly as unicode::decode_utf8 does.
#pragma once

#include <cstddef>
#include <string_view>

// Next code point of UTF-8 text from pos (advancing it). A byte that does not start a
// complete, well-formed sequence reads as one U+FFFD and pos moves past that byte only.
char32_t next_code_point(std::string_view text, std::size_t& pos);
