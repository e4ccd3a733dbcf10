#pragma once
// Everything of our AAX stand-in that the plug-in's AAX wrapper, the module and the test host use.

#include "platform/aax/AAXChunk.h"
#include "platform/aax/AAXDescription.h"
#include "platform/aax/AAXEffect.h"
#include "platform/aax/AAXEntry.h"
#include "platform/aax/AAXGUI.h"
#include "platform/aax/AAXParameters.h"
#include "platform/aax/AAXServices.h"
#include "platform/aax/AAXTypes.h"
#include "platform/aax/AAXVorlakExtensions.h"
