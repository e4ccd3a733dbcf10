// vorlak-host is a Linux program, so its own conventions are the non-COM ones. They decide nothing
// in its talk with a module: every identifier it passes and every code it reads or returns there
// follows the conventions of that module (Module::Conventions), so one host serves both profiles.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kNonComConventions; }
