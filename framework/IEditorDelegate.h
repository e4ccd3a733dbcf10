#pragma once

#include <functional>
#include <vector>

#include "framework/IParam.h"
#include "framework/PluginTypes.h"

namespace iplug {

// Owns the parameter list and the hooks the framework calls when parameters or the editor change.
class IEditorDelegate {
 public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(params.size()); }
  // Null for an index outside the list.
  IParam* GetParam(int index);
  const IParam* GetParam(int index) const;

  // The parameter-changed hook: runs after the value is stored.
  virtual void ApplyParamChange(int /*index*/, ParamChangeSource /*source*/, int /*sampleOffset*/) {}
  virtual void ParamChangedForEditor(int /*index*/, ParamChangeSource /*source*/) {}
  // Per index: the parameter-changed hook, then ParamChangedForEditor.
  virtual void NotifyAllParamsChanged(ParamChangeSource source);
  virtual void EditorWindowResized(int /*width*/, int /*height*/) {}
  virtual void EditorOpened() {}
  virtual void EditorClosed() {}
  virtual void StateRestored() {}

  // Loads the editor page when the web view is ready; set by the plug-in.
  std::function<void()> pageLoader;

 protected:
  std::vector<IParam*> params;
};

}  // namespace iplug
