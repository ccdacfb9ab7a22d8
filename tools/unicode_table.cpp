// hobrane-unicode-table: writes src/core/unicode_lower_table.cpp, the game's built-in copy of
// the Unicode simple lower-case mapping, from UnicodeData.txt (Debian package unicode-data).
//
//   hobrane-unicode-table /usr/share/unicode/UnicodeData.txt src/core/unicode_lower_table.cpp
//
// Standalone on purpose (no project code), so a broken core library cannot stop the table from
// being regenerated. The output depends only on the input's contents and the path given for it,
// byte for byte, which is what the unicode_table_is_current test relies on.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Mapping {
  std::uint32_t from;
  std::uint32_t to;
};

struct Run {
  std::uint32_t first;
  std::uint32_t last;
  std::int64_t delta;
  std::uint32_t stride;
};

constexpr std::uint32_t MAX_CODE_POINT = 0x10FFFF;

// Parses 4 to 6 hex digits as a code point; false if the field is anything else.
bool parse_code_point(const std::string& field, std::uint32_t& out) {
  if (field.size() < 4 || field.size() > 6) {
    return false;
  }
  std::uint32_t value = 0;
  for (const char c : field) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  if (value > MAX_CODE_POINT) {
    return false;
  }
  out = value;
  return true;
}

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const auto end = line.find(';', start);
    if (end == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
}

// Reads every code point that has a simple lower-case mapping (field 13), in file order.
bool read_mappings(const char* path, std::vector<Mapping>& mappings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "hobrane-unicode-table: cannot open " << path << "\n";
    return false;
  }
  std::string line;
  long line_number = 0;
  bool have_previous = false;
  std::uint32_t previous = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> fields = split_fields(line);
    std::uint32_t code = 0;
    if (fields.size() != 15 || !parse_code_point(fields[0], code)) {
      std::cerr << path << ":" << line_number << ": not a UnicodeData.txt record\n";
      return false;
    }
    if (have_previous && code <= previous) {
      std::cerr << path << ":" << line_number << ": code points out of order\n";
      return false;
    }
    have_previous = true;
    previous = code;
    if (fields[13].empty()) {
      continue;
    }
    std::uint32_t lower = 0;
    if (!parse_code_point(fields[13], lower)) {
      std::cerr << path << ":" << line_number << ": bad simple lower-case mapping '"
                << fields[13] << "'\n";
      return false;
    }
    if (lower != code) {
      mappings.push_back({code, lower});
    }
  }
  if (in.bad()) {
    std::cerr << "hobrane-unicode-table: error reading " << path << "\n";
    return false;
  }
  if (mappings.empty()) {
    std::cerr << path << ": no lower-case mappings found\n";
    return false;
  }
  return true;
}

// Packs the sorted mappings into runs of equal delta, with consecutive code points (stride 1)
// or every other code point (stride 2, the upper/lower pairs of Latin Extended, Cyrillic, ...).
// A run only ever contains code points that are mapped, and runs never overlap, because the
// code points skipped inside a stride-2 run have no mapping of their own.
std::vector<Run> pack_runs(const std::vector<Mapping>& mappings) {
  std::vector<Run> runs;
  std::size_t i = 0;
  while (i < mappings.size()) {
    const std::int64_t delta =
        static_cast<std::int64_t>(mappings[i].to) - static_cast<std::int64_t>(mappings[i].from);
    Run run{mappings[i].from, mappings[i].from, delta, 1};
    std::size_t j = i + 1;
    auto same_delta = [&](std::size_t k) {
      return static_cast<std::int64_t>(mappings[k].to) -
                 static_cast<std::int64_t>(mappings[k].from) ==
             delta;
    };
    if (j < mappings.size() && same_delta(j)) {
      const std::uint32_t gap = mappings[j].from - run.last;
      if (gap == 1 || gap == 2) {
        run.stride = gap;
        while (j < mappings.size() && same_delta(j) && mappings[j].from - run.last == run.stride) {
          run.last = mappings[j].from;
          ++j;
        }
      }
    }
    runs.push_back(run);
    i = j;
  }
  return runs;
}

std::string hex(std::uint32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(cp));
  return buffer;
}

std::string render(const char* source_path, const std::vector<Mapping>& mappings,
                   const std::vector<Run>& runs) {
  std::ostringstream out;
  out << "// GENERATED FILE - DO NOT EDIT BY HAND.\n"
      << "// Generated by hobrane-unicode-table (tools/unicode_table.cpp) from\n"
      << "// " << source_path << " (Debian package unicode-data). To regenerate:\n"
      << "//   hobrane-unicode-table " << source_path << " src/core/unicode_lower_table.cpp\n"
      << "// The ctest unicode_table_is_current fails when this file is out of date.\n"
      << "//\n"
      << "// The simple lower-case mapping (field 13): " << mappings.size() << " code points in "
      << runs.size() << " runs.\n"
      << "#include \"core/unicode.h\"\n"
      << "\n"
      << "namespace unicode {\n"
      << "namespace {\n"
      << "\n"
      << "// first, last, delta, stride\n"
      << "constexpr LowerRun RUNS[] = {\n";
  for (const Run& run : runs) {
    out << "    {" << hex(run.first) << ", " << hex(run.last) << ", " << run.delta << ", "
        << run.stride << "},\n";
  }
  out << "};\n"
      << "\n"
      << "}  // namespace\n"
      << "\n"
      << "std::span<const LowerRun> lower_runs() { return RUNS; }\n"
      << "\n"
      << "}  // namespace unicode\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hobrane-unicode-table UnicodeData.txt OUTPUT.cpp\n";
    return 2;
  }
  std::vector<Mapping> mappings;
  if (!read_mappings(argv[1], mappings)) {
    return 1;
  }
  const std::vector<Run> runs = pack_runs(mappings);
  const std::string text = render(argv[1], mappings, runs);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "hobrane-unicode-table: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
