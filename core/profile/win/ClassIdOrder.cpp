/*
 * On Windows the VST 3 class ID takes the COM GUID byte layout.
 */
#include "core/Profile.h"

namespace vorlak::profile {

ClassIdByteOrder Vst3ClassIdByteOrder() { return ClassIdByteOrder::ComGuid; }

}  // namespace vorlak::profile
