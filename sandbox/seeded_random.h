#pragma once

// SeededRandom is the sandbox's deterministic number source: the same seed always gives the same
// sequence on every platform, so generated items, credentials and pictures are reproducible from
// a seed alone. One object belongs to one thread; it is a plain value (copy it to fork a stream).

#include <cstdint>
#include <string_view>

namespace corvane::sandbox {

class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed) {}

  // A seed made from a base seed and a text (an item number, a picture path, ...), so that every
  // text has its own stream and streams of different texts do not overlap.
  static uint64_t Derive(uint64_t seed, std::string_view text);

  // The next 64 random bits (SplitMix64).
  uint64_t Next();

  // A number in [low, high]; low when high < low.
  int Between(int low, int high);

  // A number in [0, 1).
  double Unit();

  // True with the probability p (p <= 0 never, p >= 1 always).
  bool Chance(double p);

 private:
  uint64_t state_;
};

}  // namespace corvane::sandbox
