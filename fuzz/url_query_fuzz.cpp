// Any page address's query string through the web build's reading of it: UrlQuery's split and
// decoding, the option table the game then reads, and the warnings about options it does not
// read. The input is the query text itself.
//   - no argument is empty, and each one written back fully escaped reads back the same;
//   - the command-line form reads into the same table as the plain arguments;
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

  const std::vector<std::string> command_line = UrlQuery::to_command_line(query);
  check(command_line.size() == args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    check(command_line[i] == args[i] || command_line[i] == "--" + args[i]);
    check(command_line[i].starts_with('-'));
  }
  const Options::OptionTable table = Options::parse_args(command_line);
  check(table == Options::parse_args(args));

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
