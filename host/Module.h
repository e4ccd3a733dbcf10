#pragma once
// A loaded VST 3 module, reached only through its exported entry points, as a host would.
//
// The host runs on Linux but loads modules of either platform profile, and each speaks its own
// platform's conventions (Conventions.h). A host on Windows would simply know its platform; this
// one asks the module: on loading it, it asks the factory for IPluginFactory in COM order first,
// then in non-COM order. The order answered fixes the conventions, and the module's refusal of
// an interface its factory lacks must then carry that convention's code, or the module is not
// used. Everything the host passes to the module or reads from it follows those conventions.

#include <string>

#include "host/ComPtr.h"
#include "platform/vst3/Conventions.h"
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

  // The conventions the module speaks; meaningful while Loaded().
  const Steinberg::Conventions& Conventions() const { return *conventions; }

  // One call of GetPluginFactory: the returned pointer owns the reference it carries and asks in
  // the module's conventions.
  ComPtr<Steinberg::IPluginFactory> Factory() const;

  // The binary inside a bundle folder, or the path itself when it is not a folder.
  static std::string ResolveBinary(const std::string& path);

  // The conventions a factory answers in, or null (with the reason in `why`) when it answers in
  // neither or contradicts itself.
  static const Steinberg::Conventions* DetectConventions(Steinberg::IPluginFactory& factory, std::string& why);

  // A short name for the conventions, for what the host prints.
  static const char* Describe(const Steinberg::Conventions& conventions);

 private:
  using GetFactoryProc = Steinberg::IPluginFactory* (*)();
  using EntryProc = bool (*)(void*);
  using ExitProc = bool (*)();

  void Unload();

  void* handle = nullptr;
  GetFactoryProc getFactory = nullptr;
  ExitProc moduleExit = nullptr;
  const Steinberg::Conventions* conventions = &Steinberg::kNonComConventions;
  std::string binaryPath;
  std::string error;
};

}  // namespace vorlak::host
