// Any file content on disk as the saved-levels file, read through SavedLevels: the levels
// listed are those the store's salvage keeps; then a play, a score and a finished shift are
// recorded and every re-read must agree with what was listed plus those records, the file must
// be well formed again, and a damaged file's bytes must be kept under "levels.cfg.bad" (a
// healthy file is never set aside), with one line said about it. Last, the input's bytes are
// typed as a seed text: what is kept of them is short, whole characters, free of controls. Runs in a private directory on a memory file system where there is one.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "core/config_file.h"
#include "core/saved_levels.h"
#include "core/unicode.h"
#include "fuzz_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t CLOCK = 1'700'000'000;
fs::path g_dir;
std::size_t g_reports = 0;  // lines the store had for the player

void check(bool ok) {
  if (!ok) std::abort();
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// seed, best score, plays, last played, shifts played, best stars, best shift score
using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                       std::optional<std::int64_t>>;

std::vector<Row> rows(const std::vector<SavedLevels::Entry>& entries) {
  std::vector<Row> out;
  for (const auto& e : entries) {
    out.emplace_back(e.seed_value, e.best_score, e.plays, e.last_played_unix, e.shifts_played, e.best_stars,
                     e.best_shift_score);
  }
  return out;
}

// A key's integer, none when it is absent or not a number.
std::optional<std::int64_t> number(const ConfigFile& store, const std::string& section, const char* key) {
  if (!store.has_key(section, key)) return std::nullopt;
  const std::int64_t low = store.get_int(section, key, 0);
  if (low != store.get_int(section, key, 1)) return std::nullopt;
  return low;
}

// The levels a store lists, as SavedLevels lists them (file order, then newest first).
std::vector<Row> listed(const ConfigFile& store) {
  std::vector<Row> out;
  for (const std::string& section : store.sections()) {
    if (section.rfind("seed_", 0) != 0) continue;
    out.emplace_back(store.get_int(section, "seed", 0), store.get_int(section, "best_score", 0),
                     store.get_int(section, "plays", 0), store.get_int(section, "last_played", 0),
                     store.get_int(section, "shifts_played", 0), store.get_int(section, "best_stars", 0),
                     number(store, section, "best_shift_score"));
  }
  std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) { return std::get<3>(a) > std::get<3>(b); });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = FuzzDir::make("hobrane_fuzz_levels");
  ::unsetenv(SavedLevels::DATA_DIR_ENV);
  SavedLevels::set_data_dir(g_dir);
  SavedLevels::set_clock([] { return CLOCK; });
  SavedLevels::set_reporter([](std::string_view) { ++g_reports; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  FuzzDir::empty();
  const fs::path file = g_dir / SavedLevels::FILE_NAME;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // What the store keeps of the file, the model of every answer below.
  ConfigFile model;
  const bool damaged = model.salvage(bytes) != 0;
  check(rows(SavedLevels::load_all()) == listed(model));
  check(read_bytes(file) == bytes);  // listing never writes

  // A level of the file (or a new one) is played, then scored.
  const std::vector<std::string> sections = model.sections();
  std::int64_t seed = static_cast<std::int64_t>(size) - 3;
  for (const std::string& section : sections) {
    if (section.rfind("seed_", 0) == 0) seed = model.get_int(section, "seed", seed);
  }
  const std::string name = SavedLevels::section_name(seed);
  model.set_int(name, "seed", seed);
  const std::int64_t plays = model.get_int(name, "plays", 0);
  model.set_int(name, "plays", plays < std::numeric_limits<std::int64_t>::max() ? plays + 1 : plays);
  // The play's stamp, unless the level holds a later one (another instance's): the latest wins.
  if (!model.has_key(name, "last_played") ||
      model.get_int(name, "last_played", std::numeric_limits<std::int64_t>::min()) < CLOCK) {
    model.set_int(name, "last_played", CLOCK);
  }
  g_reports = 0;
  SavedLevels::record_play(seed);
  check(g_reports == (damaged ? 1U : 0U));  // a damaged file set aside is told, nothing else

  ConfigFile written;
  check(written.load(file) == ConfigFile::LoadResult::Loaded);
  check(written.to_text() == model.to_text());
  check(rows(SavedLevels::load_all()) == listed(model));
  const fs::path bad = g_dir / (std::string(SavedLevels::FILE_NAME) + SavedLevels::DAMAGED_SUFFIX);
  if (damaged) {
    check(read_bytes(bad) == bytes);
  } else {
    check(!fs::exists(bad, ec));
  }

  const std::int64_t score = static_cast<std::int64_t>(size % 7) * 10 - 30;
  if (!model.has_key(name, "best_score") || score > model.get_int(name, "best_score", 0)) {
    model.set_int(name, "best_score", score);
  }
  SavedLevels::record_score(seed, score);
  check(g_reports == (damaged ? 1U : 0U));
  check(written.load(file) == ConfigFile::LoadResult::Loaded);
  check(written.to_text() == model.to_text());
  check(rows(SavedLevels::load_all()) == listed(model));
  // Only the one damaged file was set aside, and no temporary file is left.
  std::size_t names = 0;
  for (const auto& entry : fs::directory_iterator(g_dir, ec)) {
    (void)entry;
    ++names;
  }
  check(names == (damaged ? 2U : 1U));

  // A finished shift: one more, the greatest stars, the first or a strictly greater score.
  const int stars = static_cast<int>(size % 4);
  const std::int64_t shift_score = score * 3 + 5;
  const std::int64_t shifts = model.get_int(name, "shifts_played", 0);
  model.set_int(name, "shifts_played", shifts < std::numeric_limits<std::int64_t>::max() ? shifts + 1 : shifts);
  const std::optional<std::int64_t> best_stars = number(model, name, "best_stars");
  if (!best_stars || stars > *best_stars) model.set_int(name, "best_stars", stars);
  const std::optional<std::int64_t> best_shift = number(model, name, "best_shift_score");
  if (!best_shift || shift_score > *best_shift) model.set_int(name, "best_shift_score", shift_score);
  SavedLevels::record_shift(seed, stars, shift_score);
  check(written.load(file) == ConfigFile::LoadResult::Loaded);
  check(written.to_text() == model.to_text());
  check(rows(SavedLevels::load_all()) == listed(model));

  // The input typed as the level's seed: a text it keeps is written as listed, and what is
  // listed is short, whole UTF-8 characters without controls, trimmed (also of a text the
  // file held before).
  const std::optional<std::string> before = written.get_value(name, "seed_text");
  SavedLevels::record_play(seed, bytes);
  check(written.load(file) == ConfigFile::LoadResult::Loaded);
  const std::optional<std::string> after = written.get_value(name, "seed_text");
  bool listed_as_written = after == before;
  for (const SavedLevels::Entry& entry : SavedLevels::load_all()) {
    if (entry.seed_value != seed) continue;
    const std::string& text = entry.seed_text;
    check(text.size() <= SavedLevels::SEED_TEXT_BYTES);
    // Decoded and encoded again it is the same bytes, which a bad byte would not be.
    std::string reencoded;
    for (const char32_t cp : unicode::decode_utf8(text)) {
      check(cp >= 0x20 && !(cp >= 0x7f && cp <= 0x9f) && cp != 0x2028 && cp != 0x2029);
      unicode::append_utf8(reencoded, cp);
    }
    check(reencoded == text);
    check(text.empty() || (text.front() != ' ' && text.back() != ' '));
    if (after && text == *after) listed_as_written = true;
  }
  check(listed_as_written);
  return 0;
}
