// Any bytes as sound.cfg: the choice the text holds is the one the file on disk gives (no
// choice at all once the file is larger than SoundSettings::MAX_FILE_BYTES), a muted line
// after the text decides, a final newline changes nothing; and a save over that file, with a
// link planted at its temporary name, writes the one-line format, reads back as saved, leaves
// the link's target alone and no temporary file behind. Runs in a private directory on a
// memory file system where there is one.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "fuzz_dir.h"
#include "game/sound_settings.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void check(bool ok) {
  if (!ok) std::abort();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_dir = FuzzDir::make("hobrane_fuzz_sound");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool muted = SoundSettings::parse(text);
  check(SoundSettings::parse(text + "\n") == muted);
  for (const bool choice : {false, true}) check(SoundSettings::parse(text + "\n" + SoundSettings::to_text(choice)) == choice);

  std::error_code ec;
  FuzzDir::empty();
  const fs::path file = g_dir / SoundSettings::FILE_NAME;
  write_bytes(file, text);
  check(SoundSettings::load_muted(file) == (size <= SoundSettings::MAX_FILE_BYTES && muted));
  // One byte past the cap: not read at all.
  if (size <= SoundSettings::MAX_FILE_BYTES) {
    write_bytes(file, text + std::string(SoundSettings::MAX_FILE_BYTES + 1 - size, '\n'));
    check(!SoundSettings::load_muted(file));
  }

  const fs::path victim = g_dir / "victim";
  write_bytes(victim, text);
  fs::create_symlink(victim, g_dir / "sound.cfg.tmp", ec);
  check(!ec);
  const bool choice = (size % 2) == 1;
  check(SoundSettings::save_muted(choice, file));
  check(read_bytes(file) == SoundSettings::to_text(choice));
  check(SoundSettings::load_muted(file) == choice);
  check(read_bytes(victim) == text);
  check(!fs::exists(fs::symlink_status(g_dir / "sound.cfg.tmp", ec)));
  return 0;
}
