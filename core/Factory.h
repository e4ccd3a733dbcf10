#pragma once
// Instance creation for every deliverable and the VST 3 module's factory.

#include "core/Framework.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IPluginFactory.h"

class VorlakK52;

// The class record the VST 3 factory publishes.
using VstClassInfo = Steinberg::PClassInfo2;

// Builds a new plug-in object. All instances of the process, whatever format creates them, are
// constructed one after the other under one lock, made on first use. A failed construction
// frees the memory and the lock before the exception leaves.
VorlakK52* AllocatePlugin(const iplug::InstanceInfo& info);

// The VST 3 class's create function: a new instance's IAudioProcessor, carrying the one
// reference the caller receives; null when construction failed (nothing may escape to a host).
Steinberg::Vst::IAudioProcessor* CreatePluginInstance(void* context);

namespace vorlak {

// The four words of the class ID, in the order of the profile's platform.
Steinberg::FUID PluginClassId();

// The class record, built once per process.
const VstClassInfo& PluginClassInfo();

// What the module's exported GetPluginFactory returns: the module's one factory with one
// more reference, built with its single class when there is none.
Steinberg::IPluginFactory* AcquirePluginFactory();

}  // namespace vorlak
