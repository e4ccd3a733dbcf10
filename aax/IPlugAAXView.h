#pragma once
// The AAX editor side: the view interface a plug-in object holds, and the GUI object the host makes
// through the description's second create procedure, which pairs itself with that interface.
//
// There is no editor window on this machine: the interface reports the editor's size and opens
// nothing, so hosts show their own parameter window.

#include "framework/IEditorDelegate.h"
#include "framework/PluginConfig.h"
#include "platform/aax/AAXEffect.h"

namespace iplug {

class IPlugAAXView_Interface {
 public:
  IPlugAAXView_Interface(IEditorDelegate& delegate, const PluginConfig& config)
      : delegate(delegate), width(config.editorWidth), height(config.editorHeight) {}

  IEditorDelegate& Delegate() { return delegate; }
  // The editor's size in pixels, as configured.
  void GetEditorSize(int& w, int& h) const {
    w = width;
    h = height;
  }
  // Opens the editor in the host's window; false, as there is no editor window here.
  bool OpenWindow(void* /*parentWindow*/) { return false; }
  void CloseWindow() {}

 private:
  IEditorDelegate& delegate;
  int width;
  int height;
};

class AAX_CEffectGUI_IPLUG final : public AAX_IEffectGUI {
 public:
  // The create procedure registered for the effect's GUI: a new GUI object, owned by the host.
  static AAX_IObject* Create();

  // Pairs with the view interface of the plug-in object behind `effect`; AAX_ERROR_NULL_OBJECT
  // when there is none (no effect, or one of another framework).
  AAX_Result Initialize(AAX_IEffectParameters* effect) override;

  IPlugAAXView_Interface* View() const { return view; }

 private:
  IPlugAAXView_Interface* view = nullptr;
};

}  // namespace iplug
