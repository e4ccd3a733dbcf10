#pragma once
// What `vorlak-host editor` drives: one instance of a loaded module with its editor in a host window,
// the instance on an audio thread, and what the host heard from it, whatever the module's format.
// The editor command speaks to this alone; each plug-in format (VST 3, AAX) implements it. All of it
// runs on the thread that made it, the UI thread, which pumps the message loop; only the audio runs
// on a thread of its own.

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/AudioLoop.h"
#include "platform/loop/WinLoop.h"
#include "platform/webkit/WebKit.h"

namespace vorlak::host {

class EditorTarget {
 public:
  virtual ~EditorTarget() = default;

  // Whether the module loaded and its instance was made and initialised; why not.
  virtual bool Ok() const = 0;
  virtual const std::string& Error() const = 0;
  // "VST 3" or "AAX".
  virtual const char* Format() const = 0;

  // The instance on the audio loop (set up for the loop's sound) until StopAudio.
  virtual bool StartAudio(std::string& why) = 0;
  virtual void StopAudio() = 0;

  // The editor: made and attached to a host window at the size it asks for (false, with the reason,
  // when the plug-in offers none this host can show); taken away and given back, as when the user
  // closes and reopens the plug-in's window; the host's window resized by its user; closed for good.
  virtual bool OpenEditor(std::string& why) = 0;
  virtual bool DetachEditor() = 0;
  virtual bool AttachEditor() = 0;
  virtual bool HostResize(int width, int height) = 0;
  virtual void CloseEditor() = 0;
  // The parent the editor sits in: a window (HWND), or a view (NSView); null for the other kind.
  virtual winloop::HWND Window() const = 0;
  virtual webkit::NSView* HostView() const = 0;
  virtual int WindowWidth() const = 0;
  virtual int WindowHeight() const = 0;
  // When the editor was last attached.
  virtual std::chrono::steady_clock::time_point AttachTime() const = 0;

  // What a host's user does outside the editor: recalls a preset of the plug-in's bank by name, sets
  // a parameter ("NAME=VALUE": NAME its title, VALUE a text the plug-in reads), names the track.
  virtual bool RecallPreset(const std::string& name, std::string& why) = 0;
  virtual bool SetParameter(const std::string& assignment, std::string& why) = 0;
  virtual bool SetTrackName(const std::string& name, std::string& why) = 0;
  // The host's own value changes, one after the other, each a normalised value for the parameter the
  // format's own reference names (VST 3: its parameter ID; AAX: its identifier): made on this (the UI)
  // thread, or on another thread of the host's (VST 3: one made for the call, as hosts automating from
  // a thread of theirs do; AAX: the host's parameter-update thread). False, with the reason, when a
  // reference names nothing or the plug-in refused a value; the others are still made.
  virtual bool SetNormalized(const std::vector<std::pair<std::string, double>>& values, bool otherThread,
                             std::string& why) = 0;

  // What the host sees, for the control channel: its parameters with their values and texts; every
  // edit and notice the plug-in gave it, each with whether it came on `uiThread`; the editor's window,
  // its view and the plug-in's size requests; the output parameter changes of the processing calls.
  virtual nlohmann::json Parameters() = 0;
  virtual nlohmann::json HostCalls(std::thread::id uiThread) = 0;
  virtual nlohmann::json Frame(std::thread::id uiThread) = 0;
  virtual nlohmann::json Outputs() = 0;
};

// The instance of `module` (a VST 3 bundle or module, or an AAX module, told apart by the entry
// points it exports) for `audio`'s sound, with the host's name `hostName` where the format passes one.
std::unique_ptr<EditorTarget> MakeEditorTarget(const std::string& module, const std::string& hostName,
                                               AudioLoop& audio);

// Runs what the calling (UI) thread's loop holds now, messages and run-loop sources, without
// waiting. A host keeps its loop running while it takes an editor away, deletes the plug-in and
// unloads its module: work the plug-in had under way on this thread then ends while its code is
// still loaded.
void RunPendingUiWork();

// The formats' own.
std::unique_ptr<EditorTarget> MakeVst3EditorTarget(const std::string& module, const std::string& hostName,
                                                   AudioLoop& audio);
std::unique_ptr<EditorTarget> MakeAaxEditorTarget(const std::string& module, AudioLoop& audio);

}  // namespace vorlak::host
