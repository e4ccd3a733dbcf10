#pragma once

#include <bit>
#include <cstdint>

// Decibels of |level| read straight from the fields of its IEEE-754 double, with
// log2 of the mantissa replaced by (mantissa - 1). That is exact at powers of two
// and at most about 0.52 dB low in between: far cheaper than a logarithm and
// precise enough for a gain computer whose curve was tuned against it. A level
// of 0 gives -1023 * 6.02 dB, about -6159 dB.
inline double FastDecibels(double level) {
  constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFull;
  constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(level);
  const double e = static_cast<double>(static_cast<int>((bits >> 52) & 0x7FF) - 1023);
  const double m = std::bit_cast<double>((bits & kFractionMask) | kOneBits);
  return (m - 1.0 + e) * 0.3010299956639812 * 20.0;
}
