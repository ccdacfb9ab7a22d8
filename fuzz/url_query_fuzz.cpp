// Any page address's query string through the web build's reading of it: UrlQuery's split and
// decoding, the option table the game then reads, and the warnings about options it does not
// read. The input is the query text itself.
//   - no argument is empty, and each one written back fully escaped reads back the same;
//   - the command-line form keeps the arguments in order, or leaves one out with a warning,
//     and reads into the same table as the plain arguments but for the replay and the
//     options that name a file: no file option at all, a replay only as its text;
//   - at most one warning per argument, each naming the game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/options.h"
#include "platform/url_query.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Every byte as %XX: nothing in it is a separator any more ('&', '=', '#', '+').
std::string escape_all(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += HEX[byte >> 4U];
    out += HEX[byte & 15U];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> args = UrlQuery::to_args(query);

  std::string again = "?";
  for (const std::string& arg : args) {
    check(!arg.empty());
    again += escape_all(arg) + "&";
  }
  // An escaped '=' is text, so each argument comes back whole, as one part without '='.
  check(UrlQuery::to_args(again) == args);

  // The command-line form: each argument in order, as written or with "--" before it (the
  // page's "replay" as "replay-url"), or left out with one warning; never an option that
  // names a file, and a replay only as its text.
  std::vector<std::string> refused;
  const std::vector<std::string> command_line = UrlQuery::to_command_line(query, &refused);
  check(command_line.size() + refused.size() == args.size());
  std::size_t next = 0;
  for (const std::string& arg : args) {
    if (next == command_line.size()) break;
    const std::string& written = command_line[next];
    const bool renamed = (arg == "replay" || arg.starts_with("replay=")) && written == "--replay-url" + arg.substr(6);
    if (written == arg || written == "--" + arg || renamed) ++next;
  }
  check(next == command_line.size());
  for (const std::string& arg : command_line) check(arg.starts_with('-'));
  for (const std::string& line : refused) check(line.starts_with("hobrane: ignored "));
  const Options::OptionTable table = Options::parse_args(command_line);
  const Options::OptionTable plain = Options::parse_args(args);
  check(!Options::has(table, "replay") && !Options::has(table, "record"));
  for (const auto& [key, value] : table) {
    if (key == "replay-url") {
      check(UrlQuery::is_replay_text(value));
    } else {
      // Every other option reads as the plain arguments give it (a later key wins in both).
      const auto it = plain.find(key);
      check(it != plain.end() && it->second == value);
    }
  }

  constexpr std::string_view ALSO_READ[] = {"help", "stats", "webgl-extensions"};
  const std::vector<std::string> lines = Options::unknown_option_lines(command_line, ALSO_READ);
  check(lines.size() <= args.size());
  for (const std::string& line : lines) {
    check(line.starts_with("hobrane: "));
  }
  // The values the game goes on with, read from whatever the address held.
  (void)Options::simtest_seconds(table);
  (void)Options::window_size(table);
  (void)Options::camera_focus(table);
  return 0;
}
