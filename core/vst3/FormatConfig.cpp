/*
 * Gives the version that MakePluginConfig stores for the VST 3 deliverable.
 */
#include "core/ProductConfig.h"

namespace vorlak {

int32_t FormatVersion() { return 0x00010100; }  // 1.1.0

}  // namespace vorlak
