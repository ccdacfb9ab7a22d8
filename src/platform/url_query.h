// UrlQuery: a page address's query string as the game's own arguments, so the web build reads
// its options with the same parser as the desktop's command line: "?seed=12345&auto" gives
// "seed=12345" and "auto". Keys and values are percent-decoded, and '+' is a space (as a
// form sends it), so the seed text "my road" reaches the game as it was typed and gives the
// same level on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace UrlQuery {

// Decodes %XX escapes (either case) and '+'; an escape that is not two hex digits stays as
// it is written.
std::string decode(std::string_view text);

// The arguments of a query string, with or without its leading '?', up to any '#': one per
// '&'-separated part, "key=value" or "key" for a part without '=', empty parts skipped. A
// later key wins in the option table, as on the command line.
std::vector<std::string> to_args(std::string_view query);

// The same arguments as the desktop's command line writes them: "--seed=12345", "--auto". An
// argument that starts with '-' already stays as it is, so "?-seed=5" reads (and is warned
// about) as "-seed=5" would be. Options::parse_args reads these into the same table as
// to_args gives, and Options::unknown_option_lines words its warnings as on the desktop.
std::vector<std::string> to_command_line(std::string_view query);

}  // namespace UrlQuery
