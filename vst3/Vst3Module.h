#pragma once
// The VST 3 module's one factory. The product describes itself once; the module builds a factory
// with that single class whenever a host asks and none exists.

#include "platform/vst3/IPluginFactory.h"

namespace iplug {

// What the product publishes through the module's factory.
struct Vst3ModuleDescription {
  Steinberg::PFactoryInfo factoryInfo;
  Steinberg::PClassInfo2 classInfo;
  // Returns a new instance carrying one reference for the caller, or null.
  Steinberg::FUnknown* (*create)(void* context);
};

// Defined by the product; built once per process.
const Vst3ModuleDescription& DescribeVst3Module();

// What the module's exported GetPluginFactory returns: the module's one factory with one more
// reference, built with its single class when there is none.
Steinberg::IPluginFactory* AcquirePluginFactory();

}  // namespace iplug
