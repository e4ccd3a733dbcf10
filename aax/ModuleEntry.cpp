// The AAX module's exported entry points. Everything else in the module stays hidden: hosts find
// only these seven names.

#include <mutex>

#include "aax/AaxModule.h"
#include "platform/aax/AAXEntry.h"
#include "platform/aax/AAXServices.h"

namespace {

// Startup and shutdown pair up and may nest; the host's services stay installed until the last
// shutdown.
std::mutex startupLock;
int startups = 0;

}  // namespace

AAX_ACF_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection) {
  return AAX_RegisterPlugIn(collection, &DescribeAaxEffect);
}

AAX_ACF_EXPORT AAX_Result ACFRegisterComponent(std::uint32_t, AAX_IObject** component) {
  // Every component comes from the effect description: there is nothing further to register.
  if (component != nullptr) *component = nullptr;
  return AAX_SUCCESS;
}

AAX_ACF_EXPORT AAX_Result ACFGetClassFactory(AAX_CTypeID, AAX_IObject** factory) {
  if (factory != nullptr) *factory = nullptr;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_ACF_EXPORT AAX_Result ACFCanUnloadNow() { return AAX_SUCCESS; }

AAX_ACF_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices) {
  std::lock_guard<std::mutex> lock(startupLock);
  if (startups++ == 0) AAX_SetHostServices(hostServices);
  return AAX_SUCCESS;
}

AAX_ACF_EXPORT AAX_Result ACFShutdown() {
  std::lock_guard<std::mutex> lock(startupLock);
  // A shutdown without its startup changes nothing.
  if (startups > 0 && --startups == 0) AAX_SetHostServices(nullptr);
  return AAX_SUCCESS;
}

AAX_ACF_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
  if (version == nullptr) return AAX_ERROR_NULL_OBJECT;
  *version = AAX_cSDKVersion;
  return AAX_SUCCESS;
}
