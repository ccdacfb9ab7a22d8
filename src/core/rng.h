// Seedable random generator (PCG32, XSH-RR output). Every draw that shapes a level or its
// traffic comes from one of these, seeded with a seed stream, so the sequence is fixed by the
// level seed on every machine.
#pragma once

#include <cstdint>

class Rng {
 public:
  static constexpr std::uint64_t MULTIPLIER = 6364136223846793005ULL;
  // Fixed stream increment (odd); only the state depends on the seed.
  static constexpr std::uint64_t INCREMENT = 1442695040888963407ULL;

  explicit Rng(std::uint64_t seed = 0) { set_seed(seed); }

  // Restarts the sequence for a seed (normally a 31-bit seed stream).
  void set_seed(std::uint64_t seed);

  std::uint32_t randi();                             // raw 32 bits
  double randf();                                    // uniform in [0, 1]
  double randf_range(double from, double to);        // uniform in [from, to]
  std::int64_t randi_range(std::int64_t from, std::int64_t to);  // uniform over from..to inclusive

  // Public draws made since seeding, one per call above whatever it costs internally.
  // Lets tests check that a stage makes exactly the draws it should, in order.
  std::uint64_t draw_count() const { return _draws; }

 private:
  std::uint32_t _next();

  std::uint64_t _state = 0;
  std::uint64_t _draws = 0;
};

// The program-wide generator for draws that need not repeat (random level seeds, camera
// shake, particles). Seeded unpredictably on first use; main thread only.
Rng& program_rng();
