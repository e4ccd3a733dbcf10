#pragma once
// Everything of the VST 3 binary interface that the plug-in and the host tool use.

#include "platform/vst3/Conventions.h"
#include "platform/vst3/FUnknown.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IHostApplication.h"
#include "platform/vst3/IPluginFactory.h"
#include "platform/vst3/Types.h"
#include "platform/vst3/Uid.h"
