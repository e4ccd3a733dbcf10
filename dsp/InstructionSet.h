#pragma once

// The builds of the per-sample kernels. Every DSP object runs either the baseline build (SSE2 on
// x86-64, plain C++ elsewhere) or, where the library carries them and the processor has AVX2 and FMA,
// kernels compiled for those (four lanes, fused multiply-adds). An object's set is chosen when it is
// built or prepared, never per block; both sets give the same results to within rounding.
enum class InstructionSet { Baseline, Avx2Fma };

// Whether this build carries the set and this processor can run it. The baseline always can.
bool InstructionSetAvailable(InstructionSet set);

// The set to run: AVX2/FMA where available, unless the environment variable VORLAK_FORCE_BASELINE is
// set to anything but "" or "0" (which runs the baseline on any processor, for its tests). Reads the
// environment and the processor's feature flags only: no allocation, lock or system call.
InstructionSet DetectInstructionSet();

// "baseline" or "AVX2/FMA".
const char* InstructionSetName(InstructionSet set);
