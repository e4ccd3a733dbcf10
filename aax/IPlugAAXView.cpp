#include "aax/IPlugAAXView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "aax/IPlugAAX.h"

namespace iplug {

namespace {

// Sizes travel to the host as floats. An int near INT_MAX has no float of its own and the nearest,
// 2^31, is a size the host cannot take; the largest float not above the size names a window the
// host can open. Between 2^30 and 2^31 floats are 128 apart, so that window is up to 127 pixels
// narrower (INT_MAX goes out as 2147483520).
AAX_Point ExtentOf(int width, int height) {
  const auto notAbove = [](int pixels) {
    const float f = static_cast<float>(pixels);
    return static_cast<double>(f) > pixels ? std::nextafter(f, 0.0f) : f;
  };
  return AAX_Point{notAbove(width), notAbove(height)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The view interface

IPlugAAXView_Interface::IPlugAAXView_Interface(IPlugAAX& plugin) : plugin(plugin) {}

void IPlugAAXView_Interface::PluginGoing() {
  UiThreadScope ui(plugin.UiMutex());
  if (openFor) CloseWindow(*openFor);
  for (AAX_CEffectGUI_IPLUG* gui : paired) gui->PluginGone();
  paired.clear();
}

IEditorDelegate& IPlugAAXView_Interface::Delegate() { return plugin; }

void IPlugAAXView_Interface::GetEditorSize(int& w, int& h) const {
  UiThreadScope ui(plugin.UiMutex());
  w = plugin.EditorWidth();
  h = plugin.EditorHeight();
}

bool IPlugAAXView_Interface::OpenWindow(void* parentWindow, AAX_CEffectGUI_IPLUG& gui) {
  if (parentWindow == nullptr) return false;
  UiThreadScope ui(plugin.UiMutex());
  if (openFor && openFor != &gui) return false;
  // The same GUI in another window: the editor moves there, in a fresh web view.
  if (openFor) CloseWindow(gui);
  openFor = &gui;
  plugin.AttachEditorView(parentWindow);
  return true;
}

void IPlugAAXView_Interface::CloseWindow(AAX_CEffectGUI_IPLUG& gui) {
  UiThreadScope ui(plugin.UiMutex());
  if (openFor != &gui) return;
  openFor = nullptr;
  plugin.DetachEditorView();
  // No page is left to end the gestures it began: the host would keep writing automation.
  plugin.EndOpenPageGestures();
}

void IPlugAAXView_Interface::ResizedByHost(int width, int height) {
  UiThreadScope ui(plugin.UiMutex());
  plugin.ResizeFromHost(width, height);
}

bool IPlugAAXView_Interface::RequestResize(int width, int height) {
  UiThreadScope ui(plugin.UiMutex());
  return openFor && openFor->RequestViewSize(width, height);
}

void IPlugAAXView_Interface::ParameterUpdated(AAX_CParamID identifier) {
  plugin.HostParameterUpdated(identifier);
}

void IPlugAAXView_Interface::Pair(AAX_CEffectGUI_IPLUG& gui) {
  UiThreadScope ui(plugin.UiMutex());
  if (std::find(paired.begin(), paired.end(), &gui) == paired.end()) paired.push_back(&gui);
}

void IPlugAAXView_Interface::Unpair(AAX_CEffectGUI_IPLUG& gui) {
  UiThreadScope ui(plugin.UiMutex());
  CloseWindow(gui);
  paired.erase(std::remove(paired.begin(), paired.end(), &gui), paired.end());
}

// ---------------------------------------------------------------------------------------------
// The GUI object

AAX_IObject* AAX_CEffectGUI_IPLUG::Create() { return new (std::nothrow) AAX_CEffectGUI_IPLUG; }

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG() {
  if (IPlugAAXView_Interface* v = View()) v->Unpair(*this);
}

AAX_Result AAX_CEffectGUI_IPLUG::Initialize(AAX_IEffectParameters* effect) {
  auto* plugin = dynamic_cast<IPlugAAX*>(effect);
  IPlugAAXView_Interface* found = plugin ? plugin->GetAAXViewInterface() : nullptr;
  if (IPlugAAXView_Interface* before = View(); before && before != found) before->Unpair(*this);
  container = nullptr;
  view.store(found, std::memory_order_release);
  if (!found) return AAX_ERROR_NULL_OBJECT;
  found->Pair(*this);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::SetViewContainer(AAX_IViewContainer* newContainer) {
  IPlugAAXView_Interface* v = View();
  if (newContainer == nullptr) {
    if (v) v->CloseWindow(*this);
    container = nullptr;
    return AAX_SUCCESS;
  }
  if (!v) return AAX_ERROR_NULL_OBJECT;
  void* parent = newContainer->GetType() == AAX_PlatformViewContainerType() ? newContainer->GetPtr() : nullptr;
  // Whatever the answer, the GUI holds the container it was given, or none: never one it let go.
  container = nullptr;
  if (!v->OpenWindow(parent, *this)) {
    // Nothing of an earlier window stays open behind a refused one.
    v->CloseWindow(*this);
    return AAX_ERROR_INVALID_ARGUMENT;
  }
  container = newContainer;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const {
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  IPlugAAXView_Interface* v = View();
  if (!v) return AAX_ERROR_NULL_OBJECT;
  int w = 0;
  int h = 0;
  v->GetEditorSize(w, h);
  *size = ExtentOf(w, h);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::ViewResized(const AAX_Point& size) {
  int w = 0;
  int h = 0;
  if (!AAX_ViewSizeInPixels(size, &w, &h)) return AAX_ERROR_INVALID_ARGUMENT;
  IPlugAAXView_Interface* v = View();
  if (!v) return AAX_ERROR_NULL_OBJECT;
  v->ResizedByHost(w, h);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::ParameterUpdated(AAX_CParamID identifier) {
  if (IPlugAAXView_Interface* v = View()) v->ParameterUpdated(identifier);
  return AAX_SUCCESS;
}

void AAX_CEffectGUI_IPLUG::PluginGone() {
  view.store(nullptr, std::memory_order_release);
  container = nullptr;
}

bool AAX_CEffectGUI_IPLUG::RequestViewSize(int width, int height) {
  if (!container) return false;
  return container->SetViewSize(ExtentOf(width, height)) == AAX_SUCCESS;
}

}  // namespace iplug
