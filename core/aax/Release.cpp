#include "core/Release.h"

namespace vorlak {

const char* BuildDate() { return "Jul 15 2024"; }  // 1.0.0

// The AAX deliverable prints nothing on standard output.
bool ReportsFileErrors() { return false; }

}  // namespace vorlak
