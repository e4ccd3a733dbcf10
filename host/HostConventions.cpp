// vorlak-host is a Linux program, so its own VST 3 conventions are the non-COM ones, which every
// module it loads speaks so far.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kNonComConventions; }
