// The VST 3 side of `vorlak-host editor`: the instance of a module's audio effect class, its editor
// view in a host window (or view), the component handler's record and the processing's outputs.
#include <charconv>
#include <memory>
#include <thread>

#include "host/EditorHost.h"
#include "host/EditorTarget.h"
#include "host/RealtimeAudio.h"
#include "host/Session.h"
#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;
using nlohmann::json;

namespace {

// Gives the name each handler record kind has in the host-calls JSON; "?" covers any value outside
// the four enumerators.
const char* CallName(ComponentHandler::Call call) {
  switch (call) {
    case ComponentHandler::Call::BeginEdit:
      return "beginEdit";
    case ComponentHandler::Call::PerformEdit:
      return "performEdit";
    case ComponentHandler::Call::EndEdit:
      return "endEdit";
    case ComponentHandler::Call::RestartComponent:
      return "restartComponent";
  }
  return "?";
}

class Vst3EditorTarget final : public EditorTarget {
 public:
  Vst3EditorTarget(const std::string& module, const std::string& hostName, AudioLoop& loop)
      : session(module, hostName) {
    // When the session fails, audio and editor stay null. The audio and editor methods dereference
    // them, so callers check Ok() first.
    if (!session.Ok()) return;
    audio = std::make_unique<RealtimeAudio>(session.Plugin(), loop);
    editor = std::make_unique<EditorHost>(session.Plugin());
  }
  ~Vst3EditorTarget() override {
    // The editor and the audio go before the instance, and the instance before the module, with the
    // UI loop run once the editor has gone and once the instance has, so that what they had under
    // way on this thread ends while the module is still loaded.
    editor.reset();
    RunPendingUiWork();
    audio.reset();
    session.ReleaseInstance();
    RunPendingUiWork();
  }

  bool Ok() const override { return session.Ok(); }
  const std::string& Error() const override { return session.Error(); }
  const char* Format() const override { return "VST 3"; }

  bool StartAudio(std::string& why) override { return audio->Start(why); }
  void StopAudio() override { audio->Stop(); }

  bool OpenEditor(std::string& why) override { return editor->Open(why); }
  bool DetachEditor() override { return editor->Detach(); }
  bool AttachEditor() override { return editor->Attach(); }
  bool HostResize(int width, int height) override { return editor->HostResize(width, height); }
  void CloseEditor() override { editor->Close(); }
  winloop::HWND Window() const override { return editor->Window(); }
  webkit::NSView* HostView() const override { return editor->HostView(); }
  int WindowWidth() const override { return editor->WindowWidth(); }
  int WindowHeight() const override { return editor->WindowHeight(); }
  std::chrono::steady_clock::time_point AttachTime() const override { return editor->AttachTime(); }

  bool RecallPreset(const std::string& name, std::string& why) override { return session.RecallPreset(name, why); }
  bool SetParameter(const std::string& assignment, std::string& why) override {
    return session.SetParameter(assignment, why);
  }
  bool SetTrackName(const std::string& name, std::string& why) override {
    // A track name reaches the plug-in only through its channel-context listener interface;
    // without that interface, the method reports why and does nothing.
    auto listener = session.Plugin().Query<Vst::ChannelContext::IInfoListener>();
    if (!listener) {
      why = "the plug-in does not listen to channel information";
      return false;
    }
    auto info = ChannelContextInfo(name, session.Conventions());
    return listener->setChannelContextInfos(info.Get()) == kResultTrue;
  }

  // The loop carries on after a failure, so later values are still set and why holds only the last
  // failure. Each reference must parse as a whole decimal number: "12" sets ID 12, while "12a"
  // leaves characters unconsumed and is rejected.
  bool SetNormalized(const std::vector<std::pair<std::string, double>>& values, bool otherThread,
                     std::string& why) override {
    Vst::IEditController* controller = session.Plugin().Controller();
    bool ok = true;
    const auto set = [&] {
      for (const auto& [reference, value] : values) {
        unsigned long id = 0;
        const char* end = reference.data() + reference.size();
        if (std::from_chars(reference.data(), end, id).ptr != end) {
          why = "no parameter ID: " + reference;
          ok = false;
        } else if (controller->setParamNormalized(static_cast<Vst::ParamID>(id), value) != kResultOk) {
          why = "the plug-in refused " + reference;
          ok = false;
        }
      }
    };
    // With otherThread the loop runs on a new thread and is joined straight away, so the
    // controller sees calls from a thread other than the caller's, and ok and why are read only
    // once that thread has finished.
    if (otherThread)
      std::thread(set).join();
    else
      set();
    return ok;
  }

  json Parameters() override {
    Vst::IEditController* controller = session.Plugin().Controller();
    json list = json::array();
    for (int32 i = 0; i < controller->getParameterCount(); ++i) {
      Vst::ParameterInfo info{};
      // Any index whose info query fails is left out of the list.
      if (controller->getParameterInfo(i, &info) != kResultTrue) continue;
      const double normalised = controller->getParamNormalized(info.id);
      String128 text{};
      // The result is not checked; text starts zeroed, so a refused query gives an empty string.
      controller->getParamStringByValue(info.id, normalised, text);
      list.push_back({{"id", info.id},
                      {"title", Text::Utf16ToUtf8(info.title, 128)},
                      {"normalized", normalised},
                      {"plain", controller->normalizedParamToPlain(info.id, normalised)},
                      {"text", Text::Utf16ToUtf8(text, 128)}});
    }
    return list;
  }

  json HostCalls(std::thread::id uiThread) override {
    json calls = json::array();
    for (const auto& r : session.Handler().Records()) {
      json call{{"call", CallName(r.call)}, {"uiThread", r.thread == uiThread}};
      // A restartComponent record carries its flags in the id field, so it shows "flags" and no
      // value.
      if (r.call == ComponentHandler::Call::RestartComponent) {
        call["flags"] = r.id;
      } else {
        call["id"] = r.id;
        call["value"] = r.value;
      }
      calls.push_back(std::move(call));
    }
    return calls;
  }

  json Frame(std::thread::id uiThread) override {
    json requests = json::array();
    for (const auto& r : editor->Frame().Requests())
      requests.push_back({{"width", r.width}, {"height", r.height}, {"uiThread", r.thread == uiThread}});
    // Without a view, size stays zeroed and the view reports 0 by 0.
    ViewRect size{};
    if (editor->View()) editor->View()->getSize(&size);
    return {{"window", {{"width", editor->WindowWidth()}, {"height", editor->WindowHeight()}}},
            {"view", {{"width", size.right - size.left}, {"height", size.bottom - size.top}}},
            {"requests", requests}};
  }

  json Outputs() override {
    json last = json::object();
    // JSON object keys are strings, so each parameter ID is written as its decimal text.
    for (const auto& [id, value] : audio->LastOutputValues()) last[std::to_string(id)] = value;
    return {{"points", audio->OutputPointCount()}, {"last", last}};
  }

 private:
  // Declared before audio and editor, so member destruction would also end the session last,
  // matching the destructor's explicit order.
  Session session;
  std::unique_ptr<RealtimeAudio> audio;
  std::unique_ptr<EditorHost> editor;
};

}  // namespace

std::unique_ptr<EditorTarget> MakeVst3EditorTarget(const std::string& module, const std::string& hostName,
                                                   AudioLoop& audio) {
  return std::make_unique<Vst3EditorTarget>(module, hostName, audio);
}

}  // namespace vorlak::host
