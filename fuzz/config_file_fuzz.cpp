// Any file content as the saved levels store: what parses writes back as text that parses to
// the same sections, keys and values, and the levels listed from it are the same after a
// rewrite; what does not parse leaves the store as it was; what salvage keeps of any text
// writes back as well-formed text, and is exactly what parse reads when the text is good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config_file.h"

namespace {

bool same(const ConfigFile& a, const ConfigFile& b) {
  if (a.sections() != b.sections()) return false;
  for (const std::string& section : a.sections()) {
    if (a.keys(section) != b.keys(section)) return false;
    for (const std::string& key : a.keys(section)) {
      if (a.get_value(section, key) != b.get_value(section, key)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ConfigFile store;
  store.set_value("settings", "kept", "1");
  const ConfigFile before = store;
  // What a damaged file still gives: salvage keeps text parse takes exactly as parse reads
  // it, and whatever it keeps writes back as text that parses strictly to the same store.
  ConfigFile salvaged;
  const std::size_t dropped = salvaged.salvage(text);
  ConfigFile reread;
  if (!reread.parse(salvaged.to_text()) || !same(reread, salvaged)) std::abort();
  if (!store.parse(text)) {
    if (!same(store, before)) std::abort();  // a rejected text changes nothing
    if (dropped == 0) std::abort();          // and salvage found what was wrong with it
    return 0;
  }
  if (dropped != 0 || !same(store, salvaged)) std::abort();
  const std::string written = store.to_text();
  ConfigFile again;
  if (!again.parse(written) || !same(store, again) || again.to_text() != written) std::abort();
  for (const std::string& section : store.sections()) {
    for (const std::string& key : store.keys(section)) {
      // Every value reads back as one number or as the fallback, whichever fallback is given.
      const std::int64_t a = store.get_int(section, key, -7);
      const std::int64_t b = store.get_int(section, key, 7);
      if (a != b && !(a == -7 && b == 7)) std::abort();
    }
  }
  return 0;
}
