#pragma once

// e^x for the two lanes of an SSE2 register, for per-sample work that steps the left and right
// channels together. Results match glibc's std::exp to the last bit for nearly every input and
// are never more than 1 ulp away; special values behave as std::exp does (subnormal results
// included).
//
// The classic table-driven construction: reduce the argument so a short polynomial is enough,
// look the rest up in a 128-entry table of 2^(j/128), and carry the leading terms in two doubles
// (a high part and the small rounding error it leaves) so that the final addition is the only
// rounding that matters. Only SSE2 is used: the plug-in targets baseline x86-64.
//
// The main path has no branch on the data; one test sends the whole pair to a slower, still
// branch-free path when a lane is outside the ordinary range.
//
// Assumes round-to-nearest, the default. Flush-to-zero and denormals-are-zero, which audio threads
// often set, leave every ordinary result unchanged: then only subnormal inputs (read as 0) and
// subnormal results (flushed to 0) differ, as the hardware mode implies.
//
// The table and the polynomial coefficients are C hex literals: table entries are the nearest
// double to the exact value (computed with 60-digit decimal arithmetic), a "Lo" part the nearest
// double to what its "Hi" part leaves out; the coefficients come from a Chebyshev fit in 50-digit
// arithmetic.

#include <emmintrin.h>

#include <cstdint>

#include "core/dsp/Lanes.h"

namespace velquin {

namespace pair_math_detail {

// 2^(j/128) for j = 0..127 as Hi, Lo at [2 j] and [2 j + 1]. Flat, so that the scaled index
// goes straight into the address.
// clang-format off
alignas(16) inline constexpr double kExpTable[2 * 128] = {
  0x1.0000000000000p+0, 0x0.0p+0,
  0x1.0163da9fb3335p+0, 0x1.b61299ab8cdb7p-54,
  0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56,
  0x1.04315e86e7f85p+0, -0x1.0a31c1977c96ep-54,
  0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55,
  0x1.0706b29ddf6dep+0, -0x1.c91dfe2b13c27p-55,
  0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57,
  0x1.09e3ecac6f383p+0, 0x1.1487818316136p-54,
  0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54,
  0x1.0cc922b7247f7p+0, 0x1.01edc16e24f71p-54,
  0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59,
  0x1.0fb66affed31bp+0, -0x1.b9bedc44ebd7bp-57,
  0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54,
  0x1.12abdc06c31ccp+0, -0x1.1b514b36ca5c7p-58,
  0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54,
  0x1.15a98c8a58e51p+0, 0x1.2406ab9eeab0ap-55,
  0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55,
  0x1.18af9388c8deap+0, -0x1.11023d1970f6cp-54,
  0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55,
  0x1.1bbe084045cd4p+0, -0x1.95386352ef607p-54,
  0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54,
  0x1.1ed5022fcd91dp+0, -0x1.1df98027bb78cp-54,
  0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55,
  0x1.21f49917ddc96p+0, 0x1.2a97e9494a5eep-55,
  0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54,
  0x1.251ce4fb2a63fp+0, 0x1.ac155bef4f4a4p-55,
  0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55,
  0x1.284dfe1f56381p+0, -0x1.a4c3a8c3f0d7ep-54,
  0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55,
  0x1.2b87fd0dad990p+0, -0x1.10adcd6381aa4p-59,
  0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54,
  0x1.2ecafa93e2f56p+0, 0x1.1ca0f45d52383p-56,
  0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55,
  0x1.32170fc4cd831p+0, 0x1.a9ce78e18047cp-55,
  0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54,
  0x1.356c55f929ff1p+0, -0x1.b5cee5c4e4628p-55,
  0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54,
  0x1.38cae6d05d866p+0, -0x1.e958d3c9904bdp-54,
  0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56,
  0x1.3c32dc313a8e5p+0, -0x1.efff8375d29c3p-54,
  0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55,
  0x1.3fa4504ac801cp+0, -0x1.7d023f956f9f3p-54,
  0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58,
  0x1.431f5d950a897p+0, -0x1.1c7dde35f7999p-55,
  0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59,
  0x1.46a41ed1d0057p+0, 0x1.c944bd1648a76p-54,
  0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56,
  0x1.4a32af0d7d3dep+0, 0x1.9cb62f3d1be56p-54,
  0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56,
  0x1.4dcb299fddd0dp+0, 0x1.8ecdbbc6a7833p-54,
  0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54,
  0x1.516daa2cf6642p+0, -0x1.f768569bd93efp-55,
  0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55,
  0x1.551a4ca5d920fp+0, -0x1.d689cefede59bp-55,
  0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54,
  0x1.58d12d497c7fdp+0, 0x1.295e15b9a1de8p-55,
  0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54,
  0x1.5c9268a5946b7p+0, 0x1.c4b1b816986a2p-60,
  0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54,
  0x1.605e1b976dc09p+0, -0x1.3e2429b56de47p-54,
  0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54,
  0x1.6434634ccc320p+0, -0x1.c483c759d8933p-55,
  0x1.6623882552225p+0, -0x1.bb60987591c34p-54,
  0x1.68155d44ca973p+0, 0x1.038ae44f73e65p-57,
  0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54,
  0x1.6c012750bdabfp+0, -0x1.2895667ff0b0dp-56,
  0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57,
  0x1.6ff7df9519484p+0, -0x1.83c0f25860ef6p-55,
  0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55,
  0x1.73f9a48a58174p+0, -0x1.0a8d96c65d53cp-54,
  0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54,
  0x1.780694fde5d3fp+0, 0x1.866b80a02162dp-54,
  0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55,
  0x1.7c1ed0130c132p+0, 0x1.f124cd1164dd6p-54,
  0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56,
  0x1.80427543e1a12p+0, -0x1.27c86626d972bp-54,
  0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54,
  0x1.8471a4623c7adp+0, -0x1.8d684a341cdfbp-55,
  0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54,
  0x1.88ac7d98a6699p+0, 0x1.994c2f37cb53ap-54,
  0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54,
  0x1.8cf3216b5448cp+0, -0x1.0d55e32e9e3aap-56,
  0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55,
  0x1.9145b0b91ffc6p+0, -0x1.dd6792e582524p-54,
  0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57,
  0x1.95a44cbc8520fp+0, -0x1.64b7c96a5f039p-56,
  0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54,
  0x1.9a0f170ca07bap+0, -0x1.173bd91cee632p-54,
  0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56,
  0x1.9e86319e32323p+0, 0x1.824ca78e64c6ep-56,
  0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54,
  0x1.a309bec4a2d33p+0, 0x1.6305c7ddc36abp-54,
  0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54,
  0x1.a799e1330b358p+0, 0x1.bcb7ecac563c7p-54,
  0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54,
  0x1.ac36bbfd3f37ap+0, -0x1.f9234cae76cd0p-55,
  0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54,
  0x1.b0e07298db666p+0, -0x1.bdef54c80e425p-54,
  0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57,
  0x1.b59728de5593ap+0, -0x1.c71dfbbba6de3p-54,
  0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56,
  0x1.ba5b030a1064ap+0, -0x1.efcd30e54292ep-54,
  0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55,
  0x1.bf2c25bd71e09p+0, -0x1.efdca3f6b9c73p-54,
  0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55,
  0x1.c40ab5fffd07ap+0, 0x1.b4537e083c60ap-54,
  0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54,
  0x1.c8f6d9406e7b5p+0, 0x1.1acbc48805c44p-56,
  0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56,
  0x1.cdf0b555dc3fap+0, -0x1.dd83b53829d72p-55,
  0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54,
  0x1.d2f87080d89f2p+0, -0x1.d487b719d8578p-54,
  0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55,
  0x1.d80e316c98398p+0, -0x1.11ec18beddfe8p-54,
  0x1.da9e603db3285p+0, 0x1.c2300696db532p-54,
  0x1.dd321f301b460p+0, 0x1.2da5778f018c3p-54,
  0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54,
  0x1.e264614f5a129p+0, -0x1.7b627817a1496p-54,
  0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55,
  0x1.e7a51fbc74c83p+0, 0x1.2d522ca0c8de2p-54,
  0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54,
  0x1.ecf482d8e67f1p+0, -0x1.c93f3b411ad8cp-54,
  0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54,
  0x1.f252b376bba97p+0, 0x1.3a1a5bf0d8e43p-54,
  0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54,
  0x1.f7bfdad9cbe14p+0, -0x1.dbb12d006350ap-54,
  0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55,
  0x1.fd3c22b8f71f1p+0, 0x1.2eb74966579e7p-57,
};
// clang-format on

// ln 2 / 128 split in two: kExpStepHi has 35 significant bits, so k * kExpStepHi is exact for
// |k| < 2^18, which covers every argument that reaches it.
inline constexpr double kExpStepHi = 0x1.62e42fefa0000p-8;
inline constexpr double kExpStepLo = 0x1.cf79abc9e3b3ap-47;
inline constexpr double kExpStepsPerUnit = 0x1.71547652b82fep+7; // 128 / ln 2
// Adding 1.5 * 2^52 rounds to an integer and leaves it in the low bits of the mantissa.
inline constexpr double kRoundingShifter = 0x1.8p52;


inline __m128d Constant(double value) noexcept
{
  return _mm_set1_pd(value);
}

inline __m128i Bits(uint64_t value) noexcept
{
  return _mm_set1_epi64x(static_cast<long long>(value));
}

// e^x = 2^m * 2^(j/128) * e^r with x = (128 m + j) ln2/128 + r and |r| <= ln2/256. The result
// before scaling is head + tail, head = 2^(j/128) (exact table value) and tail the small rest.
struct ExpParts
{
  __m128d head;
  __m128d tail;
  __m128i exponentBits; // m << 52, ready to be added to the bits of a double
};

// Valid for |x| < 750 and not NaN.
inline ExpParts ExpReduce(__m128d x) noexcept
{
  const __m128d shifted =
      _mm_add_pd(_mm_mul_pd(x, Constant(kExpStepsPerUnit)), Constant(kRoundingShifter));
  const __m128i kBits = _mm_castpd_si128(shifted); // low bits hold k = 128 m + j, two's complement
  const __m128d k = _mm_sub_pd(shifted, Constant(kRoundingShifter));
  // x - k * kExpStepHi is exact (the product is exact and the two are close); what the low part
  // leaves out is far below what the result can show.
  const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(k, Constant(kExpStepHi))),
                               _mm_mul_pd(k, Constant(kExpStepLo)));

  // 2 j, the position of entry j.
  const __m128i doubledK = _mm_slli_epi64(kBits, 1);
  const int position0 = _mm_cvtsi128_si32(doubledK) & 254;
  const int position1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(doubledK, doubledK)) & 254;
  const __m128d entry0 = _mm_load_pd(&kExpTable[position0]);
  const __m128d entry1 = _mm_load_pd(&kExpTable[position1]);
  const __m128d tableHi = _mm_unpacklo_pd(entry0, entry1);
  const __m128d tableLo = _mm_unpackhi_pd(entry0, entry1);

  // e^r - 1 = r + r^2 s(r), s a Chebyshev fit of degree 3 on |r| <= ln2/256 (close to the
  // Taylor coefficients 1/2, 1/6, 1/24, 1/120), wrong by less than 2^-63; evaluated in pairs
  // (Estrin) to keep the chain of dependent operations short.
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d series = _mm_add_pd(
      _mm_add_pd(Constant(0x1.fffffffffff57p-2), _mm_mul_pd(r, Constant(0x1.5555555555525p-3))),
      _mm_mul_pd(r2, _mm_add_pd(Constant(0x1.55555acf8df82p-5),
                                _mm_mul_pd(r, Constant(0x1.1111143255ff1p-7)))));

  // tail = tableHi (e^r - 1) + tableLo, grouped so that only the series waits for r^2.
  ExpParts parts;
  parts.head = tableHi;
  parts.tail = _mm_add_pd(_mm_add_pd(_mm_mul_pd(tableHi, r), tableLo),
                          _mm_mul_pd(_mm_mul_pd(tableHi, r2), series));
  parts.exponentBits = _mm_slli_epi64(_mm_srli_epi64(kBits, 7), 52);
  return parts;
}

// Lanes outside |x| <= 708: results that overflow, are subnormal or are special.
inline __m128d ExpEdge(__m128d x) noexcept
{
  const __m128d isNan = _mm_cmpunord_pd(x, x);
  // Past these bounds the result is +inf or rounds to 0 anyway; max/min also send NaN to -746.
  const __m128d clamped = _mm_min_pd(_mm_max_pd(x, Constant(-746.0)), Constant(710.0));
  const ExpParts parts = ExpReduce(clamped);

  // Large results: scale by 2^(m-1), which is always a normal number, then double, which
  // overflows to +inf exactly when the rounded result does.
  const __m128d halfScale =
      _mm_castsi128_pd(_mm_add_epi64(parts.exponentBits, Bits(0x3FE0000000000000ull)));
  const __m128d large =
      _mm_mul_pd(_mm_mul_pd(_mm_add_pd(parts.head, parts.tail), halfScale), Constant(2.0));

  // Small results: work in units of 2^-1022, where the subnormal grid becomes the grid of
  // [1, 2). Adding 1 then rounds once, at the right place; the head is added first with its
  // rounding error kept so the tail still decides the rounding.
  const __m128d upScale =
      _mm_castsi128_pd(_mm_add_epi64(parts.exponentBits, Bits(0x7FD0000000000000ull)));
  const __m128d head = _mm_mul_pd(parts.head, upScale);
  const __m128d tail = _mm_mul_pd(parts.tail, upScale);
  const __m128d scaled = _mm_add_pd(head, tail);
  const __m128d one = Constant(1.0);
  const __m128d biased = _mm_add_pd(one, head);
  const __m128d biasError = _mm_add_pd(_mm_sub_pd(one, biased), head);
  const __m128d rounded = _mm_sub_pd(_mm_add_pd(biased, _mm_add_pd(biasError, tail)), one);
  const __m128d down = Constant(0x1p-1022);
  const __m128d small =
      SelectLanes(_mm_cmplt_pd(scaled, one), _mm_mul_pd(rounded, down), _mm_mul_pd(scaled, down));

  const __m128d result = SelectLanes(_mm_cmpgt_pd(clamped, _mm_setzero_pd()), large, small);
  return SelectLanes(isNan, _mm_add_pd(x, x), result);
}

} // namespace pair_math_detail

// e^x in each lane, within 1 ulp of std::exp (and equal to it for nearly every x): overflow gives
// +inf, underflow rounds into the subnormals and then to 0, NaN stays NaN.
inline __m128d ExpPair(__m128d x) noexcept
{
  using namespace pair_math_detail;
  // Also false for NaN. Inside, every result is a normal number reached by adding m to the
  // exponent field.
  const __m128d inRange = _mm_cmple_pd(_mm_andnot_pd(Constant(-0.0), x), Constant(708.0));
  if (_mm_movemask_pd(inRange) != 3) [[unlikely]]
    return ExpEdge(x);
  const ExpParts parts = ExpReduce(x);
  const __m128d unscaled = _mm_add_pd(parts.head, parts.tail);
  return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(unscaled), parts.exponentBits));
}

} // namespace velquin
