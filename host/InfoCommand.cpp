/*
 * Implements the info command. It loads the module, prints the factory's information and each
 * class, adding the PClassInfo2 fields when the factory offers IPluginFactory2. It then picks the
 * first class in the audio-effect category and creates two instances of it that share one host
 * application and one component handler. The parameter table is read from the first instance while
 * both are alive. Both are destroyed at the end of their block, and the Module, declared first, is
 * destroyed after everything taken from it.
 */
#include "host/InfoCommand.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/HostContext.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;

namespace {

constexpr const char* kHostName = "vorlak-host";
constexpr const char* kAudioEffectCategory = "Audio Module Class";

// Fixed-width fields from a plug-in are not trusted to be terminated.
template <std::size_t N>
std::string Field(const char8 (&f)[N]) {
  // strnlen stops at N, so a 64-byte field with no terminator yields 64 characters and nothing
  // past the array is read.
  return std::string(f, strnlen(f, N));
}

void PrintParameters(Vst::IEditController& controller, std::ostream& out) {
  int32 count = controller.getParameterCount();
  out << "Parameters (" << count << ")\n";
  char line[512];
  // The header uses the same column widths as the rows below it.
  std::snprintf(line, sizeof line, "  %8s  %-18s  %-5s  %s\n", "id", "title", "units", "default");
  out << line;
  // A zero or negative count prints the heading and no rows.
  for (int32 i = 0; i < count; ++i) {
    Vst::ParameterInfo info{};
    // Only kResultTrue counts. A parameter without info is noted and skipped, so the rest of the
    // table still prints.
    if (controller.getParameterInfo(i, &info) != kResultTrue) {
      out << "  (parameter " << i << " has no info)\n";
      continue;
    }
    String128 text{};
    std::string shown = "?";
    // The text shows the instance's current normalized value, or "?" when the plug-in cannot
    // format it.
    if (controller.getParamStringByValue(info.id, controller.getParamNormalized(info.id), text) == kResultOk)
      shown = Text::Utf16ToUtf8(text, 128);
    // A row that would exceed the 511 characters line can hold is cut by snprintf.
    std::snprintf(line, sizeof line, "  %8u  %-18s  %-5s  %s\n", info.id, Text::Utf16ToUtf8(info.title, 128).c_str(),
                  Text::Utf16ToUtf8(info.units, 128).c_str(), shown.c_str());
    out << line;
  }
}

}  // namespace

int RunInfo(const std::string& bundle, std::ostream& out, std::ostream& err) {
  Module module(bundle);
  if (!module.Loaded()) {
    err << module.Error() << "\n";
    return 1;
  }
  auto factory = module.Factory();
  if (!factory) {
    err << "GetPluginFactory returned no factory\n";
    return 1;
  }

  PFactoryInfo fi{};
  if (factory->getFactoryInfo(&fi) != kResultOk) {
    err << "getFactoryInfo failed\n";
    return 1;
  }
  out << "Module " << module.BinaryPath() << "\n";
  out << "  conventions: " << Module::Describe(module.Conventions()) << "\n";
  out << "Factory\n";
  out << "  vendor: " << Field(fi.vendor) << "\n";
  out << "  url: " << Field(fi.url) << "\n";
  out << "  email: " << Field(fi.email) << "\n";
  out << "  flags: " << fi.flags << "\n";

  // factory2 is empty when the factory lacks IPluginFactory2, and then only the PClassInfo fields
  // print.
  auto factory2 = factory.Query<IPluginFactory2>();
  int32 classes = factory->countClasses();
  // An effectIndex of -1 means no effect class has been seen yet.
  int effectIndex = -1;
  TUID effectCid{};
  for (int32 i = 0; i < classes; ++i) {
    PClassInfo ci{};
    if (factory->getClassInfo(i, &ci) != kResultOk) {
      out << "Class " << i << ": no information\n";
      continue;
    }
    out << "Class " << i << "\n";
    out << "  category: " << Field(ci.category) << "\n";
    out << "  name: " << Field(ci.name) << "\n";
    out << "  class id: " << ClassIdText(ci.cid, module.Conventions().iidOrder) << "\n";
    out << "  cardinality: " << ci.cardinality << "\n";
    PClassInfo2 ci2{};
    if (factory2 && factory2->getClassInfo2(i, &ci2) == kResultOk) {
      out << "  flags: " << ci2.classFlags << "\n";
      out << "  sub-categories: " << Field(ci2.subCategories) << "\n";
      out << "  vendor: " << Field(ci2.vendor) << "\n";
      out << "  version: " << Field(ci2.version) << "\n";
      out << "  SDK version: " << Field(ci2.sdkVersion) << "\n";
    }
    // Only the first matching class is kept. Its cid is copied because ci is rebuilt on every
    // pass.
    if (effectIndex < 0 && Field(ci.category) == kAudioEffectCategory) {
      effectIndex = i;
      std::memcpy(effectCid, ci.cid, sizeof effectCid);
    }
  }
  if (effectIndex < 0) {
    err << "the module has no audio effect class\n";
    return 1;
  }

  // Both host objects speak the module's conventions, as Instance requires.
  auto app = HostApplication::Make(kHostName, module.Conventions());
  auto handler = ComponentHandler::Make(module.Conventions());
  {
    // Two instances side by side: they must be independent objects.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int k = 0; k < 2; ++k) {
      // Both instances get the same application and handler, so the handler's records mix the
      // calls of the two.
      instances.push_back(std::make_unique<Instance>(factory, effectCid, app.Get(), handler.Get()));
      if (!instances.back()->Ok()) {
        err << "instance " << k + 1 << ": " << instances.back()->Error() << "\n";
        // Returning here leaves the block, which destroys any instance already made.
        return 1;
      }
    }
    // The parameter table is read from the first instance only.
    PrintParameters(*instances.front()->Controller(), out);
    out << "Instances: 2 created and initialised as \"" << kHostName << "\", now released\n";
  }
  return 0;
}

}  // namespace vorlak::host
