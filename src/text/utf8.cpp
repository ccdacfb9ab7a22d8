/*
 * Hands the decoding to unicode::decode_next, which also moves pos on.
 */
#include "text/utf8.h"

#include "core/unicode.h"

char32_t next_code_point(std::string_view text, std::size_t& pos) { return unicode::decode_next(text, pos); }
