#pragma once
// A loaded VST 3 module, reached only through its exported entry points, as a host would.

#include <string>

#include "host/ComPtr.h"
#include "platform/vst3/IPluginFactory.h"

namespace vorlak::host {

class Module {
 public:
  // Loads a bundle folder (NAME.vst3/Contents/<arch>-linux/NAME.so) or a shared object given
  // directly. On failure the module is empty and Error() says why.
  explicit Module(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Loaded() const { return handle != nullptr; }
  const std::string& Error() const { return error; }
  const std::string& BinaryPath() const { return binaryPath; }

  // One call of GetPluginFactory: the returned pointer owns the reference it carries.
  ComPtr<Steinberg::IPluginFactory> Factory() const;

  // The binary inside a bundle folder, or the path itself when it is not a folder.
  static std::string ResolveBinary(const std::string& path);

 private:
  using GetFactoryProc = Steinberg::IPluginFactory* (*)();
  using EntryProc = bool (*)(void*);
  using ExitProc = bool (*)();

  void* handle = nullptr;
  GetFactoryProc getFactory = nullptr;
  ExitProc moduleExit = nullptr;
  std::string binaryPath;
  std::string error;
};

}  // namespace vorlak::host
