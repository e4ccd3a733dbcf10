#include "host/Module.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>

namespace vorlak::host {

using namespace Steinberg;

std::string Module::ResolveBinary(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path p(path);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return path;
  // A trailing slash would leave the stem empty.
  if (!p.has_filename()) p = p.parent_path();
  utsname u{};
  std::string arch = uname(&u) == 0 ? u.machine : "x86_64";
  return (p / "Contents" / (arch + "-linux") / (p.stem().string() + ".so")).string();
}

const Steinberg::Conventions* Module::DetectConventions(IPluginFactory& factory, std::string& why) {
  // COM first, as a Windows host asks; FUnknown's bytes are the same in both orders, so the
  // factory's own interface is what tells them apart.
  for (const Steinberg::Conventions* candidate : {&kComConventions, &kNonComConventions}) {
    void* obj = nullptr;
    if (factory.queryInterface(IPluginFactory::iid.Raw(candidate->iidOrder), &obj) != kResultOk || !obj) continue;
    static_cast<FUnknown*>(obj)->release();
    // The refusal of an interface no factory has must come in the same convention's code.
    obj = nullptr;
    const tresult refused = factory.queryInterface(IPlugView::iid.Raw(candidate->iidOrder), &obj);
    if (obj) static_cast<FUnknown*>(obj)->release();
    if (refused != candidate->noInterface) {
      why = std::string("the factory answers ") + Describe(*candidate) + " interface IDs but refuses with code " +
            std::to_string(refused);
      return nullptr;
    }
    return candidate;
  }
  why = "the factory answers IPluginFactory in neither byte order";
  return nullptr;
}

const char* Module::Describe(const Steinberg::Conventions& c) {
  if (c == kComConventions) return "COM (GUID-ordered IDs, HRESULT codes)";
  if (c == kNonComConventions) return "non-COM (big-endian IDs, small-integer codes)";
  return "unknown";
}

Module::Module(const std::string& path) : binaryPath(ResolveBinary(path)) {
  // RTLD_LOCAL keeps two modules loaded into one process (both profiles, in the tests) from
  // resolving each other's symbols.
  handle = dlopen(binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    // dlerror already names the file.
    error = std::string("cannot load module: ") + (why ? why : binaryPath.c_str());
    return;
  }
  auto entry = reinterpret_cast<EntryProc>(dlsym(handle, "ModuleEntry"));
  moduleExit = reinterpret_cast<ExitProc>(dlsym(handle, "ModuleExit"));
  getFactory = reinterpret_cast<GetFactoryProc>(dlsym(handle, "GetPluginFactory"));
  if (!entry || !moduleExit || !getFactory) {
    error = binaryPath + " does not export GetPluginFactory, ModuleEntry and ModuleExit";
    moduleExit = nullptr;
    Unload();
    return;
  }
  if (!entry(handle)) {
    error = binaryPath + ": ModuleEntry failed";
    moduleExit = nullptr;
    Unload();
    return;
  }
  IPluginFactory* factory = getFactory();
  if (!factory) {
    error = binaryPath + ": GetPluginFactory returned no factory";
    Unload();
    return;
  }
  std::string why;
  const Steinberg::Conventions* found = DetectConventions(*factory, why);
  factory->release();
  if (!found) {
    error = binaryPath + ": " + why;
    Unload();
    return;
  }
  conventions = found;
}

void Module::Unload() {
  if (!handle) return;
  if (moduleExit) moduleExit();
  dlclose(handle);
  handle = nullptr;
  getFactory = nullptr;
  moduleExit = nullptr;
}

Module::~Module() { Unload(); }

ComPtr<IPluginFactory> Module::Factory() const {
  if (!getFactory) return {};
  return ComPtr<IPluginFactory>::Adopt(getFactory(), *conventions);
}

}  // namespace vorlak::host
