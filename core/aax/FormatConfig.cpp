#include "core/ProductConfig.h"

namespace vorlak {

// The AAX deliverable has stayed at 1.0.0.
int32_t FormatVersion() { return 0x00010000; }

}  // namespace vorlak
