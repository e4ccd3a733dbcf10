#include <gtest/gtest.h>

#include <string>

#include "core/VorlakK52.h"
#include "framework/StateBuffer.h"

using iplug::StateBuffer;

namespace {

// This program links the product compiled for AAX: the same chunk, with the AAX deliverable's
// version text.
TEST(AaxStateChunk, DefaultStateCarriesVersion100AtTheSameLength) {
  VorlakK52* plugin = new VorlakK52(iplug::InstanceInfo{});
  StateBuffer out;
  ASSERT_TRUE(plugin->WriteState(out));
  ASSERT_EQ(out.Size(), 687);
  const std::string text(reinterpret_cast<const char*>(out.Data()) + 4, 683);
  const std::string tail = "{\"name\":\"Dry/Wet\",\"value\":100.0}],\"version\":\"1.0.0\"}";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(plugin->ReadState(out, 0), 687);
  delete plugin;
}

}  // namespace
