/*
 * Chooses which kernel build runs: the baseline always can, AVX2/FMA only when compiled in for x86
 * and the processor reports both features, and an environment variable can force the baseline.
 */
#include "dsp/InstructionSet.h"

#include <cstdlib>

bool InstructionSetAvailable(InstructionSet set) {
  if (set == InstructionSet::Baseline) return true;
#if defined(VORLAK_DSP_AVX2) && (defined(__x86_64__) || defined(__i386__))
  // The library's start-up code has filled in the feature flags this reads.
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  // Builds without the AVX2 kernels, or for other processors, offer only the baseline.
  return false;
#endif
}

InstructionSet DetectInstructionSet() {
  const char* force = std::getenv("VORLAK_FORCE_BASELINE");
  // Any non-empty value other than exactly "0" forces the baseline, so "00" or "false" force it
  // too.
  if (force != nullptr && force[0] != '\0' && !(force[0] == '0' && force[1] == '\0')) return InstructionSet::Baseline;
  return InstructionSetAvailable(InstructionSet::Avx2Fma) ? InstructionSet::Avx2Fma : InstructionSet::Baseline;
}

const char* InstructionSetName(InstructionSet set) { return set == InstructionSet::Avx2Fma ? "AVX2/FMA" : "baseline"; }
