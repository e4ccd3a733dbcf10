#pragma once

#include "core/VorlakK52.h"

// Reaches state that only the audio chain writes, for tests that start from a given point.
class VorlakK52TestAccess {
 public:
  static void SetGainReductionHold(VorlakK52& plugin, double linear) { plugin.grPeakHold.store(linear); }
};
