#pragma once

#include "framework/PluginTypes.h"

class VorlakK52;

// Builds a new plug-in object. All instances of the process, whatever format creates them, are
// constructed one after the other under one lock, made on first use. A failed construction
// frees the memory and the lock before the exception leaves.
VorlakK52* AllocatePlugin(const iplug::InstanceInfo& info);
