/*
 * On macOS the VST 3 class ID's words are laid out big-endian.
 */
#include "core/Profile.h"

namespace vorlak::profile {

ClassIdByteOrder Vst3ClassIdByteOrder() { return ClassIdByteOrder::BigEndianWords; }

}  // namespace vorlak::profile
