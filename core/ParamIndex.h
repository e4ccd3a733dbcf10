#pragma once

// Fixed parameter indexes: also the VST 3 parameter ids, the page's ids and the positions in the
// state's parameter list (the AAX identifier is the index plus one, as text).
namespace ParamIndex {
enum : int {
  Input = 0,
  Output,
  Ratio,
  Attack,
  Release,
  CompOff,
  Analog,
  Hiss,
  TargetGR,
  AutoGR,
  AutoAttRel,
  InputTrim,
  OutputTrim,
  LinkIO,
  MakeupGain,
  AutoGain,
  AutoGainTarget,
  Bypass,
  Oversampling,
  DryWet,
  kNumParams
};
}  // namespace ParamIndex

namespace vorlak {
// The parameter count of the configuration; the index list above must agree with it.
inline constexpr int kParamCount = 20;
static_assert(ParamIndex::kNumParams == kParamCount, "every parameter has an index, and only those");
}  // namespace vorlak
