#pragma once

// Fixed parameter indexes: also the VST 3 parameter ids, the page's ids and the positions in the
// state's parameter list.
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
