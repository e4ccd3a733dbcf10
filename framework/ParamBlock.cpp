// The framework's own state form, the raw parameter block, and the state compare.
#include <cmath>

#include "framework/IPluginBase.h"

namespace iplug {

namespace {
constexpr double kStateCompareTolerance = 0.00001;
}  // namespace

bool IPluginBase::WriteState(StateBuffer& out) const { return WriteParamValues(out); }

int IPluginBase::ReadState(const StateBuffer& in, int startPos) { return ReadParamValues(in, startPos); }

StateValues IPluginBase::ReadStateValues(const StateBuffer& in, int startPos, StateEnd) const {
  return ReadParamBlockValues(in, startPos);
}

bool IPluginBase::WriteParamValues(StateBuffer& out) const {
  for (int i = 0; i < NParams(); ++i) {
    out.Append(GetParam(i)->Value());
    if (out.Size() == 0) break;
  }
  return out.Size() > 0 || NParams() == 0;
}

void IPluginBase::StoreStateValue(IParam& param, double v) {
  if (std::isnan(v)) return;
  param.Set(param.SnapAndClamp(v));
}

int IPluginBase::ReadParamValues(const StateBuffer& in, int startPos) {
  return ApplyStateValues(ReadParamBlockValues(in, startPos));
}

StateValues IPluginBase::ReadParamBlockValues(const StateBuffer& in, int startPos) const {
  StateValues result;
  result.values.assign(static_cast<size_t>(NParams()), std::nullopt);
  int pos = startPos;
  for (size_t i = 0; i < result.values.size() && pos >= 0; ++i) {
    double v = 0.0;
    pos = in.Read(v, pos);
    if (pos >= 0) result.values[i] = v;
  }
  // A block that ends early is no block: it came from a state cut short.
  result.end = pos;
  return result;
}

int IPluginBase::ApplyStateValues(const StateValues& state) {
  if (!state.Whole()) return -1;
  // Every value is stored before the first hook runs: a hook may move other parameters, and later
  // hooks must see that.
  for (int i = 0; i < NParams() && i < static_cast<int>(state.values.size()); ++i) {
    const auto& v = state.values[static_cast<size_t>(i)];
    if (v) StoreStateValue(*GetParam(i), *v);
  }
  NotifyAllParamsChanged(ParamChangeSource::Recall);
  return state.end;
}

bool IPluginBase::StateEquals(const uint8_t* bytes, int count, int startPos) const {
  StateBuffer chunk;
  if (bytes && count > 0) chunk.AppendBytes(bytes, count);
  return HoldsCurrentValues(ReadStateValues(chunk, startPos, StateEnd::EndOfData));
}

bool IPluginBase::HoldsCurrentValues(const StateValues& state) const {
  // A state that was not read whole (cut short, damaged, or no state at all) gives no value, yet it
  // is not the state in force: a host told "equal" would take it for unchanged.
  if (!state.Whole()) return false;
  for (int i = 0; i < NParams() && i < static_cast<int>(state.values.size()); ++i) {
    const auto& v = state.values[static_cast<size_t>(i)];
    if (!v) continue;
    // Both values and their difference in single precision, the difference held against 1e-5 as
    // the number it is: the float nearest 1e-5 lies just below it, so a chunk value of 0.00001
    // against 0 still counts as equal.
    const float difference = static_cast<float>(GetParam(i)->Value()) - static_cast<float>(*v);
    if (!(static_cast<double>(std::fabs(difference)) < kStateCompareTolerance)) return false;
  }
  return true;
}

}  // namespace iplug
