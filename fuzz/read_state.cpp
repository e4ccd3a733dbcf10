// Any bytes as a stored state: the chunk reader (JSON or raw block) and the state compare.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "framework/StateBuffer.h"

using iplug::StateBuffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  VorlakK52& plugin = fuzzsupport::Plugin();
  // Like the host's main thread: the periodic update must not interleave with the restore.
  iplug::UiThreadScope ui(plugin.UiMutex());
  plugin.DefaultParamValues();

  StateBuffer buffer;
  if (size > 0 && !buffer.AppendBytes(data, static_cast<int32_t>(size))) return 0;
  const int end = plugin.ReadState(buffer, 0);
  // A result is -1 or a position inside the data.
  if (end < -1 || end > buffer.Size()) std::abort();
  fuzzsupport::CheckParameterRanges(plugin);

  // The same bytes read from an offset, and compared without being applied.
  if (size > 3) {
    const int offsetEnd = plugin.ReadState(buffer, 3);
    if (offsetEnd < -1 || offsetEnd > buffer.Size()) std::abort();
    fuzzsupport::CheckParameterRanges(plugin);
  }
  plugin.StateEquals(buffer.Data(), buffer.Size(), 0);
  return 0;
}
