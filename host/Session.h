#pragma once
// One loaded module with one initialised instance of its audio effect class, and the settings a
// command line gives it: a preset by name and parameters by name.

#include <memory>
#include <string>
#include <vector>

#include "host/HostContext.h"
#include "host/Instance.h"
#include "host/Module.h"

namespace vorlak::host {

// "NAME=VALUE" as a command line gives it: false, with the reason, without a name or an "=".
bool SplitAssignment(const std::string& assignment, std::string& name, std::string& value, std::string& why);

// The bundle built beside this program (BUILD/VorlakK52.vst3 for BUILD/host/vorlak-host).
std::string DefaultBundlePath();

class Session {
 public:
  Session(const std::string& bundle, const std::string& hostName);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ok() const { return error.empty(); }
  const std::string& Error() const { return error; }
  Instance& Plugin() { return *instance; }
  // The component handler the instance reports its edits to.
  ComponentHandler& Handler() { return *handler; }
  // The conventions of the loaded module.
  const Steinberg::Conventions& Conventions() const { return module->Conventions(); }

  // Recalls a preset of the plug-in's bank by its exact name.
  bool RecallPreset(const std::string& name, std::string& why);
  // "NAME=VALUE": NAME is a parameter title, VALUE a display text or number the plug-in reads.
  bool SetParameter(const std::string& assignment, std::string& why);
  // A preset (when not empty), then each NAME=VALUE in turn, as a user would set them.
  bool Apply(const std::string& preset, const std::vector<std::string>& assignments, std::string& why);
  // The parameter id with this title, or -1.
  long FindParameter(const std::string& title) const;
  // Terminates and releases the instance and the host's objects it was given, and keeps the module
  // loaded, so that the host can run what the instance left on its UI loop while the code is there.
  // The module is unloaded when the session goes.
  void ReleaseInstance();

 private:
  std::unique_ptr<Module> module;
  ComPtr<HostApplication> application;
  ComPtr<ComponentHandler> handler;
  std::unique_ptr<Instance> instance;
  std::string error;
};

}  // namespace vorlak::host
