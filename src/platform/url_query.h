// UrlQuery: a page address's query string as the game's own arguments, so the web build reads
// its options with the same parser as the desktop's command line: "?seed=12345&auto" gives
// "seed=12345" and "auto". Keys and values are percent-decoded, and '+' is a space (as a
// form sends it), so the seed text "my road" reaches the game as it was typed and gives the
// same level on every platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace UrlQuery {

// The longest replay text an address may carry. A shared shift is a few hundred characters;
// anything past this is no replay the game wrote, and is not handed on to be read.
inline constexpr std::size_t REPLAY_TEXT_MAX = 64U * 1024U;

// Decodes %XX escapes (either case) and '+'; an escape that is not two hex digits stays as
// it is written.
std::string decode(std::string_view text);

// The arguments of a query string, with or without its leading '?', up to any '#': one per
// '&'-separated part, "key=value" or "key" for a part without '=', empty parts skipped. A
// later key wins in the option table, as on the command line.
std::vector<std::string> to_args(std::string_view query);

// Whether text can be a shared replay as an address carries it: base64url without padding
// (letters, digits, '-' and '_'), not empty, at most REPLAY_TEXT_MAX characters.
bool is_replay_text(std::string_view text);

// The same arguments as the desktop's command line writes them: "--seed=12345", "--auto",
// "?daily" gives "--daily", "?shift=300" "--shift=300". An argument that starts with '-'
// already stays as it is, so "?-seed=5" reads (and is warned about) as "-seed=5" would be.
// Options::parse_args reads these into the same table as to_args gives, and
// Options::unknown_option_lines words its warnings as on the desktop; but for the replay and
// the files, which an address must not steer:
//   - "?replay=TEXT" (and "?replay-url=TEXT") is the shared replay, "--replay-url=TEXT", and
//     only when is_replay_text(TEXT);
//   - the options that name a file ("--replay=FILE", "--record=FILE") are never taken from
//     an address: a link must not make the game read or write a file of the player's (the
//     saved levels live beside them).
// Each argument left out so gets one line in refused (when given), worded as the game's
// other warnings ("hobrane: ignored ...").
std::vector<std::string> to_command_line(std::string_view query, std::vector<std::string>* refused = nullptr);

}  // namespace UrlQuery
