/*
 * Owns the delegate's parameters: one IParam per index is made at construction and freed at
 * destruction, and lookups are range-checked.
 */
#include "framework/IEditorDelegate.h"

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams) {
  // A negative count reserves nothing and builds no parameters.
  params.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i) params.push_back(new IParam());
}

IEditorDelegate::~IEditorDelegate() { DestroyParamList(params, true); }

IParam* IEditorDelegate::GetParam(int index) {
  // An index outside 0..NParams()-1 gives null.
  return index >= 0 && index < NParams() ? params[static_cast<size_t>(index)] : nullptr;
}

const IParam* IEditorDelegate::GetParam(int index) const {
  return index >= 0 && index < NParams() ? params[static_cast<size_t>(index)] : nullptr;
}

void IEditorDelegate::NotifyAllParamsChanged(ParamChangeSource source) {
  for (int i = 0; i < NParams(); ++i) {
    // Each index is applied before the editor hears of it, in index order.
    ApplyParamChange(i, source, -1);
    ParamChangedForEditor(i, source);
  }
}

}  // namespace iplug
