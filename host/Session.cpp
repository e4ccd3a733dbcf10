/*
 * Builds a session step by step: load the module, take its factory, find an audio effect class,
 * make the host application and component handler in the module's conventions, then create the
 * instance with them. A failed step stores its reason in error and stops there, so Ok() reports
 * the first failure. Settings then go through the controller by parameter title and display text.
 * Teardown releases the instance and host objects before the module.
 */
#include "host/Session.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/vst3/IVorlakExtensions.h"
#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;

std::string DefaultBundlePath() {
  char self[PATH_MAX] = {};
  // readlink writes no terminating zero, so only its returned length n is used.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./vorlak-host");
  // Each cut drops the last path part: /opt/b/host/vorlak-host becomes /opt/b/VorlakK52.vst3; if
  // readlink fails, ./vorlak-host is cut to "." and gives ./VorlakK52.vst3.
  dir = dir.substr(0, dir.find_last_of('/'));  // BUILD/host
  dir = dir.substr(0, dir.find_last_of('/'));  // BUILD
  return dir + "/VorlakK52.vst3";
}

Session::Session(const std::string& bundle, const std::string& hostName) : module(std::make_unique<Module>(bundle)) {
  if (!module->Loaded()) {
    error = module->Error();
    return;
  }
  auto factory = module->Factory();
  if (!factory) {
    error = "GetPluginFactory returned no factory";
    return;
  }
  TUID cid{};
  bool found = false;
  // The loop ends at the first match, so only the first class with the "Audio Module Class"
  // category is used.
  for (int32 i = 0; i < factory->countClasses() && !found; ++i) {
    PClassInfo info{};
    if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, "Audio Module Class") == 0) {
      std::memcpy(cid, info.cid, sizeof cid);
      found = true;
    }
  }
  if (!found) {
    error = "the module offers no audio effect class";
    return;
  }
  // The host's objects speak the module's conventions, whichever platform it was built for.
  application = HostApplication::Make(hostName, module->Conventions());
  handler = ComponentHandler::Make(module->Conventions());
  instance = std::make_unique<Instance>(factory, cid, application.Get(), handler.Get());
  if (!instance->Ok()) error = instance->Error();
}

Session::~Session() {
  ReleaseInstance();  // the instance goes before the module that holds its code
  module.reset();
}

void Session::ReleaseInstance() {
  instance.reset();
  // The handler and application are released after the instance, which was given pointers to them.
  handler.Reset();
  application.Reset();
}

bool Session::RecallPreset(const std::string& name, std::string& why) {
  auto presets = instance->Query<IPresetAccess>();
  if (!presets) {
    why = "the plug-in offers no preset access";
    return false;
  }
  if (presets->recallPreset(name.c_str()) == kResultOk) return true;
  // On a miss, the reason lists each preset whose name can be read, one per line, so the user sees
  // the choices.
  why = "no preset named \"" + name + "\"; the presets are:";
  char8 text[256];
  for (int32 i = 0; i < presets->getPresetCount(); ++i)
    if (presets->getPresetName(i, text, sizeof text) == kResultOk) why += std::string("\n  ") + text;
  return false;
}

bool Session::Apply(const std::string& preset, const std::vector<std::string>& assignments, std::string& why) {
  if (!preset.empty() && !RecallPreset(preset, why)) return false;
  for (const std::string& assignment : assignments)
    if (!SetParameter(assignment, why)) return false;
  return true;
}

long Session::FindParameter(const std::string& title) const {
  Vst::IEditController* controller = instance->Controller();
  for (int32 i = 0; i < controller->getParameterCount(); ++i) {
    Vst::ParameterInfo info{};
    // Titles are compared exactly after conversion from UTF-16, up to 128 units, and the first
    // match wins.
    if (controller->getParameterInfo(i, &info) == kResultOk && Text::Utf16ToUtf8(info.title, 128) == title)
      return static_cast<long>(info.id);
  }
  return -1;
}

bool SplitAssignment(const std::string& assignment, std::string& name, std::string& value, std::string& why) {
  const size_t eq = assignment.find('=');
  // An empty name is refused but an empty value is not: "Gain=" yields an empty value and leaves
  // the plug-in to judge it.
  if (eq == std::string::npos || eq == 0) {
    why = "expected NAME=VALUE, got \"" + assignment + "\"";
    return false;
  }
  name = assignment.substr(0, eq);
  value = assignment.substr(eq + 1);
  return true;
}

bool Session::SetParameter(const std::string& assignment, std::string& why) {
  std::string title;
  std::string value;
  if (!SplitAssignment(assignment, title, value, why)) return false;
  const long id = FindParameter(title);
  if (id < 0) {
    why = "no parameter named \"" + title + "\"";
    return false;
  }
  String128 text{};
  Text::Utf8ToUtf16(value, text);
  Vst::ParamValue normalised = 0.0;
  Vst::IEditController* controller = instance->Controller();
  // The plug-in turns the display text into its normalised value, so VALUE must be text it parses
  // for that parameter.
  if (controller->getParamValueByString(static_cast<Vst::ParamID>(id), text, &normalised) != kResultOk) {
    why = "\"" + value + "\" is no value of \"" + title + "\"";
    return false;
  }
  controller->setParamNormalized(static_cast<Vst::ParamID>(id), normalised);
  return true;
}

}  // namespace vorlak::host
