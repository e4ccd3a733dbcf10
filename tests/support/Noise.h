#pragma once
// Uniform white noise in [-1, 1), the same for the same seed.

#include <cstddef>
#include <random>
#include <vector>

namespace vorlak::test {

inline std::vector<double> Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = d(rng);
  return v;
}

}  // namespace vorlak::test
