// The AAX editor sits in a window of the host's.
#include "platform/aax/AAXGUI.h"

AAX_EViewContainerType AAX_PlatformViewContainerType() { return AAX_eViewContainer_Type_HWND; }
