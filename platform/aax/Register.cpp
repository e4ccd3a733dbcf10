/*
 * Runs a module's describe procedure against the host's collection, answering
 * AAX_ERROR_NULL_OBJECT for a null argument and turning any thrown exception into a critical trace
 * and AAX_ERROR_UNKNOWN_EXCEPTION.
 */
#include <exception>

#include "platform/aax/AAXEntry.h"
#include "platform/aax/AAXServices.h"

AAX_Result AAX_RegisterPlugIn(AAX_ICollection* collection, AAX_CDescribeProc describe) {
  if (collection == nullptr || describe == nullptr) return AAX_ERROR_NULL_OBJECT;
  try {
    return describe(*collection);
  } catch (const std::exception& e) {
    AAX_Trace(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: %s", e.what());
  } catch (...) {
    AAX_Trace(AAX_eTracePriority_Critical, "AAXRegisterPlugin exception caught: unknown");
  }
  return AAX_ERROR_UNKNOWN_EXCEPTION;
}
