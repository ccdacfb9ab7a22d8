// Compat: the C++20 library parts the game uses that an older standard library lacks. The web
// build's libc++ 13 (Emscripten) has no <coroutine>, no std::jthread or std::stop_token (nor
// the stop-aware wait of condition_variable_any), no std::bit_cast and no std::from_chars for
// floating point. The game names these through compat::, and with a complete library (the
// desktop's libstdc++) each is simply the standard one, so nothing changes there.
//
// HOBRANE_COMPAT_FALLBACK selects small stand-ins instead; it is set by the web build, and set
// here for a libc++ older than 14. The stand-ins are written so that g++ compiles them too
// (all but the coroutine names, which only libc++ has under <experimental/coroutine>), and the
// tests define HOBRANE_COMPAT_TEST_FALLBACK to check them against the standard ones here.
#pragma once

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#if !defined(HOBRANE_COMPAT_FALLBACK) && defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define HOBRANE_COMPAT_FALLBACK 1
#endif

#if defined(HOBRANE_COMPAT_FALLBACK) || defined(HOBRANE_COMPAT_TEST_FALLBACK)

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

namespace compat::fallback {

// Both compilers have the builtin std::bit_cast is made of; it keeps the cast constexpr.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
  return __builtin_bit_cast(To, from);
}

// std::from_chars for a double in the general format: an optional '-', digits with an optional
// point, an optional exponent, or inf, infinity, nan, nan(chars); no '+', no spaces, no
// hexadecimal. The longest such prefix is read; out of range leaves value as it was. strtod
// does the rounding, under the "C" numeric locale the game never changes.
inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  const auto has_word = [&](const char* at, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - at) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (lower(at[i]) != word[i]) return false;
    }
    return true;
  };
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };

  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  if (has_word(p, "inf")) {
    p += has_word(p, "infinity") ? 8 : 3;
    value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return {p, std::errc()};
  }
  if (has_word(p, "nan")) {
    p += 3;
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (is_digit(*q) || *q == '_' || (lower(*q) >= 'a' && lower(*q) <= 'z'))) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    value = std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
    return {p, std::errc()};
  }

  const char* digits = p;
  int count = 0;
  while (p != last && is_digit(*p)) ++p, ++count;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && is_digit(*p)) ++p, ++count;
  }
  if (count == 0) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && is_digit(*q)) {
      while (q != last && is_digit(*q)) ++q;
      p = q;  // an exponent without digits is not part of the number
    }
  }

  const std::string text(negative ? digits - 1 : digits, p);
  errno = 0;
  const double parsed = std::strtod(text.c_str(), nullptr);
  // strtod flags tiny results that still have a value; only a lost value is out of range.
  if (errno == ERANGE && (parsed == 0.0 || std::isinf(parsed))) return {p, std::errc::result_out_of_range};
  value = parsed;
  return {p, std::errc()};
}

// A stop request shared by a thread and whoever owns it.
class stop_token {
 public:
  stop_token() noexcept = default;
  bool stop_requested() const noexcept { return _stop && _stop->load(std::memory_order_acquire); }

 private:
  friend class jthread;
  explicit stop_token(std::shared_ptr<std::atomic<bool>> stop) noexcept : _stop(std::move(stop)) {}
  std::shared_ptr<std::atomic<bool>> _stop;
};

// A thread that is asked to stop and joined when it is destroyed or replaced. A callable that
// takes a stop_token gets the thread's own.
class jthread {
 public:
  jthread() noexcept = default;
  template <class F>
  explicit jthread(F&& f)
      : _stop(std::make_shared<std::atomic<bool>>(false)),
        _thread([fn = std::forward<F>(f), token = stop_token(_stop)]() mutable {
          if constexpr (std::is_invocable_v<std::decay_t<F>&, stop_token>) {
            fn(token);
          } else {
            fn();
          }
        }) {}
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&& other) noexcept {
    if (this != &other) {
      _finish();
      _stop = std::move(other._stop);
      _thread = std::move(other._thread);
    }
    return *this;
  }
  jthread(const jthread&) = delete;
  jthread& operator=(const jthread&) = delete;
  ~jthread() { _finish(); }

  // True for the request that stopped it, false when it was already asked or has no thread.
  bool request_stop() noexcept { return _stop && !_stop->exchange(true, std::memory_order_acq_rel); }
  stop_token get_stop_token() const noexcept { return stop_token(_stop); }
  bool joinable() const noexcept { return _thread.joinable(); }
  void join() { _thread.join(); }

 private:
  void _finish() {
    if (_thread.joinable()) {
      request_stop();
      _thread.join();
    }
  }

  std::shared_ptr<std::atomic<bool>> _stop;  // before _thread: the thread's token is made from it
  std::thread _thread;
};

// How long a stop request may go unnoticed by a waiter: without std::stop_callback a request
// made between the waiter's check and its sleep wakes nobody, so the waiter looks again.
constexpr std::chrono::milliseconds STOP_POLL{20};

// condition_variable_any::wait(lock, stop, pred): true once pred holds, false if a stop was
// requested first.
template <class Lock, class Predicate>
bool wait(std::condition_variable_any& cv, Lock& lock, const stop_token& stop, Predicate pred) {
  for (;;) {
    if (pred()) return true;
    if (stop.stop_requested()) return false;
    cv.wait_for(lock, STOP_POLL);
  }
}

}  // namespace compat::fallback

#endif

#if defined(HOBRANE_COMPAT_FALLBACK)

// ---- the stand-ins: an older library (the web build) -------------------------------------

#include <experimental/coroutine>

namespace compat {

using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

using fallback::bit_cast;
using fallback::from_chars;
using fallback::jthread;
using fallback::stop_token;
using fallback::wait;

}  // namespace compat

#else

// ---- a complete C++20 library: the standard ones -----------------------------------------

#include <bit>
#include <coroutine>
#include <stop_token>

namespace compat {

using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;

using std::bit_cast;
using std::jthread;
using std::stop_token;

inline std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

template <class Lock, class Predicate>
bool wait(std::condition_variable_any& cv, Lock& lock, const stop_token& stop, Predicate pred) {
  return cv.wait(lock, stop, std::move(pred));
}

}  // namespace compat

#endif
