/*
 * Checks how IdentifyHost turns a host's name into a host kind and keeps the version it is given.
 * Each case uses a new Bare plug-in, whose kind reads Unidentified until the first call. The
 * expected kinds are compared as plain integers.
 */
#include <gtest/gtest.h>

#include "framework/Framework.h"

namespace {

class Bare : public iplug::IPluginBase {
 public:
  Bare() : iplug::IPluginBase(iplug::PluginConfig{}) {}
};

}  // namespace

TEST(HostIdentification, NameFragmentsDecideTheKind) {
  struct Case {
    const char* name;
    int kind;
  };
  const Case cases[] = {
      {"REAPER", 1},
      {"Cubase Pro 12", 3},
      {"WaveLab Elements 11", 32},
      {"WaveLab 11", 31},
      {"Ableton Live 11", 9},
      {"Olive", 9},
      {"Bitwig Studio with live in its name", 9},  // an earlier fragment wins
      {"Bitwig Studio", 34},
      {"Ardour", 28},
      {"Mixbus 32C", 45},
      {"Logic Pro", 21},
      {"VST3PluginTestHost", 27},
      {"Blue Cat's VST Host", 44},
      {"My Standalone App", 24},
      {"www host", 35},
      {"Studio One", 0},
      {"", 0},
  };
  // A fresh instance per case, so no earlier identification carries over into the next name.
  for (const Case& c : cases) {
    Bare plugin;
    EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::Unidentified);
    plugin.IdentifyHost(c.name, 0);
    EXPECT_EQ(static_cast<int>(plugin.GetHostKind()), c.kind) << c.name;
  }
}

TEST(HostIdentification, OnlyTheFirst255BytesCount) {
  Bare plugin;
  // The 255 filler bytes push the fragment past the part that is read, so this name is not
  // recognised.
  std::string name(255, 'x');
  name += "reaper";
  plugin.IdentifyHost(name.c_str(), 0);
  EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::Unknown);
  plugin.IdentifyHost(nullptr, 7);
  EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::Unknown);
  EXPECT_EQ(plugin.GetHostVersion(), 7);
}
