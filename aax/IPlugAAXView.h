#pragma once
// The AAX editor: the view interface a plug-in object holds, and the GUI object the host makes
// through the description's second create procedure, which pairs itself with that interface.
//
// The host opens the editor by handing the GUI a view container (the window it made for the
// effect); the plug-in's web-view editor then opens in the container's native window, as the VST 3
// editor opens in the parent its view is attached to, and goes when the host takes the container
// away, deletes the GUI or deletes the effect. Everything but the host's parameter updates runs on
// the host's UI thread, under the plug-in's UI mutex.

#include <atomic>
#include <vector>

#include "framework/IEditorDelegate.h"
#include "platform/aax/AAXEffect.h"
#include "platform/aax/AAXGUI.h"

namespace iplug {

class IPlugAAX;
class AAX_CEffectGUI_IPLUG;

class IPlugAAXView_Interface {
 public:
  explicit IPlugAAXView_Interface(IPlugAAX& plugin);
  ~IPlugAAXView_Interface() { PluginGoing(); }
  IPlugAAXView_Interface(const IPlugAAXView_Interface&) = delete;
  IPlugAAXView_Interface& operator=(const IPlugAAXView_Interface&) = delete;

  IEditorDelegate& Delegate();
  // The editor's size in pixels now: the configured size until the page or the host changed it.
  void GetEditorSize(int& w, int& h) const;

  // Opens the editor in the host's window for `gui`. False when `parentWindow` is null or another
  // GUI of this plug-in has the editor open.
  bool OpenWindow(void* parentWindow, AAX_CEffectGUI_IPLUG& gui);
  // Closes the editor when `gui` has it open; gestures the page left open end.
  void CloseWindow(AAX_CEffectGUI_IPLUG& gui);
  // The plug-in object goes: an open editor closes (its gestures end), and the GUIs still paired let
  // go of the plug-in. Once; the plug-in's destructor calls it while the whole object is there.
  void PluginGoing();
  bool IsOpenFor(const AAX_CEffectGUI_IPLUG& gui) const { return openFor == &gui; }

  // The host's window has a new size: the editor follows; the host is not asked back.
  void ResizedByHost(int width, int height);
  // The page asked for another size: the GUI that has the editor open asks its host.
  bool RequestResize(int width, int height);
  // A parameter's value changed on the host's side: the page hears of it on the UI thread. Any thread.
  void ParameterUpdated(AAX_CParamID identifier);

  // The GUIs paired with this plug-in; each is told when the plug-in goes.
  void Pair(AAX_CEffectGUI_IPLUG& gui);
  void Unpair(AAX_CEffectGUI_IPLUG& gui);

 private:
  IPlugAAX& plugin;
  std::vector<AAX_CEffectGUI_IPLUG*> paired;
  AAX_CEffectGUI_IPLUG* openFor = nullptr;
};

class AAX_CEffectGUI_IPLUG final : public AAX_IEffectGUI {
 public:
  // The create procedure registered for the effect's GUI: a new GUI object, owned by the host.
  static AAX_IObject* Create();

  AAX_CEffectGUI_IPLUG() = default;
  // A host that deletes the GUI with its window open has closed the window.
  ~AAX_CEffectGUI_IPLUG() override;
  AAX_CEffectGUI_IPLUG(const AAX_CEffectGUI_IPLUG&) = delete;
  AAX_CEffectGUI_IPLUG& operator=(const AAX_CEffectGUI_IPLUG&) = delete;

  // Pairs with the view interface of the plug-in object behind `effect`; AAX_ERROR_NULL_OBJECT
  // when there is none (no effect, or one of another framework).
  AAX_Result Initialize(AAX_IEffectParameters* effect) override;
  // A container of the platform's window type opens the editor in its window; null closes it. A
  // container of another type (or none paired) is refused: AAX_ERROR_INVALID_ARGUMENT, and the GUI
  // holds no container.
  AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
  // The editor's size now.
  AAX_Result GetViewSize(AAX_Point* size) const override;
  AAX_Result ViewResized(const AAX_Point& size) override;
  // Any host thread; before the editor opens, or with the plug-in gone, nothing happens.
  AAX_Result ParameterUpdated(AAX_CParamID identifier) override;

  IPlugAAXView_Interface* View() const { return view.load(std::memory_order_acquire); }
  AAX_IViewContainer* Container() const { return container; }

  // For the view interface. The plug-in object goes: the GUI forgets it (and its container).
  void PluginGone();
  // Asks the host, through the container, for another window size.
  bool RequestViewSize(int width, int height);

 private:
  std::atomic<IPlugAAXView_Interface*> view{nullptr};
  AAX_IViewContainer* container = nullptr;
};

}  // namespace iplug
