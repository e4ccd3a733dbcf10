#pragma once
// A loaded AAX module, reached only through its seven exported entry points, as an AAX host would.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/aax/AAXEntry.h"
#include "platform/aax/AAXServices.h"

namespace vorlak::aaxhost {

class AaxModule {
 public:
  // Loads the module and looks up every entry point; on failure the module is empty and Error()
  // says why (a module lacking any of the seven counts as failed).
  explicit AaxModule(const std::string& path);
  // Shuts the module down when it was started, then unloads it.
  ~AaxModule();
  AaxModule(const AaxModule&) = delete;
  AaxModule& operator=(const AaxModule&) = delete;

  bool Loaded() const { return handle != nullptr; }
  const std::string& Error() const { return error; }

  AAX_Result Startup(AAX_IHostServices* services);
  AAX_Result Shutdown();
  AAX_Result RegisterPlugin(AAX_ICollection* collection) const { return registerPlugin(collection); }
  AAX_Result RegisterComponent(std::uint32_t index, AAX_IObject** component) const {
    return registerComponent(index, component);
  }
  AAX_Result GetClassFactory(AAX_CTypeID classID, AAX_IObject** factory) const {
    return getClassFactory(classID, factory);
  }
  AAX_Result CanUnloadNow() const { return canUnloadNow(); }
  AAX_Result GetSDKVersion(std::uint64_t* version) const { return getSDKVersion(version); }

 private:
  void* handle = nullptr;
  int startups = 0;
  std::string error;
  AAX_ACFRegisterPluginProc registerPlugin = nullptr;
  AAX_ACFRegisterComponentProc registerComponent = nullptr;
  AAX_ACFGetClassFactoryProc getClassFactory = nullptr;
  AAX_ACFCanUnloadNowProc canUnloadNow = nullptr;
  AAX_ACFStartupProc startup = nullptr;
  AAX_ACFShutdownProc shutdown = nullptr;
  AAX_ACFGetSDKVersionProc getSDKVersion = nullptr;
};

// The names of the dynamic symbols an ELF shared object defines and exports (global or weak,
// default or protected visibility), read from its dynamic symbol table. Empty with `error` set when
// the file cannot be read as one.
std::vector<std::string> ExportedSymbols(const std::string& path, std::string& error);

}  // namespace vorlak::aaxhost
