#pragma once
// The product as the VST 3 module's factory publishes it.

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IPluginFactory.h"

// The class's create function: a new instance's IAudioProcessor, carrying the one reference the
// caller receives; null when construction failed (nothing may escape to a host).
Steinberg::Vst::IAudioProcessor* CreatePluginInstance(void* context);

namespace vorlak {

// The four words of the class ID, in the order of the profile's platform.
Steinberg::FUID PluginClassId();

// The class record, built once per process.
const Steinberg::PClassInfo2& PluginClassInfo();

}  // namespace vorlak
