/*
 * Produces a SplitMix64 stream: Next advances the only state, and the other draws are computed
 * from it, so the number and order of calls decide every later result.
 */
#include "sandbox/seeded_random.h"

namespace corvane::sandbox {

uint64_t SeededRandom::Derive(uint64_t seed, std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a over the text
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  SeededRandom mix(seed ^ (hash * 0x9e3779b97f4a7c15ULL));
  return mix.Next();
}

uint64_t SeededRandom::Next() {
  uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

int SeededRandom::Between(int low, int high) {
  if (high <= low) return low;
  // Widened to 64 bits because high - low can overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
  return static_cast<int>(low + static_cast<int64_t>(Next() % span));
}

double SeededRandom::Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

// Certain outcomes return without a draw and leave the stream where it was.
bool SeededRandom::Chance(double p) {
  if (p <= 0.0) return false;
  if (p >= 1.0) return true;
  return Unit() < p;
}

}  // namespace corvane::sandbox
