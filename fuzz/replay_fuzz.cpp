// Any bytes as a replay file and as a replay link: neither reader may crash, and whatever one
// reads must come back the same through both forms. A record read from a file is written as a
// file and read again to the same record and the same text, and as a link to the same record
// (its result lines as their hash); a record read from a link is written as the very same
// link, and as a file that reads back to it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "game/replay.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// What a link carries of a record: all of it, the result lines as their hash.
Replay as_from_link(const Replay& r) {
  Replay link = r;
  link.url_outcome_hash = r.outcome_hash();
  link.result_line.clear();
  link.rogues_line.clear();
  return link;
}

void check_text_form(const Replay& r) {
  const std::string text = r.to_text();
  std::string why;
  const std::optional<Replay> again = Replay::parse(text, &why);
  check(again.has_value() && *again == r);
  check(again->to_text() == text);
}

void check_link_form(const Replay& r) {
  const std::string url = r.to_url();
  // A record of very many taps makes a link longer than a link may be: it cannot be shared,
  // and is refused as such.
  std::string why;
  const std::optional<Replay> again = Replay::from_url(url, &why);
  if (url.size() > Replay::MAX_URL_CHARS) {
    check(!again.has_value() && !why.empty());
    return;
  }
  check(again.has_value() && *again == as_from_link(r));
  check(again->outcome_hash() == r.outcome_hash());
  check(again->to_url() == url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::string why;
  if (const std::optional<Replay> r = Replay::parse(bytes, &why)) {
    check(why.empty());
    check_text_form(*r);
    check_link_form(*r);
  } else {
    check(!why.empty());
  }

  why.clear();
  if (const std::optional<Replay> r = Replay::from_url(bytes, &why)) {
    check(why.empty());
    check(r->result_line.empty() && r->rogues_line.empty() && r->url_outcome_hash.has_value());
    check(r->to_url() == bytes);
    check_text_form(*r);
    check_link_form(*r);
  } else {
    check(!why.empty());
  }
  return 0;
}
