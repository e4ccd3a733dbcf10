/*
 * Pins every field of the plug-in configuration, plus the profile's name and editor timer period,
 * to fixed values. The test branches only where the linked format or profile changes a value.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ProductConfig.h"
#include "core/Profile.h"

// Built once per deliverable; VORLAK_FORMAT and VORLAK_PROFILE name the format and profile linked in.
TEST(Configuration, DeliverableValues) {
  const iplug::PluginConfig c = vorlak::MakePluginConfig();
  const std::string format = VORLAK_FORMAT;
  const std::string profile = VORLAK_PROFILE;
  // Comparing against the macro makes the test fail when a build links a profile other than the
  // one it was configured for.
  EXPECT_EQ(vorlak::profile::Name(), profile);

  EXPECT_EQ(c.paramCount, 20);
  EXPECT_EQ(c.presetCount, 13);
  EXPECT_STREQ(c.channelIO, "1-1 2-2");
  EXPECT_STREQ(c.pluginName, "VorlakK52");
  EXPECT_STREQ(c.productName, "VorlakK52");
  EXPECT_STREQ(c.makerName, "Vorlak");
  EXPECT_EQ(c.uniqueId, 0x56756461u);
  EXPECT_EQ(c.makerId, 0x56724C6Bu);
  EXPECT_EQ(c.latency, 0);
  EXPECT_TRUE(c.keepsStateChunks);
  EXPECT_TRUE(c.hasEditor);
  EXPECT_EQ(c.editorWidth, 800);
  EXPECT_EQ(c.editorHeight, 600);
  EXPECT_EQ(c.minEditorWidth, 266);
  EXPECT_EQ(c.maxEditorWidth, 2400);
  EXPECT_EQ(c.minEditorHeight, 200);
  EXPECT_EQ(c.maxEditorHeight, 1800);
  EXPECT_FALSE(c.hostResizable);

  // Only the aax deliverable expects the lower version word; every other format shares one value.
  if (format == "aax") {
    EXPECT_EQ(c.version, 0x00010000);
  } else {
    EXPECT_EQ(c.version, 0x00010100);
  }
  // Any profile other than mac must leave both bundle identifiers empty and use the slower 50 ms
  // editor timer.
  if (profile == "mac") {
    EXPECT_STREQ(c.bundleId, "com.Vorlak.vst3.VorlakK52");
    EXPECT_STREQ(c.appGroupId, "group.com.Vorlak.VorlakK52");
    EXPECT_EQ(vorlak::profile::EditorTimerPeriodMs(), 20);
  } else {
    EXPECT_STREQ(c.bundleId, "");
    EXPECT_STREQ(c.appGroupId, "");
    EXPECT_EQ(vorlak::profile::EditorTimerPeriodMs(), 50);
  }
}
