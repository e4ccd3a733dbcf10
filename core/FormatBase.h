#pragma once

// The plug-in's format base, chosen per module target: the product's sources are compiled once
// for each format, with VORLAK_FORMAT_AAX defined for the AAX module and not for the VST 3 ones.

#if defined(VORLAK_FORMAT_AAX)
#include "aax/IPlugAAX.h"
namespace vorlak {
using FormatBase = iplug::IPlugAAX;
}
#else
#include "vst3/IPlugVST3.h"
namespace vorlak {
using FormatBase = iplug::IPlugVST3;
}
#endif
