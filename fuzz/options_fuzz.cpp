// Any argument vector through the option parser, and every option value as the game reads
// it. The input is split into arguments at NUL bytes. The table must hold each argument's key
// with the value of its last occurrence and nothing else; every value the game goes on with
// must be finite and inside the range it can honour.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_config.h"
#include "game/options.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The key and value an argument stands for, as the options are written.
void split(std::string_view arg, std::string& key, std::string& value) {
  if (arg.substr(0, 2) == "--") arg.remove_prefix(2);
  const std::size_t eq = arg.find('=');
  key = std::string(arg.substr(0, eq));
  value = eq == std::string_view::npos ? std::string() : std::string(arg.substr(eq + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\0', start);
    const std::size_t stop = end == std::string_view::npos ? input.size() : end;
    args.emplace_back(input.substr(start, stop - start));
    start = stop + 1;
  }

  const Options::OptionTable table = Options::parse_args(args);
  // Each argument's key with the value of its last occurrence, and nothing else.
  std::map<std::string, std::string, std::less<>> expected;
  for (const std::string& arg : args) {
    std::string key, value;
    split(arg, key, value);
    expected.insert_or_assign(std::move(key), std::move(value));
  }
  check(table.size() <= args.size());
  check(std::equal(table.begin(), table.end(), expected.begin(), expected.end()));
  // The same arguments as a C argument vector (after the program's name) give the same table.
  std::vector<const char*> argv{"hobrane"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  // (C strings end at the first NUL, which is where the arguments were split anyway.)
  check(Options::parse_args(static_cast<int>(argv.size()), argv.data()) == table);

  const double simtest = Options::simtest_seconds(table);
  check(std::isfinite(simtest) && simtest >= 0.0 && !std::signbit(simtest));
  const double delay = Options::shot_delay(table);
  check(std::isfinite(delay) && delay >= 0.0);
  const double hour = Options::start_hour(table);
  check(std::isfinite(hour) && hour >= 0.0 && hour < 24.0);
  if (!Options::has(table, "hour")) check(hour == GameConfig::START_HOUR);
  if (const auto speed = Options::speed_override(table)) {
    check(*speed >= 0 && *speed <= Options::SPEED_OVERRIDE_MAX);
  } else {
    check(!Options::has(table, "speed"));
  }
  if (const auto line = Options::brief_line(table)) check(Options::has(table, "brief"));
  if (const auto cam = Options::camera_focus(table)) {
    check(std::isfinite(cam->x) && std::isfinite(cam->z) && std::isfinite(cam->distance));
    check(std::fabs(cam->x) <= Options::CAMERA_COORDINATE_LIMIT);
    check(std::fabs(cam->z) <= Options::CAMERA_COORDINATE_LIMIT);
  }
  if (const auto window = Options::window_size(table)) {
    for (const int side : {window->x, window->y}) {
      check(side >= Options::WINDOW_SIDE_MIN && side <= Options::WINDOW_SIDE_MAX);
    }
  }
  // The number readers on the raw text: finite, and a whole number saturates instead of
  // overflowing.
  check(std::isfinite(Options::read_decimal(input)));
  (void)Options::read_whole(input);
  // The lines about unknown options: one at most for each argument.
  constexpr std::string_view ALSO_READ[] = {"help", "-h"};
  check(Options::unknown_option_lines(args, ALSO_READ).size() <= args.size());
  (void)Options::traffic_flags(table);
  (void)Options::should_brief(table);
  return 0;
}
