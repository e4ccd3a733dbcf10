#include "host/Module.h"

#include <dlfcn.h>
#include <sys/utsname.h>

#include <filesystem>

namespace vorlak::host {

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
    dlclose(handle);
    handle = nullptr;
    return;
  }
  if (!entry(handle)) {
    error = binaryPath + ": ModuleEntry failed";
    dlclose(handle);
    handle = nullptr;
  }
}

Module::~Module() {
  if (!handle) return;
  moduleExit();
  dlclose(handle);
}

ComPtr<Steinberg::IPluginFactory> Module::Factory() const {
  if (!getFactory) return {};
  return ComPtr<Steinberg::IPluginFactory>::Adopt(getFactory());
}

}  // namespace vorlak::host
