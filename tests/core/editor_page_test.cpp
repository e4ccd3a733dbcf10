// The editor page loader the plug-in installs.

#include <gtest/gtest.h>

#include "support/PluginDriver.h"

using vorlak::test::PluginDriver;

TEST(EditorPage, LoaderIsInstalledAndDecodesThePage) {
  PluginDriver d;
  ASSERT_TRUE(d.plugin->pageLoader);
  // No web view exists on this platform: loading decodes and hands over, and must not fail.
  d.plugin->pageLoader();
  d.plugin->pageLoader();
}
