#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Arithmetic on two doubles at once, one lane per audio channel. The compressor
// runs both channels of a stereo pair through one loop in these types: each
// channel's feedback path is a long chain of dependent operations, and doing the
// two chains side by side costs hardly more than one. Written with GCC/Clang
// vector extensions, so it builds for any target; on x86 min and max use the
// instructions made for them.

using Pair = double __attribute__((vector_size(16)));
using PairBits = std::uint64_t __attribute__((vector_size(16)));

inline Pair Splat(double v) { return Pair{v, v}; }

inline PairBits AsBits(Pair v) { return std::bit_cast<PairBits>(v); }

inline Pair AsPair(PairBits v) { return std::bit_cast<Pair>(v); }

// Comparison results as plain bit masks (all ones or all zeros per lane), so
// that combining them stays in vector registers.
inline PairBits Less(Pair a, Pair b) { return std::bit_cast<PairBits>(a < b); }

inline PairBits Greater(Pair a, Pair b) { return std::bit_cast<PairBits>(a > b); }

inline PairBits LessEqual(Pair a, Pair b) { return std::bit_cast<PairBits>(a <= b); }

inline PairBits GreaterEqual(Pair a, Pair b) { return std::bit_cast<PairBits>(a >= b); }

// Lane-wise m ? a : b with a mask from a comparison; no branch.
inline Pair Select(PairBits m, Pair a, Pair b) {
#if defined(__SSE2__)
  const __m128d mask = std::bit_cast<__m128d>(m);
  return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
#else
  return AsPair((m & AsBits(a)) | (~m & AsBits(b)));
#endif
}

inline Pair Abs(Pair v) { return AsPair(AsBits(v) & 0x7FFFFFFFFFFFFFFFull); }

// a < b ? a : b and a > b ? a : b per lane (the second operand when either is
// NaN), as single instructions where the target has them.
inline Pair Min(Pair a, Pair b) {
#if defined(__SSE2__)
  return _mm_min_pd(a, b);
#else
  return Select(Less(a, b), a, b);
#endif
}

inline Pair Max(Pair a, Pair b) {
#if defined(__SSE2__)
  return _mm_max_pd(a, b);
#else
  return Select(Greater(a, b), a, b);
#endif
}

// 2^(j/64) for j = 0..63, correctly rounded.
inline constexpr double kExp2Table64[64] = {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0, 0x1.0b5586cf9890fp+0,
    0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0, 0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0,
    0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0, 0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0,
    0x1.2d285a6e4030bp+0, 0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0, 0x1.4bfdad5362a27p+0,
    0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0, 0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0,
    0x1.6247eb03a5585p+0, 0x1.6623882552225p+0, 0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0,
    0x1.75feb564267c9p+0, 0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0, 0x1.9c49182a3f090p+0,
    0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0, 0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0,
    0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0, 0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0,
    0x1.d072d4a07897cp+0, 0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

// 2^(y/64) as two factors: `poly`, a short polynomial near 1, and `rest`, a table entry times a
// power of two. Their product is within three units in the last place of 2^(y/64) for y from
// -65344 to 65472 (2^-1021 to 2^1023); lanes whose `keep` mask is clear give a rest of 0. y is split
// into k/64 + g/64 with an integer k and |g| <= 1/2; 2^(k/64) comes from the table and an exponent
// shift, 2^(g/64) from the polynomial. A loop that multiplies something by the value can take the
// rest in beside its chain and the polynomial, ready first, last. Written out here rather than
// calling the library's exp so that the whole per-sample path is inline code.
inline void Exp2Over64Parts(Pair y, PairBits keep, Pair& poly, Pair& rest) {
  constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  const Pair t = y + kRound;
  const Pair g = y - (t - kRound);
  // The table index is the low six bits of k, safe for any y; the power of two 2^floor(k/64) is built
  // from k held to the range.
  const PairBits j = AsBits(t) & 63u;
  const PairBits kk = AsBits(Min(Max(t, Splat(kRound - 65344.0)), Splat(kRound + 65472.0))) >> 6;
  const Pair scale = AsPair(((kk << 52) + 0x3FF0000000000000ull) & keep);
  const Pair table{kExp2Table64[j[0]], kExp2Table64[j[1]]};
  // Taylor terms of e^(g ln2 / 64); |g ln2 / 64| <= 0.0055, so the sixth term is below 4e-17.
  // Evaluated as a tree for a short dependency chain.
  constexpr double c1 = 0x1.62e42fefa39efp-7;
  constexpr double c2 = 0x1.ebfbdff82c58fp-15;
  constexpr double c3 = 0x1.c6b08d704a0c0p-23;
  constexpr double c4 = 0x1.3b2ab6fba4e77p-31;
  constexpr double c5 = 0x1.5d87fe78a6731p-40;
  const Pair g2 = g * g;
  const Pair p01 = 1.0 + c1 * g;
  const Pair p23 = c2 + c3 * g;
  const Pair p45 = c4 + c5 * g;
  poly = (p01 + p23 * g2) + p45 * (g2 * g2);
  // A product with a power of two is exact, so poly * rest is table * (poly * scale) bit for bit.
  rest = table * scale;
}

// 2^(y/64) whole, as above. Outside the range the power of two is held at the range's end.
inline Pair Exp2Over64(Pair y, PairBits keep) {
  Pair poly, rest;
  Exp2Over64Parts(y, keep, poly, rest);
  return poly * rest;
}
