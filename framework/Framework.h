#pragma once

// The format-neutral plug-in framework in one include: parameters, configuration, host identity,
// state buffers and the preset bank, the API base with its UI timer, and the processor values. A
// format wrapper (vst3/, aax/) derives from IPlugAPIBase and IPlugProcessor and turns host calls
// into these hooks.

#include "framework/HostKind.h"
#include "framework/IEditorDelegate.h"
#include "framework/IParam.h"
#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"
#include "framework/IPluginBase.h"
#include "framework/PluginConfig.h"
#include "framework/PluginTypes.h"
#include "framework/PresetSlot.h"
#include "framework/Printf.h"
#include "framework/StateBuffer.h"
