#include "aax/IPlugAAXView.h"

#include <new>

#include "aax/IPlugAAX.h"

namespace iplug {

AAX_IObject* AAX_CEffectGUI_IPLUG::Create() { return new (std::nothrow) AAX_CEffectGUI_IPLUG; }

AAX_Result AAX_CEffectGUI_IPLUG::Initialize(AAX_IEffectParameters* effect) {
  auto* plugin = dynamic_cast<IPlugAAX*>(effect);
  view = plugin ? plugin->GetAAXViewInterface() : nullptr;
  return view ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

}  // namespace iplug
