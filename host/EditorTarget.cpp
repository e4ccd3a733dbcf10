#include "host/EditorTarget.h"

#include <algorithm>

#include "host/aax/AaxModule.h"
#include "platform/loop/LoopPump.h"

namespace vorlak::host {

std::unique_ptr<EditorTarget> MakeEditorTarget(const std::string& module, const std::string& hostName,
                                               AudioLoop& audio) {
  // An AAX module is a shared object with the ACF entry points; anything else (a VST 3 bundle
  // folder, a module of either profile) is spoken to as VST 3.
  std::string notElf;
  const std::vector<std::string> symbols = aaxhost::ExportedSymbols(module, notElf);
  const bool aax = std::find(symbols.begin(), symbols.end(), "ACFRegisterPlugin") != symbols.end();
  return aax ? MakeAaxEditorTarget(module, audio) : MakeVst3EditorTarget(module, hostName, audio);
}

void RunPendingUiWork() {
  vorlak::loop::PumpUntil([] { return false; }, std::chrono::milliseconds(0));
}

}  // namespace vorlak::host
