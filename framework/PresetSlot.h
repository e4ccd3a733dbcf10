#pragma once

#include "framework/StateBuffer.h"

namespace iplug {

// One entry of the preset bank.
struct PresetSlot {
  bool initialised = false;
  char name[256] = "empty";
  StateBuffer data{4096};
};

}  // namespace iplug
