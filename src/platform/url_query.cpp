/*
 * Turns the query part of a page's address into arguments, either plain or in command-line form.
 * to_args cuts the text at its separators and only then decodes each piece. to_command_line takes
 * that result, adds the dashes, renames the shared replay and passes each argument through
 * refusal, which drops those an address may not set and words the reason.
 */
#include "platform/url_query.h"

#include <algorithm>
#include <optional>

namespace UrlQuery {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      // "%4a" gives 4 * 16 + 10 = 74, the letter J. The result is not decoded again, so "%2541"
      // becomes "%41".
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> to_args(std::string_view query) {
  if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  if (query.starts_with('?')) query.remove_prefix(1);
  std::vector<std::string> args;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    // Without a further '&' the rest becomes empty, which ends the loop.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      args.push_back(decode(part));
    } else {
      // Splitting before decoding keeps escaped separators as data: "a=1%262" gives "a=1&2". Only
      // the first '=' divides, so "a=b=c" has the value "b=c".
      args.push_back(decode(part.substr(0, eq)) + "=" + decode(part.substr(eq + 1)));
    }
  }
  return args;
}

bool is_replay_text(std::string_view text) {
  const auto base64url = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  };
  return !text.empty() && text.size() <= REPLAY_TEXT_MAX && std::all_of(text.begin(), text.end(), base64url);
}

namespace {

// Why an argument of the command-line form may not come from an address, or nothing when it
// may. The key is read as Options::parse_args reads it.
std::optional<std::string> refusal(std::string_view arg) {
  const std::size_t eq = arg.find('=');
  std::string_view key = arg.substr(0, eq);
  if (key.starts_with("--")) key.remove_prefix(2);
  if (key == "replay" || key == "record") {
    return "hobrane: ignored \"--" + std::string(key) + "\": a page's address names no file (a replay comes as ?replay=TEXT)";
  }
  if (key != "replay-url") return std::nullopt;
  // A bare "replay-url" without '=' counts as empty text and is refused as such.
  const std::string_view text = eq == std::string_view::npos ? std::string_view() : arg.substr(eq + 1);
  const std::string why = "hobrane: ignored the address's replay: ";
  if (text.empty()) return why + "it holds no text";
  if (text.size() > REPLAY_TEXT_MAX) {
    return why + "it is longer than " + std::to_string(REPLAY_TEXT_MAX) + " characters, more than any replay";
  }
  if (!is_replay_text(text)) return why + "a replay's text holds only letters, digits, '-' and '_'";
  return std::nullopt;
}

}  // namespace

// The arguments keep their order from the address. refused may be null, in which case refusals are
// dropped silently.
std::vector<std::string> to_command_line(std::string_view query, std::vector<std::string>* refused) {
  std::vector<std::string> args;
  for (std::string& arg : to_args(query)) {
    if (!arg.starts_with('-')) {
      // The page's name for the shared replay is the desktop's --replay-url (its --replay
      // reads a file).
      if (arg == "replay" || arg.starts_with("replay=")) arg.replace(0, 6, "replay-url");
      arg.insert(0, "--");
    }
    // The check sees the decoded and renamed argument, so "%2D%2Drecord=x" is refused just like
    // "record=x".
    if (std::optional<std::string> why = refusal(arg)) {
      if (refused != nullptr) refused->push_back(std::move(*why));
      continue;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace UrlQuery
