#pragma once

// e^x and ln x for the two lanes of an SSE2 register, for per-sample work that steps the left and
// right channels together. Results match glibc's std::exp / std::log to the last bit for nearly
// every input and are never more than 1 ulp away; special values behave as std does (subnormal
// inputs and results included).
//
// Both follow the classic table-driven construction: reduce the argument so a short polynomial
// is enough, look the rest up in a 128-entry table, and carry the leading terms in two doubles
// (a high part and the small rounding error it leaves) so that the final addition is the only
// rounding that matters. Only SSE2 is used: the plug-in targets baseline x86-64.
//
// The main path has no branch on the data; each function has one test that sends the whole pair
// to a slower, still branch-free path when a lane is outside the ordinary range.
//
// Assumes round-to-nearest, the default. Flush-to-zero and denormals-are-zero, which audio threads
// often set, leave every ordinary result unchanged: then only subnormal inputs (read as 0) and
// subnormal results (flushed to 0) differ, as the hardware mode implies.
//
// Tables and polynomial coefficients are C hex literals: table entries are the nearest double to
// the exact value (computed with 60-digit decimal arithmetic), a "Lo" part the nearest double to
// what its "Hi" part leaves out; the coefficients come from Chebyshev fits in 50-digit arithmetic.

#include <emmintrin.h>

#include <cstdint>
#include <limits>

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

// Logarithm table, indexed by the 7 leading bits of the mantissa once the argument is brought to
// z in [0.6875, 1.375): entries 0..79 cover [0.6875, 1) in steps of 1/256, entries 80..127 cover
// [1, 1.375) in steps of 1/128. invC is 1/(centre of the interval) rounded to a multiple of 2^-20,
// so z * invC can be formed exactly from a 26-bit split of z; it is exactly 1 on both sides of 1.0,
// so that ln z near 1 comes from the polynomial alone and never from a cancelling table value.
// logHi + logLo is -ln(invC), logHi on the grid of 2^-42 like kLn2Hi. Entry i is invC, logHi,
// logLo, 0 at [4 i] to [4 i + 3].
// clang-format off
alignas(16) inline constexpr double kLogTable[4 * 128] = {
  0x1.734f100000000p+0, -0x1.7cc801fb47000p-2, 0x1.afda4329a46e7p-44, 0.0,
  0x1.7137800000000p+0, -0x1.76fed9b947000p-2, 0x1.5d446c5602afbp-46, 0.0,
  0x1.6f26000000000p+0, -0x1.713e2fa46a000p-2, -0x1.5b9b260293f1bp-46, 0.0,
  0x1.6d1a600000000p+0, -0x1.6b85ae0ffa000p-2, -0x1.d0d750a0304ffp-45, 0.0,
  0x1.6b14900000000p+0, -0x1.65d556f4ce000p-2, -0x1.cd3f4a582f6f9p-53, 0.0,
  0x1.6914700000000p+0, -0x1.602cfe4f09000p-2, -0x1.14a115f9b21e2p-46, 0.0,
  0x1.6719f00000000p+0, -0x1.5a8ca41bee000p-2, 0x1.18666d55188b5p-46, 0.0,
  0x1.6525000000000p+0, -0x1.54f447b7be000p-2, 0x1.0fb5530ccd276p-45, 0.0,
  0x1.6335700000000p+0, -0x1.4f638b9ba9000p-2, -0x1.b10873fec7fd7p-44, 0.0,
  0x1.614b300000000p+0, -0x1.49da6c5bcc000p-2, -0x1.5644caaa519ccp-46, 0.0,
  0x1.5f66400000000p+0, -0x1.445914853a000p-2, 0x1.6bcac5b25c98ep-46, 0.0,
  0x1.5d86800000000p+0, -0x1.3edf513c16000p-2, -0x1.d3183dd6f7e5dp-44, 0.0,
  0x1.5babd00000000p+0, -0x1.396cedf9bc000p-2, 0x1.8de4e123490a6p-46, 0.0,
  0x1.59d6200000000p+0, -0x1.3401e3eaed000p-2, 0x1.1b8f355526e72p-44, 0.0,
  0x1.5805600000000p+0, -0x1.2e9e2b8e12000p-2, -0x1.42f0c128d1317p-45, 0.0,
  0x1.5639800000000p+0, -0x1.2941bcb187000p-2, 0x1.758c2abbf8d51p-44, 0.0,
  0x1.5472600000000p+0, -0x1.23ec5e51ec000p-2, 0x1.790644813ffcdp-44, 0.0,
  0x1.52aff00000000p+0, -0x1.1e9e061889000p-2, -0x1.f70311558e206p-44, 0.0,
  0x1.50f2300000000p+0, -0x1.1956d999bc000p-2, -0x1.5aab73cee68bdp-45, 0.0,
  0x1.4f38f00000000p+0, -0x1.14166c1367000p-2, -0x1.2e9e75f47a5cfp-44, 0.0,
  0x1.4d84400000000p+0, -0x1.0edd128b78000p-2, 0x1.6f64a811a7574p-47, 0.0,
  0x1.4bd3f00000000p+0, -0x1.09aa5dce6c000p-2, -0x1.9f181e2f6f696p-44, 0.0,
  0x1.4a28000000000p+0, -0x1.047e70cde8000p-2, -0x1.b7be26fc852cep-46, 0.0,
  0x1.4880500000000p+0, -0x1.feb215fea0000p-3, -0x1.c75d8daf92cddp-45, 0.0,
  0x1.46dce00000000p+0, -0x1.f4749cb4e0000p-3, 0x1.ef6c9f77b5613p-44, 0.0,
  0x1.453da00000000p+0, -0x1.ea4455704a000p-3, -0x1.4e0966470a4e0p-44, 0.0,
  0x1.43a2700000000p+0, -0x1.e020b92236000p-3, 0x1.af540b702dadfp-45, 0.0,
  0x1.420b500000000p+0, -0x1.d60a08b904000p-3, 0x1.7a800721125e7p-44, 0.0,
  0x1.4078300000000p+0, -0x1.cc001f5db4000p-3, 0x1.434ec2616940cp-45, 0.0,
  0x1.3ee8f00000000p+0, -0x1.c2026ff180000p-3, 0x1.22e277f2474d7p-44, 0.0,
  0x1.3d5da00000000p+0, -0x1.b8119f8b82000p-3, 0x1.f5196dee7c1abp-46, 0.0,
  0x1.3bd6100000000p+0, -0x1.ae2cb6b672000p-3, -0x1.5b8b5b0e01f4dp-44, 0.0,
  0x1.3a52400000000p+0, -0x1.a453f12e6a000p-3, -0x1.1e877c0339c0ap-44, 0.0,
  0x1.38d2300000000p+0, -0x1.9a878b1eba000p-3, -0x1.1d6da42f3d434p-44, 0.0,
  0x1.3755c00000000p+0, -0x1.90c6ee9fcc000p-3, 0x1.23efab29e16a0p-45, 0.0,
  0x1.35dce00000000p+0, -0x1.8711ebf50e000p-3, -0x1.be1ac6b68262dp-46, 0.0,
  0x1.3467a00000000p+0, -0x1.7d69264af6000p-3, 0x1.3acb571259142p-44, 0.0,
  0x1.32f5d00000000p+0, -0x1.73cb9834fe000p-3, 0x1.ddec90cb270fcp-44, 0.0,
  0x1.3187700000000p+0, -0x1.6a39786bbc000p-3, -0x1.c2faaf7ef768fp-44, 0.0,
  0x1.301c800000000p+0, -0x1.60b2fe0b0a000p-3, 0x1.99c56cd54f81ap-44, 0.0,
  0x1.2eb4f00000000p+0, -0x1.5737f45018000p-3, -0x1.ac50f9f38e2bbp-45, 0.0,
  0x1.2d50a00000000p+0, -0x1.4dc7b817bc000p-3, -0x1.c75b60ae1d464p-47, 0.0,
  0x1.2befa00000000p+0, -0x1.4462ea5c9a000p-3, -0x1.55727a33453a2p-44, 0.0,
  0x1.2a91d00000000p+0, -0x1.3b08e5357e000p-3, -0x1.43ef74ff20a8cp-44, 0.0,
  0x1.2937200000000p+0, -0x1.31b96d53a4000p-3, -0x1.2d90ebb856226p-44, 0.0,
  0x1.27dfa00000000p+0, -0x1.287523411a000p-3, -0x1.298ce2bfffd7bp-44, 0.0,
  0x1.268b300000000p+0, -0x1.1f3b5c1f26000p-3, 0x1.c7bf40eb44048p-44, 0.0,
  0x1.2539d00000000p+0, -0x1.160c48e4b2000p-3, 0x1.0ef6e32996cdfp-45, 0.0,
  0x1.23eb800000000p+0, -0x1.0ce81adccc000p-3, 0x1.6dd68ab4302aap-45, 0.0,
  0x1.22a0100000000p+0, -0x1.03cdb1651e000p-3, -0x1.6497cef1ae3aep-44, 0.0,
  0x1.2157a00000000p+0, -0x1.f57c38d900000p-4, 0x1.315e462e97bb0p-44, 0.0,
  0x1.2012000000000p+0, -0x1.e3706ee304000p-4, -0x1.fed09cb978024p-46, 0.0,
  0x1.1ecf400000000p+0, -0x1.d179428218000p-4, -0x1.b6467523e7d9ap-45, 0.0,
  0x1.1d8f500000000p+0, -0x1.bf962ae9fc000p-4, 0x1.a9567e69decacp-46, 0.0,
  0x1.1c52300000000p+0, -0x1.adc78265b0000p-4, 0x1.579d209c2345ap-44, 0.0,
  0x1.1b17c00000000p+0, -0x1.9c0bd4d4d0000p-4, -0x1.4063f1de4a319p-44, 0.0,
  0x1.19e0100000000p+0, -0x1.8a6460291c000p-4, -0x1.b14a0ae8d7789p-44, 0.0,
  0x1.18ab100000000p+0, -0x1.78d093e3d8000p-4, 0x1.655b4966c072dp-44, 0.0,
  0x1.1778a00000000p+0, -0x1.674ef19364000p-4, -0x1.971194b9fb856p-44, 0.0,
  0x1.1648d00000000p+0, -0x1.55e0b5d0e0000p-4, 0x1.d4dc6806feb94p-46, 0.0,
  0x1.151ba00000000p+0, -0x1.4486353dbc000p-4, -0x1.190c71accaf45p-44, 0.0,
  0x1.13f0f00000000p+0, -0x1.333dea0184000p-4, 0x1.6dbb552f3402dp-44, 0.0,
  0x1.12c8c00000000p+0, -0x1.220823c784000p-4, 0x1.82394bcf07e29p-47, 0.0,
  0x1.11a3000000000p+0, -0x1.10e4433cb0000p-4, 0x1.8ef69296a3466p-44, 0.0,
  0x1.107fc00000000p+0, -0x1.ffa70d1ab8000p-5, -0x1.fe465f8137b9fp-48, 0.0,
  0x1.0f5ee00000000p+0, -0x1.dda8b7c680000p-5, 0x1.1caac64d4aed9p-45, 0.0,
  0x1.0e40600000000p+0, -0x1.bbce1dc690000p-5, 0x1.2c061ce4c0fafp-44, 0.0,
  0x1.0d24400000000p+0, -0x1.9a17d75740000p-5, 0x1.de42e7ba3af0fp-44, 0.0,
  0x1.0c0a800000000p+0, -0x1.78867da358000p-5, 0x1.e6ac2c308269bp-44, 0.0,
  0x1.0af2f00000000p+0, -0x1.5714e9c038000p-5, -0x1.00c51b562c5b4p-44, 0.0,
  0x1.09ddc00000000p+0, -0x1.35c96baa10000p-5, -0x1.386fb257a2a1fp-45, 0.0,
  0x1.08cac00000000p+0, -0x1.149ed24008000p-5, 0x1.d6b8a79473ec5p-44, 0.0,
  0x1.07b9f00000000p+0, -0x1.e72b508140000p-6, 0x1.f3f915447395bp-45, 0.0,
  0x1.06ab600000000p+0, -0x1.a560d88c50000p-6, -0x1.eaf47faaf821fp-44, 0.0,
  0x1.059ef00000000p+0, -0x1.63d78d8690000p-6, 0x1.c3b42989f4fa1p-45, 0.0,
  0x1.0494a00000000p+0, -0x1.22907dfea0000p-6, -0x1.9d5c67bc16395p-46, 0.0,
  0x1.038c700000000p+0, -0x1.c319744c80000p-7, 0x1.e1b53df309b0cp-44, 0.0,
  0x1.0286500000000p+0, -0x1.4192bb9680000p-7, -0x1.95f4755d3a613p-46, 0.0,
  0x1.0182400000000p+0, -0x1.811dc14580000p-8, -0x1.0340d3d54fa95p-48, 0.0,
  0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0, 0.0,
  0x1.0000000000000p+0, 0x0.0p+0, 0x0.0p+0, 0.0,
  0x1.fa11c00000000p-1, 0x1.7dc725f820000p-7, -0x1.03f24279a767ap-44, 0.0,
  0x1.f631000000000p-1, 0x1.3ceba43470000p-6, -0x1.e0b0fed853743p-46, 0.0,
  0x1.f25f600000000p-1, 0x1.b9fc8e7b00000p-6, -0x1.9358107695779p-44, 0.0,
  0x1.ee9c800000000p-1, 0x1.1b0d909240000p-5, -0x1.3381e9ae9df10p-44, 0.0,
  0x1.eae8000000000p-1, 0x1.58a63afc90000p-5, -0x1.656e6d58c041cp-46, 0.0,
  0x1.e741a00000000p-1, 0x1.95c8deec90000p-5, 0x1.7c7dd367a2fd4p-49, 0.0,
  0x1.e3a9200000000p-1, 0x1.d2762aadb0000p-5, 0x1.f0311a9843dc5p-45, 0.0,
  0x1.e01e000000000p-1, 0x1.0759935990000p-4, -0x1.b0ecfe4604432p-44, 0.0,
  0x1.dca0200000000p-1, 0x1.253f4ff0a0000p-4, 0x1.4cb78fadac1acp-44, 0.0,
  0x1.d92f200000000p-1, 0x1.42eddeea64000p-4, 0x1.e92eeecb83024p-46, 0.0,
  0x1.d5cac00000000p-1, 0x1.6065d09374000p-4, 0x1.a55b1fad39aa8p-44, 0.0,
  0x1.d272c00000000p-1, 0x1.7da7c0d7b4000p-4, -0x1.d617b802bb66bp-44, 0.0,
  0x1.cf26e00000000p-1, 0x1.9ab4576204000p-4, -0x1.cfa9021c2a05bp-46, 0.0,
  0x1.cbe6e00000000p-1, 0x1.b78c47bb10000p-4, -0x1.724ef99e084c6p-45, 0.0,
  0x1.c8b2600000000p-1, 0x1.d4317066cc000p-4, -0x1.e3886c6f86dc0p-46, 0.0,
  0x1.c589400000000p-1, 0x1.f0a3820118000p-4, -0x1.13cefec05b2c1p-47, 0.0,
  0x1.c26b600000000p-1, 0x1.067118aca6000p-3, 0x1.799a7784b454ap-45, 0.0,
  0x1.bf58400000000p-1, 0x1.1478534674000p-3, 0x1.62b450fd471fbp-46, 0.0,
  0x1.bc4fe00000000p-1, 0x1.2266c510a6000p-3, 0x1.43de9aa02c927p-46, 0.0,
  0x1.b951e00000000p-1, 0x1.303d7e0e48000p-3, 0x1.bcfa541914558p-49, 0.0,
  0x1.b65e200000000p-1, 0x1.3dfc6d8ece000p-3, -0x1.11fea0f2e5561p-44, 0.0,
  0x1.b374800000000p-1, 0x1.4ba38539a6000p-3, -0x1.06d4bad036f2cp-44, 0.0,
  0x1.b094c00000000p-1, 0x1.5933509982000p-3, 0x1.e1da5f7af2e77p-44, 0.0,
  0x1.adbe800000000p-1, 0x1.66acfa272c000p-3, -0x1.a16421c7fe2a6p-44, 0.0,
  0x1.aaf1e00000000p-1, 0x1.740f50d404000p-3, 0x1.b9c259018bcafp-45, 0.0,
  0x1.a82e600000000p-1, 0x1.815c229436000p-3, -0x1.6f3a5df1a2efap-45, 0.0,
  0x1.a574200000000p-1, 0x1.8e92426888000p-3, 0x1.c274e643554fbp-46, 0.0,
  0x1.a2c2a00000000p-1, 0x1.9bb38c67e0000p-3, 0x1.1ecaf7684cd87p-46, 0.0,
  0x1.a01a000000000p-1, 0x1.a8bed7c882000p-3, 0x1.eb185cf770f25p-44, 0.0,
  0x1.9d7a000000000p-1, 0x1.b5b4d1e8fc000p-3, 0x1.3c8dc20fee737p-44, 0.0,
  0x1.9ae2400000000p-1, 0x1.c296ce58c2000p-3, 0x1.b23470dd26c50p-44, 0.0,
  0x1.9853000000000p-1, 0x1.cf6308e09e000p-3, -0x1.c9dbd431ae023p-46, 0.0,
  0x1.95cbc00000000p-1, 0x1.dc1b7d0ac0000p-3, 0x1.d3301f3bfff48p-46, 0.0,
  0x1.934c600000000p-1, 0x1.e8c04daaa6000p-3, 0x1.90526acb3d24ap-48, 0.0,
  0x1.90d5000000000p-1, 0x1.f5505964ba000p-3, -0x1.c71f2ee13a436p-44, 0.0,
  0x1.8e65200000000p-1, 0x1.00e6d81ad5000p-2, 0x1.94734bad64c64p-45, 0.0,
  0x1.8bfce00000000p-1, 0x1.071b9abcd6000p-2, -0x1.cae16eaafbd62p-45, 0.0,
  0x1.899c000000000p-1, 0x1.0d46dd79ac000p-2, 0x1.e5906872c81ffp-45, 0.0,
  0x1.8742800000000p-1, 0x1.136865293b000p-2, -0x1.97684a0c51bbfp-44, 0.0,
  0x1.84f0000000000p-1, 0x1.1980f2dd43000p-2, -0x1.24262183a4308p-44, 0.0,
  0x1.82a4a00000000p-1, 0x1.1f8ffa248a000p-2, 0x1.7956c040cc921p-45, 0.0,
  0x1.8060200000000p-1, 0x1.2595ebcdf8000p-2, -0x1.8fbc40faba0acp-44, 0.0,
  0x1.7e22600000000p-1, 0x1.2b92e66b8a000p-2, 0x1.e9dec249274f0p-45, 0.0,
  0x1.7beb400000000p-1, 0x1.31870a1544000p-2, 0x1.0c5eac43989bep-44, 0.0,
  0x1.79baa00000000p-1, 0x1.3772786bfe000p-2, -0x1.42bb68cab2a61p-44, 0.0,
  0x1.7790800000000p-1, 0x1.3d54fd5c1f000p-2, 0x1.c861cd9c795e3p-44, 0.0,
  0x1.756ca00000000p-1, 0x1.432f13e04f000p-2, 0x1.6dab962f1a293p-47, 0.0,
};
// clang-format on

// ln 2 split so that e * kLn2Hi is exact for every binary exponent e of a double (|e| < 2^11):
// kLn2Hi has 42 significant bits.
inline constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

// ln 2 / 128 split the same way for the exponential: kExpStepHi has 35 significant bits, so
// k * kExpStepHi is exact for |k| < 2^18, which covers every argument that reaches it.
inline constexpr double kExpStepHi = 0x1.62e42fefa0000p-8;
inline constexpr double kExpStepLo = 0x1.cf79abc9e3b3ap-47;
inline constexpr double kExpStepsPerUnit = 0x1.71547652b82fep+7; // 128 / ln 2
// Adding 1.5 * 2^52 rounds to an integer and leaves it in the low bits of the mantissa.
inline constexpr double kRoundingShifter = 0x1.8p52;

inline __m128d Select(__m128d mask, __m128d ifTrue, __m128d ifFalse) noexcept
{
  return _mm_or_pd(_mm_and_pd(mask, ifTrue), _mm_andnot_pd(mask, ifFalse));
}

inline __m128d Constant(double value) noexcept
{
  return _mm_set1_pd(value);
}

inline __m128i Bits(uint64_t value) noexcept
{
  return _mm_set1_epi64x(static_cast<long long>(value));
}

// Error-free sum (Dekker): sum + error == a + b exactly, provided a is a whole multiple of the
// last bit of b (true when |a| >= |b|, and also for the smaller a of both uses below).
inline void FastTwoSum(__m128d a, __m128d b, __m128d& sum, __m128d& error) noexcept
{
  sum = _mm_add_pd(a, b);
  error = _mm_add_pd(_mm_sub_pd(a, sum), b);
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
      Select(_mm_cmplt_pd(scaled, one), _mm_mul_pd(rounded, down), _mm_mul_pd(scaled, down));

  const __m128d result = Select(_mm_cmpgt_pd(clamped, _mm_setzero_pd()), large, small);
  return Select(isNan, _mm_add_pd(x, x), result);
}

// ln x = e ln2 + ln z with x = 2^e z, z in [0.6875, 1.375), and ln z = -ln(invC) + ln(1 + r)
// with r = z invC - 1, |r| < 2^-7. With kOffsetExponent, exponentOffset is added to e (for
// inputs scaled up from the subnormal range). Valid for positive normal x.
template <bool kOffsetExponent>
inline __m128d LogNormal(__m128d x, [[maybe_unused]] __m128d exponentOffset) noexcept
{
  const __m128i xBits = _mm_castpd_si128(x);
  // Subtracting the bits of 0.6875 makes the exponent field count from z = 0.6875 and the next
  // 7 bits the table index.
  const __m128i offsetBits = _mm_sub_epi64(xBits, Bits(0x3FE6000000000000ull));
  // 4 i, the position of entry i.
  const __m128i positions = _mm_srli_epi64(offsetBits, 43);
  const int position0 = _mm_cvtsi128_si32(positions) & (127 << 2);
  const int position1 = _mm_cvtsi128_si32(_mm_unpackhi_epi64(positions, positions)) & (127 << 2);
  // e is the arithmetic shift of the 64-bit difference by 52: the high dwords shifted by 20.
  const __m128i highWords = _mm_shuffle_epi32(offsetBits, _MM_SHUFFLE(3, 1, 3, 1));
  __m128d e = _mm_cvtepi32_pd(_mm_srai_epi32(highWords, 20));
  if constexpr (kOffsetExponent)
    e = _mm_add_pd(e, exponentOffset);
  const __m128d z = _mm_castsi128_pd(
      _mm_sub_epi64(xBits, _mm_and_si128(offsetBits, Bits(0xFFF0000000000000ull))));

  const __m128d entry0a = _mm_load_pd(&kLogTable[position0]);
  const __m128d entry1a = _mm_load_pd(&kLogTable[position1]);
  const __m128d entry0b = _mm_load_pd(&kLogTable[position0 + 2]);
  const __m128d entry1b = _mm_load_pd(&kLogTable[position1 + 2]);
  const __m128d invC = _mm_unpacklo_pd(entry0a, entry1a);
  const __m128d logHi = _mm_unpackhi_pd(entry0a, entry1a);
  const __m128d logLo = _mm_unpacklo_pd(entry0b, entry1b);

  // z = zHi + zLo with 26 bits in zHi: zHi * invC and zLo * invC are exact, and zHi * invC - 1
  // is exact too (the product is within 1% of 1), so r is known to twice double precision: the
  // difference is a multiple of 2^-46 and zLo * invC is below 2^-25, so its last bit is finer.
  const __m128d zHi = _mm_and_pd(z, _mm_castsi128_pd(Bits(0xFFFFFFFFF8000000ull)));
  const __m128d zLo = _mm_sub_pd(z, zHi);
  __m128d r;
  __m128d rError;
  FastTwoSum(_mm_sub_pd(_mm_mul_pd(zHi, invC), Constant(1.0)), _mm_mul_pd(zLo, invC), r, rError);

  // e kLn2Hi + logHi is exact: both are multiples of 2^-42 and stay below 2^10. |r| < 2^-7, so the
  // last bit of r is finer than 2^-42 and the second sum is error-free too.
  const __m128d fixedPart = _mm_add_pd(_mm_mul_pd(e, Constant(kLn2Hi)), logHi);
  __m128d sum;
  __m128d sumError;
  FastTwoSum(fixedPart, r, sum, sumError);

  // ln(1 + r) - r = r^2 s(r), s a Chebyshev fit of degree 6 on [-2^-8, 2^-7] (close to the
  // Taylor coefficients -1/2, 1/3, -1/4, ...), wrong by less than 2^-67 |ln(1 + r)|; evaluated in
  // pairs (Estrin) to keep the chain of dependent operations short.
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d r4 = _mm_mul_pd(r2, r2);
  const __m128d r6 = _mm_mul_pd(r2, r4);
  const __m128d r8 = _mm_mul_pd(r4, r4);
  const __m128d terms23 = _mm_add_pd(Constant(-0.5), _mm_mul_pd(r, Constant(0x1.555555555554fp-2)));
  const __m128d terms45 =
      _mm_add_pd(Constant(-0x1.fffffffffde88p-3), _mm_mul_pd(r, Constant(0x1.9999999c6d014p-3)));
  const __m128d terms67 =
      _mm_add_pd(Constant(-0x1.55555a252d2e5p-3), _mm_mul_pd(r, Constant(0x1.24912670e7c16p-3)));
  const __m128d lowTerms = _mm_add_pd(_mm_mul_pd(r2, terms23), _mm_mul_pd(r4, terms45));
  const __m128d highTerms =
      _mm_add_pd(_mm_mul_pd(r6, terms67), _mm_mul_pd(r8, Constant(-0x1.f9d873c0b90d2p-4)));

  // The small parts, the polynomial last as it is ready last.
  const __m128d errors = _mm_add_pd(_mm_add_pd(_mm_mul_pd(e, Constant(kLn2Lo)), logLo),
                                    _mm_add_pd(rError, sumError));
  const __m128d small = _mm_add_pd(_mm_add_pd(errors, lowTerms), highTerms);
  return _mm_add_pd(sum, small);
}

// Lanes that are zero, negative, subnormal, infinite or NaN.
inline __m128d LogEdge(__m128d x) noexcept
{
  const __m128d zero = _mm_setzero_pd();
  const __m128d smallestNormal = Constant(0x1p-1022);
  const __m128d infinity = Constant(std::numeric_limits<double>::infinity());
  const __m128d isSubnormal = _mm_and_pd(_mm_cmpgt_pd(x, zero), _mm_cmplt_pd(x, smallestNormal));
  const __m128d scaled = Select(isSubnormal, _mm_mul_pd(x, Constant(0x1p52)), x);
  const __m128d isOrdinary =
      _mm_and_pd(_mm_cmpge_pd(scaled, smallestNormal), _mm_cmplt_pd(scaled, infinity));
  const __m128d logs = LogNormal<true>(Select(isOrdinary, scaled, Constant(1.0)),
                                       _mm_and_pd(isSubnormal, Constant(-52.0)));

  // +inf and NaN give themselves (x + x quiets a signalling NaN), negatives NaN, zeros -inf.
  __m128d result = Select(isOrdinary, logs, _mm_add_pd(x, x));
  result =
      Select(_mm_cmplt_pd(x, zero), Constant(std::numeric_limits<double>::quiet_NaN()), result);
  return Select(_mm_cmpeq_pd(x, zero), Constant(-std::numeric_limits<double>::infinity()), result);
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

// Natural logarithm in each lane, within 1 ulp of std::log (and equal to it for nearly every
// x): log(0) = -inf, negatives give NaN, +inf gives +inf, subnormal inputs are handled in full.
inline __m128d LogPair(__m128d x) noexcept
{
  using namespace pair_math_detail;
  // Also false for NaN.
  const __m128d isNormal = _mm_and_pd(_mm_cmpge_pd(x, Constant(0x1p-1022)),
                                      _mm_cmple_pd(x, Constant(0x1.fffffffffffffp+1023)));
  if (_mm_movemask_pd(isNormal) != 3) [[unlikely]]
    return LogEdge(x);
  return LogNormal<false>(x, _mm_setzero_pd());
}

} // namespace velquin
