#pragma once
// A plug-in with a recording editor attached, in a home folder of the test's own.

#include <memory>

#include "FilesTestSupport.h"
#include "bridge/RecordingWebView.h"

namespace filestest {

// Sets a parameter as the host would, applied at once.
inline void SetAsHost(VorlakK52& plugin, int index, double plain) {
  iplug::IParam* p = plugin.GetParam(index);
  p->Set(p->SnapAndClamp(plain));
  plugin.ApplyParamChange(index, ParamChangeSource::Host, -1);
}

class PluginHome : public SettingsHome {
 protected:
  void SetUp() override {
    SettingsHome::SetUp();
    plugin = MakePlugin();
    log = bridgetest::AttachRecordingEditor(*plugin);
  }
  void TearDown() override {
    plugin.reset();
    SettingsHome::TearDown();
  }

  void Set(int index, double plain) { SetAsHost(*plugin, index, plain); }

  PluginPtr plugin;
  std::shared_ptr<bridgetest::WebViewLog> log;
};

}  // namespace filestest
