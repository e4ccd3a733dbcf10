/*
 * Release details for the VST 3 deliverable, which reports preset file errors.
 */
#include "core/Release.h"

namespace vorlak {

const char* BuildDate() { return "Sep 19 2024"; }  // 1.1.0

bool ReportsFileErrors() { return true; }

}  // namespace vorlak
