/*
 * These tests pin down how a ConfigFile reads, changes and writes its section and key text, first
 * in memory and then on disk. The in-memory tests feed text to parse or values to the setters,
 * then compare the getters, to_text and a flattened dump. The disk tests run in a temporary
 * directory and check the bytes, permissions and directory listing after save, load and
 * load_salvaging. A rule running through both halves is that a refused operation leaves the store
 * or the file as it was, so many tests take a copy of the text beforehand and compare it
 * afterwards.
 */
#include "core/config_file.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using test_support::directory_listing;
using test_support::read_bytes;
using test_support::write_bytes;

// Fixes the directory name prefix, so that the fixture can hold a plain default-constructed
// member.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("hobrane_config") {}
};

// Every section, key and value of a store, in order, as one comparable value.
using Dump = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
// Flattens a store through its public getters, so two stores compare equal only when sections,
// keys and values agree in order as well as in content.
Dump dump(const ConfigFile& store) {
  Dump result;
  for (const std::string& section : store.sections()) {
    auto& entries = result.emplace_back();
    entries.first = section;
    for (const std::string& key : store.keys(section)) {
      // A key that is listed but yields no value becomes a visible marker here, so that
      // disagreement between keys and get_value shows up in the comparison instead of throwing.
      entries.second.emplace_back(key, store.get_value(section, key).value_or("<absent>"));
    }
  }
  return result;
}

// Lowers the soft limit on file size so that writes past `bytes` fail with EFBIG, the way a
// full disk makes them fail. SIGXFSZ is ignored meanwhile so the failing write returns.
class FileSizeLimit {
 public:
  using SignalHandler = void (*)(int);
  // Both the limit and the signal handler belong to the whole process, so an object of this class
  // should live only around the write under test. The signal is ignored before the limit drops,
  // because its default action would end the test program.
  explicit FileSizeLimit(rlim_t bytes) {
    _ok = ::getrlimit(RLIMIT_FSIZE, &_saved) == 0;
    _old_handler = ::signal(SIGXFSZ, SIG_IGN);
    // Starting from the saved limits keeps the hard limit as it was. Only the soft one is lowered,
    // and a process may raise that again without special rights.
    rlimit lowered = _saved;
    lowered.rlim_cur = bytes;
    // The short circuit keeps limits that were never read from being applied.
    _ok = _ok && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  // Undoes the constructor in reverse order: the limit is restored first, so the old handler is
  // not back in place while writes can still hit the low limit.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_saved);
    ::signal(SIGXFSZ, _old_handler);
  }
  // A copy would restore the limit and handler a second time, perhaps in the middle of another
  // object's use, so copying is ruled out.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Tests must check this before trusting a failed write, since without the lowered limit the save
  // would simply succeed.
  bool ok() const { return _ok; }

 private:
  rlimit _saved{};
  SignalHandler _old_handler = SIG_DFL;
  bool _ok = false;
};

}  // namespace

TEST(ConfigFile, ParsesSectionsKeysAndValuesInFileOrder) {
  ConfigFile store;
  // One text mixes the accepted oddities: a UTF-8 byte order mark, both CRLF and LF endings,
  // indented headers, keys and comments, a line holding just a tab, and a last line without a
  // newline.
  ASSERT_TRUE(store.parse(
      "\xEF\xBB\xBF; saved by the game\r\n"
      "# another comment\n"
      "\n"
      "  [zeta]  \r\n"
      "b=2\r\n"
      "  a = one two  \n"
      "\t\n"
      "[alpha]\n"
      "   ; indented comment\n"
      "empty=\n"
      "url=http://x/?a=b&c=d\n"
      "[ spaced name ]\n"
      "k=v"));  // no final newline

  // Blanks around the brackets are dropped, as for zeta, but blanks inside them are part of the
  // name, so the third section keeps its leading and trailing space.
  EXPECT_EQ(store.sections(), (std::vector<std::string>{"zeta", "alpha", " spaced name "}));
  EXPECT_EQ(store.keys("zeta"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(store.keys("alpha"), (std::vector<std::string>{"empty", "url"}));
  // The line ended in CRLF, so this also shows that the carriage return is taken as part of the
  // line ending and not of the value.
  EXPECT_EQ(store.get_value("zeta", "b"), "2");
  // The key is trimmed, the value is kept byte for byte after the first '='.
  EXPECT_EQ(store.get_value("zeta", "a"), " one two  ");
  // A key with nothing after its '=' holds an empty string, which is different from the nullopt
  // that an absent key gives below.
  EXPECT_EQ(store.get_value("alpha", "empty"), "");
  // Only the first '=' splits the line; the later ones belong to the value.
  EXPECT_EQ(store.get_value("alpha", "url"), "http://x/?a=b&c=d");
  EXPECT_EQ(store.get_value(" spaced name ", "k"), "v");

  EXPECT_TRUE(store.has_section("alpha"));
  EXPECT_FALSE(store.has_section("Alpha"));  // case-sensitive
  EXPECT_TRUE(store.has_key("alpha", "empty"));
  EXPECT_FALSE(store.has_key("alpha", "b"));  // keys belong to their own section
  EXPECT_FALSE(store.has_key("nowhere", "b"));
  EXPECT_EQ(store.get_value("alpha", "missing"), std::nullopt);
  EXPECT_EQ(store.get_value("nowhere", "k"), std::nullopt);
  EXPECT_TRUE(store.keys("nowhere").empty());
}

TEST(ConfigFile, RepeatedSectionsAndKeysMergeIntoTheFirst) {
  ConfigFile store;
  // The second [a] reopens the first section. There z is appended, while x keeps its first
  // position and takes the last value, so x goes from 1 to 3 and still comes before z.
  ASSERT_TRUE(store.parse("[a]\nx=1\n[b]\ny=2\n[a]\nz=4\nx=3\n"));
  EXPECT_EQ(store.sections(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(store.keys("a"), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(store.get_value("a", "x"), "3");
  EXPECT_EQ(store.to_text(), "[a]\nx=3\nz=4\n\n[b]\ny=2\n");
}

TEST(ConfigFile, WritesHeadersAndKeyLinesWithABlankLineBetweenSections) {
  ConfigFile store;
  EXPECT_EQ(store.to_text(), "");
  ASSERT_TRUE(store.set_value("levels", "count", "2"));
  ASSERT_TRUE(store.set_int("levels", "best", -40));
  ASSERT_TRUE(store.set_value("empty section", "k", "v"));
  ASSERT_TRUE(store.set_value("levels", "count", "3"));  // replaces in place
  EXPECT_EQ(store.to_text(), "[levels]\ncount=3\nbest=-40\n\n[empty section]\nk=v\n");
}

TEST(ConfigFile, ValuesRoundTripExactly) {
  // These values look like other syntax or carry blanks at their ends. They survive because a
  // value is everything after the first '=' up to the line ending, with no trimming, quoting or
  // escaping.
  const std::vector<std::string> values = {
      "",
      "plain",
      "a=b",
      "==",
      "=leading equals",
      " leading and trailing spaces ",
      "\ttabs\tinside\t",
      "key=value; not a comment # either",
      "[not a header]",
      "; looks like a comment",
      "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x9A\xA6",  // UTF-8 text
      "back\\slash \"quotes\"",
      std::string(5000, 'x'),
  };
  ConfigFile written;
  // The index in the key gives each value its own entry, so none overwrites another before the
  // text is written.
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(written.set_value("s", "key " + std::to_string(i), values[i])) << i;
  }
  ASSERT_TRUE(written.set_value("  name with spaces ", "k", "v"));  // odd but storable

  ConfigFile read;
  ASSERT_TRUE(read.parse(written.to_text()));
  EXPECT_EQ(dump(read), dump(written));
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read.get_value("s", "key " + std::to_string(i)), values[i]) << i;
  }
}

TEST(ConfigFile, RejectsNamesKeysAndValuesThatWouldNotReadBack) {
  struct Case {
    std::string section, key, value;
  };
  // Each case would break the line format: brackets or line breaks in a section name, a key that
  // would be trimmed, split early or taken for a header or comment, and values holding a line
  // break or NUL. Strings with a NUL are given an explicit length, because construction from a
  // plain literal would stop at it.
  const std::vector<Case> cases = {
      {"", "k", "v"},
      {"a]b", "k", "v"},
      {"a[b", "k", "v"},
      {"line\nbreak", "k", "v"},
      {std::string("nul\0", 4), "k", "v"},
      {"s", "", "v"},
      {"s", "a=b", "v"},
      {"s", " lead", "v"},
      {"s", "trail\t", "v"},
      {"s", "[k", "v"},
      {"s", ";k", "v"},
      {"s", "#k", "v"},
      {"s", "k\r", "v"},
      {"s", "k", "two\nlines"},
      {"s", "k", "carriage\rreturn"},
      {"s", "k", "ends in CR\r"},
      {"s", "k", std::string("nul\0byte", 8)},
  };
  ConfigFile store;
  // The bad values below aim at this same section and key, so a setter that stored one despite
  // returning false would replace "original" and change the text.
  ASSERT_TRUE(store.set_value("s", "k", "original"));
  const std::string before = store.to_text();
  for (const Case& c : cases) {
    EXPECT_FALSE(store.set_value(c.section, c.key, c.value))
        << "[" << c.section << "] " << c.key << "=" << c.value;
  }
  EXPECT_EQ(store.to_text(), before);
  // Integers are plain digits, so only the section and key can make set_int fail; it has to apply
  // the same name rules as set_value.
  EXPECT_FALSE(store.set_int("", "k", 1));
  EXPECT_FALSE(store.set_int("s", "a=b", 1));
  EXPECT_EQ(store.to_text(), before);

  // Near misses that are fine.
  EXPECT_TRUE(store.set_value("s", "k;#[]", "v"));
  // Blanks are refused only at the ends of a key, where parsing would trim them; one in the middle
  // reads back unchanged.
  EXPECT_TRUE(store.set_value("s", "inner space", "v"));
  // A section name ends at its bracket, so '=', ';' and '#' inside it are not ambiguous.
  EXPECT_TRUE(store.set_value("s;#=", "k", "v"));
}

TEST(ConfigFile, MalformedTextIsRejectedWholeAndLeavesTheStoreUnchanged) {
  struct Case {
    const char* what;
    std::string text;
  };
  // One carriage return directly before a newline counts as part of the line ending. In
  // "k=v\r\r\n" the first of the two is therefore left inside the line, which makes the text
  // malformed. The last case has three good lines and more before the bad one, so it catches a
  // parser that fills the store as it goes.
  const std::vector<Case> cases = {
      {"key before any section", "k=v\n[s]\n"},
      {"key after only comments", "; c\n\nk=v\n"},
      {"line without '='", "[s]\njust words\n"},
      {"empty key", "[s]\n=v\n"},
      {"blank key", "[s]\n  \t=v\n"},
      {"unterminated header", "[s\nk=v\n"},
      {"lone bracket", "[\n"},
      {"empty section name", "[]\nk=v\n"},
      {"bracket inside name", "[a]b]\n"},
      {"open bracket inside name", "[a[b]\n"},
      {"text after header", "[s] trailing\n"},
      {"comment after header", "[s] ; note\n"},
      {"NUL in a value", std::string("[s]\nk=a\0b\n", 11)},
      {"NUL in a comment", std::string("[s]\n; \0\n", 8)},
      {"NUL alone", std::string("\0", 1)},
      {"carriage return inside a line", "[s]\nk=a\rb\n"},
      {"old Mac line endings", "[s]\rk=v\r"},
      {"two carriage returns", "[s]\nk=v\r\r\n"},
      {"header with a stray '=' but no ']'", "[s=1\n"},
      {"bad line late in a good file", "[s]\nk=v\n[t]\nx=1\noops\n"},
  };
  ConfigFile store;
  ASSERT_TRUE(store.parse("[keep]\nme=1\n"));
  const std::string before = store.to_text();
  // The same store serves all the cases, so it must still hold [keep] after each refusal for the
  // next comparison to mean anything.
  for (const Case& c : cases) {
    EXPECT_FALSE(store.parse(c.text)) << c.what;
    EXPECT_EQ(store.to_text(), before) << c.what;
  }
}

TEST(ConfigFile, AnythingParsedIsWrittenBackInAFormThatParsesTheSame) {
  // Among these are sections without keys, a value that is just "=", a value that is a single tab,
  // and " k = v ", which gives the key "k" and the value " v ".
  const std::vector<std::string> texts = {
      "",
      "\n\n; only comments\n",
      "[s]\n",
      "[s]\n[t]\n",
      "[a b]\n k = v \n",
      "[s]\nk==\n",
      "[s]\nk=v\r\n",
      "[s]\nk=\t\n",
      "[s]\n  #x=1\n;y=2\nz=3\n",
      "[s]\nk=[not a header]\n",
      "\xEF\xBB\xBF[bom]\nk=v\n",
  };
  for (const std::string& text : texts) {
    ConfigFile first;
    ASSERT_TRUE(first.parse(text)) << text;
    ConfigFile second;
    ASSERT_TRUE(second.parse(first.to_text())) << text;
    EXPECT_EQ(dump(second), dump(first)) << text;
    // Writing must settle after one pass: text made from a reparsed store is the same as the text
    // it was parsed from.
    EXPECT_EQ(second.to_text(), first.to_text()) << text;
  }
  // Comments are not kept, every key and section is.
  ConfigFile commented;
  ASSERT_TRUE(commented.parse("; note\n[s]\n#x=1\nz=3\n"));
  EXPECT_EQ(commented.to_text(), "[s]\nz=3\n");
}

TEST(ConfigFile, SuccessfulParseReplacesTheWholeStore) {
  ConfigFile store;
  ASSERT_TRUE(store.parse("[old]\nk=1\n"));
  ASSERT_TRUE(store.parse("[new]\nk=2\n"));
  EXPECT_FALSE(store.has_section("old"));
  EXPECT_EQ(store.get_value("new", "k"), "2");
  // Empty text is a valid store with no sections, so parsing it clears what was there.
  ASSERT_TRUE(store.parse(""));
  EXPECT_TRUE(store.sections().empty());
}

TEST(ConfigFile, GetIntReadsDecimalIntegersAndFallsBackOnAnythingElse) {
  // No case expects this number as a parsed result, so getting it back can only mean that the
  // fallback was used.
  constexpr std::int64_t fallback = -777;
  struct Case {
    const char* text;
    std::int64_t expected;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"42", 42},
      {"-17", -17},
      {"007", 7},
      {" 5", 5},
      {"5\t", 5},
      {"  -3  ", -3},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", fallback},  // out of range
      {"-9223372036854775809", fallback},
      {"", fallback},
      {"   ", fallback},
      {"-", fallback},
      {"+5", fallback},
      {"5x", fallback},
      {"x5", fallback},
      {"1.5", fallback},
      {"1,000", fallback},
      {"1 000", fallback},
      {"0x10", fallback},
      {"1e3", fallback},
      {"--1", fallback},
      {"\xD9\xA3", fallback},  // ARABIC-INDIC DIGIT THREE is not a decimal digit here
  };
  ConfigFile store;
  for (const Case& c : cases) {
    // set_value keeps blanks around the value, so it is get_int that has to skip them: " 5" is
    // stored with its space and still reads as 5.
    ASSERT_TRUE(store.set_value("n", "v", c.text)) << c.text;
    EXPECT_EQ(store.get_int("n", "v", fallback), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(store.get_int("n", "absent", fallback), fallback);
  EXPECT_EQ(store.get_int("absent", "v", fallback), fallback);
  EXPECT_EQ(store.get_int("absent", "v"), 0);  // the default fallback
}

TEST(ConfigFile, SetIntWritesPlainDecimalThatGetIntReadsBack) {
  const std::vector<std::int64_t> values = {0, 1, -1, 1718000000, -50,
                                            std::numeric_limits<std::int64_t>::max(),
                                            std::numeric_limits<std::int64_t>::min()};
  ConfigFile store;
  for (const std::int64_t value : values) {
    ASSERT_TRUE(store.set_int("n", "v", value));
    EXPECT_EQ(store.get_value("n", "v"), std::to_string(value));
    // The fallback 12345 is not among the values, so a failed read cannot pass for a successful
    // one.
    EXPECT_EQ(store.get_int("n", "v", 12345), value);
  }
}

// GoogleTest builds a new fixture object for each test, so each starts in its own directory and no
// file carries over to the next.
class ConfigFileOnDisk : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on to build its paths
  // from an empty directory name.
  void SetUp() override { ASSERT_FALSE(dir.path().empty()) << "could not make a temp dir"; }
  fs::path file() const { return dir.path() / "store.cfg"; }
  // The name save uses for its temporary file, next to the target. Tests plant leftovers under it
  // and check that none remains afterwards.
  fs::path tmp() const { return dir.path() / "store.cfg.tmp"; }
  TempDir dir;
};

TEST_F(ConfigFileOnDisk, SaveWritesTheTextAndLoadReadsItBack) {
  ConfigFile written;
  ASSERT_TRUE(written.set_value("seed_1", "seed", "1"));
  ASSERT_TRUE(written.set_value("other", "note", " a = b "));
  ASSERT_TRUE(written.save(file()));
  EXPECT_EQ(read_bytes(file()), written.to_text());
  EXPECT_FALSE(fs::exists(tmp()));
  // The listing would also reveal a stray file under some other name than the expected temporary
  // one.
  EXPECT_EQ(directory_listing(dir.path()), (std::vector<std::string>{"store.cfg"}));

  ConfigFile read;
  ASSERT_TRUE(read.set_value("stale", "k", "v"));  // replaced by a successful load
  EXPECT_EQ(read.load(file()), ConfigFile::LoadResult::Loaded);
  EXPECT_EQ(dump(read), dump(written));

  // Saving again replaces the old contents whole.
  ConfigFile smaller;
  ASSERT_TRUE(smaller.set_value("x", "y", "z"));
  ASSERT_TRUE(smaller.save(file()));
  EXPECT_EQ(read_bytes(file()), "[x]\ny=z\n");
}

// The file written in place of another keeps its permissions: a store the player made
// private does not come back as an ordinary 0644 file after a save, and one the player made
// read-only is not replaced at all.
TEST_F(ConfigFileOnDisk, SaveKeepsTheFilesModeAndLeavesAReadOnlyFile) {
  ConfigFile store;
  ASSERT_TRUE(store.set_value("s", "k", "1"));
  for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                               fs::perms::owner_read | fs::perms::owner_write}) {
    ASSERT_TRUE(store.save(file()));
    // The mode is changed after the file exists and before the second save, so that save is the
    // one that has to carry it over. The passes use 0640 and then 0600.
    fs::permissions(file(), mode);
    ASSERT_TRUE(store.set_value("s", "k", "2"));
    ASSERT_TRUE(store.save(file()));
    EXPECT_EQ(fs::status(file()).permissions(), mode);
    EXPECT_EQ(read_bytes(file()), "[s]\nk=2\n");
    // Puts the first value back, so that in the next pass the second save again changes the
    // contents.
    ASSERT_TRUE(store.set_value("s", "k", "1"));
  }
  ASSERT_TRUE(store.save(file()));
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file(), read_only);
  const std::string before = read_bytes(file());
  std::string why;
  // A different value makes a write to the read-only file visible in the byte comparison below.
  ASSERT_TRUE(store.set_value("s", "k", "3"));
  EXPECT_FALSE(store.save(file(), &why));
  EXPECT_EQ(why, "it is read-only");
  EXPECT_EQ(fs::status(file()).permissions(), read_only);
  EXPECT_EQ(read_bytes(file()), before);
  // A new file is an ordinary one (0644 less the umask).
  fs::remove(file());
  ASSERT_TRUE(store.save(file()));
  // Only the owner bits are compared, since the group and other bits depend on the umask the tests
  // run under.
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::owner_all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ConfigFileOnDisk, LoadTellsMissingFromDamaged) {
  ConfigFile store;
  ASSERT_TRUE(store.set_value("keep", "k", "v"));
  const std::string before = store.to_text();

  EXPECT_EQ(store.load(file()), ConfigFile::LoadResult::Missing);
  write_bytes(dir.path() / "plain_file", "x");
  // Here a regular file stands where a directory is needed, so nothing can exist at that path and
  // it counts as missing, not as damaged.
  EXPECT_EQ(store.load(dir.path() / "plain_file" / "store.cfg"), ConfigFile::LoadResult::Missing);
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  // The link itself exists but its target does not, and it is the target that decides.
  EXPECT_EQ(store.load(dir.path() / "dangling"), ConfigFile::LoadResult::Missing);
  EXPECT_EQ(store.to_text(), before);

  write_bytes(file(), "[s]\nno equals sign\n");
  EXPECT_EQ(store.load(file()), ConfigFile::LoadResult::Damaged);
  EXPECT_EQ(store.to_text(), before);

  fs::create_directory(dir.path() / "a_directory");
  EXPECT_EQ(store.load(dir.path() / "a_directory"), ConfigFile::LoadResult::Damaged);

  // A FIFO must neither block the game nor read as a store.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(store.load(dir.path() / "fifo"), ConfigFile::LoadResult::Damaged);

  // Oversized (sparse, so the test stays cheap) is refused before reading.
  write_bytes(file(), "[s]\nk=v\n");
  fs::resize_file(file(), ConfigFile::MAX_FILE_BYTES + 1);
  EXPECT_EQ(store.load(file()), ConfigFile::LoadResult::Damaged);
  EXPECT_EQ(store.to_text(), before);

  // An empty file is an empty store, not damage.
  write_bytes(file(), "");
  // Loading succeeds, so unlike the refused loads above it replaces the store, and the "keep"
  // section goes.
  EXPECT_EQ(store.load(file()), ConfigFile::LoadResult::Loaded);
  EXPECT_TRUE(store.sections().empty());
}

// Of a file too large to read whole, what can still be read is the complete lines of its first
// MAX_FILE_BYTES: the line cut off there could read as a wrong value.
TEST_F(ConfigFileOnDisk, OversizedFileSalvagesTheCompleteLinesOfItsFirstBytes) {
  const std::string head = "[a]\nk=1\n[b]\nv=";
  // The head is 14 bytes, so the first MAX_FILE_BYTES end inside the run of sevens. The line for v
  // is cut off there, and section [c] lies wholly beyond the part that is read.
  write_bytes(file(), head + std::string(ConfigFile::MAX_FILE_BYTES, '7') + "\n[c]\nk=3\n");
  ConfigFile store;
  ASSERT_TRUE(store.set_value("stale", "k", "v"));
  EXPECT_EQ(store.load(file()), ConfigFile::LoadResult::Damaged);
  EXPECT_EQ(store.sections(), std::vector<std::string>{"stale"});  // strict: unchanged

  SafeFile::ReadResult how;
  // The result is still Damaged, but unlike load this call replaces the store with what it could
  // recover. Callers therefore cannot take Damaged from it to mean that nothing changed.
  EXPECT_EQ(store.load_salvaging(file(), &how), ConfigFile::LoadResult::Damaged);
  EXPECT_TRUE(how.too_large);
  // Section [b] stays because its header line was complete, but without v, whose line was cut. The
  // earlier "stale" section is gone.
  EXPECT_EQ(store.to_text(), "[a]\nk=1\n\n[b]\n");
}

// The game never writes a file it would then call damaged.
TEST_F(ConfigFileOnDisk, SaveRefusesAStoreLargerThanItReadsBack) {
  ConfigFile small;
  ASSERT_TRUE(small.set_value("s", "k", "v"));
  ASSERT_TRUE(small.save(file()));
  ConfigFile big;
  // The text around the value, "[s]\nk=\n", takes 7 bytes, so a value of MAX_FILE_BYTES - 7
  // characters makes a file of exactly the limit.
  const std::size_t room = ConfigFile::MAX_FILE_BYTES - std::string("[s]\nk=\n").size();
  ASSERT_TRUE(big.set_value("s", "k", std::string(room, 'x')));
  ASSERT_TRUE(big.save(file()));  // exactly the most that reads back
  EXPECT_EQ(fs::file_size(file()), ConfigFile::MAX_FILE_BYTES);
  ConfigFile read;
  EXPECT_EQ(read.load(file()), ConfigFile::LoadResult::Loaded);

  // Puts the small file back, so the refused save below has known contents to leave alone.
  ASSERT_TRUE(small.save(file()));
  ASSERT_TRUE(big.set_value("s", "k", std::string(room + 1, 'x')));
  std::string why;
  EXPECT_FALSE(big.save(file(), &why));
  EXPECT_EQ(why, "it would be " + std::to_string(ConfigFile::MAX_FILE_BYTES + 1) + " bytes, more than the " +
                     std::to_string(ConfigFile::MAX_FILE_BYTES) + " bytes the game reads back");
  EXPECT_EQ(read_bytes(file()), small.to_text());
  EXPECT_EQ(directory_listing(dir.path()), std::vector<std::string>{"store.cfg"});
}

TEST_F(ConfigFileOnDisk, LeftoverTemporaryFileIsIgnoredByLoadAndReplacedBySave) {
  ConfigFile good;
  ASSERT_TRUE(good.set_value("s", "k", "good"));
  ASSERT_TRUE(good.save(file()));
  const std::string good_bytes = read_bytes(file());

  // As left by a save that died before its rename: half of a newer text.
  ConfigFile newer;
  ASSERT_TRUE(newer.set_value("s", "k", "newer"));
  ASSERT_TRUE(newer.set_value("t", "k", "more"));
  const std::string newer_text = newer.to_text();
  // The newer text is 24 bytes, and its first 12 are "[s]\nk=newer\n", a valid store by itself. A
  // load that wrongly took the leftover would report success with "newer", which is why the value
  // is checked as well as the result.
  write_bytes(tmp(), newer_text.substr(0, newer_text.size() / 2));

  ConfigFile read;
  EXPECT_EQ(read.load(file()), ConfigFile::LoadResult::Loaded);
  EXPECT_EQ(read.get_value("s", "k"), "good");
  EXPECT_FALSE(read.has_section("t"));

  ASSERT_TRUE(newer.save(file()));
  EXPECT_EQ(read_bytes(file()), newer_text);
  EXPECT_FALSE(fs::exists(tmp()));

  // A leftover that is read-only, or a symlink to a file elsewhere, is replaced, not written
  // through.
  write_bytes(dir.path() / "elsewhere", "untouched");
  fs::create_symlink(dir.path() / "elsewhere", tmp());
  ASSERT_TRUE(good.save(file()));
  EXPECT_EQ(read_bytes(file()), good_bytes);
  // Opening the temporary name for writing would have followed the link and overwritten this file,
  // so the leftover must be removed or replaced before writing.
  EXPECT_EQ(read_bytes(dir.path() / "elsewhere"), "untouched");
  EXPECT_FALSE(fs::exists(tmp()));

  write_bytes(tmp(), "junk");
  // An ordinary user cannot open this file for writing, but removing it needs write permission
  // only on the directory.
  fs::permissions(tmp(), fs::perms::owner_read);
  ASSERT_TRUE(newer.save(file()));
  EXPECT_EQ(read_bytes(file()), newer_text);
  EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(ConfigFileOnDisk, FailedSaveReturnsFalseAndTouchesNothing) {
  ConfigFile store;
  ASSERT_TRUE(store.set_value("s", "k", "v"));

  // No such directory: save does not create one.
  EXPECT_FALSE(store.save(dir.path() / "missing" / "store.cfg"));
  // A directory path that runs through a regular file.
  write_bytes(dir.path() / "plain_file", "keep me");
  EXPECT_FALSE(store.save(dir.path() / "plain_file" / "store.cfg"));
  EXPECT_EQ(read_bytes(dir.path() / "plain_file"), "keep me");
  // The target is a directory with something in it: the rename fails, the temp file goes.
  fs::create_directory(dir.path() / "occupied");
  write_bytes(dir.path() / "occupied" / "inside", "x");
  EXPECT_FALSE(store.save(dir.path() / "occupied"));
  EXPECT_EQ(read_bytes(dir.path() / "occupied" / "inside"), "x");
  EXPECT_FALSE(store.save(""));

  // The full listing shows both that the "missing" directory was not created and that no temporary
  // file was left beside "occupied".
  EXPECT_EQ(directory_listing(dir.path()), (std::vector<std::string>{"occupied", "plain_file"}));
}

TEST_F(ConfigFileOnDisk, FullDiskDuringSaveKeepsTheOldFile) {
  ConfigFile old_store;
  ASSERT_TRUE(old_store.set_value("s", "k", "old"));
  ASSERT_TRUE(old_store.save(file()));
  const std::string old_bytes = read_bytes(file());

  ConfigFile big;
  // The text comes to 4103 bytes, far past the 64 allowed below, so the write fails partway
  // through the temporary file.
  ASSERT_TRUE(big.set_value("s", "k", std::string(4096, 'n')));
  bool saved = true;
  {
    // The inner scope lifts the limit before the checks run, so that test output written to a file
    // is not cut short by it. The result is kept in a variable for the same reason.
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.ok());
    saved = big.save(file());
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_bytes(file()), old_bytes);
  EXPECT_FALSE(fs::exists(tmp()));

  // Once there is room again the same save goes through.
  EXPECT_TRUE(big.save(file()));
  EXPECT_EQ(read_bytes(file()), big.to_text());
}
