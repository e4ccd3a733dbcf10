// The AAX side of `vorlak-host editor`: the module registered as an AAX host registers it, one
// instance of its effect made from the description (effect-parameters object and GUI), its editor in
// a window the host hands the GUI through a view container, host value changes made on a
// parameter-update thread of the host's own, and the controller's record of what the effect told
// the host (touches, values, releases).
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "host/EditorTarget.h"
#include "host/Session.h"
#include "host/aax/AaxInstance.h"
#include "host/aax/AaxModule.h"
#include "host/aax/HostWindow.h"
#include "platform/aax/AAXGUI.h"
#include "platform/aax/AAXVorlakExtensions.h"
#include "platform/aax/RecordingCollection.h"
#include "platform/aax/RecordingServices.h"

namespace vorlak::host {

using nlohmann::json;
using aaxhost::HostWindow;
using aaxhost::RecordingController;

namespace {

// The host's parameter-update thread: the value changes the host makes reach the effect there, one
// after the other. The caller waits for each.
class ParameterUpdateThread {
 public:
  ParameterUpdateThread() : thread([this] { Run(); }) {}
  ~ParameterUpdateThread() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    thread.join();
  }

  void RunAndWait(std::function<void()> job) {
    std::unique_lock lock(mutex);
    const unsigned long ticket = ++posted;
    jobs.push_back(std::move(job));
    wake.notify_all();
    wake.wait(lock, [&] { return done >= ticket; });
  }

 private:
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !jobs.empty(); });
      if (jobs.empty()) return;
      std::function<void()> job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
      ++done;
      wake.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  unsigned long posted = 0;
  unsigned long done = 0;
  bool stopping = false;
  std::thread thread;
};

// The whole pixels of an extent the GUI gave, as the host shows them: held at the ends of the int
// range (NaN as 0), where converting a float beyond it is undefined.
int Pixels(float extent) {
  const double v = extent;
  return v == v ? static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX))) : 0;
}

const char* CallName(RecordingController::Call call) {
  switch (call) {
    case RecordingController::Call::Touch:
      return "touch";
    case RecordingController::Call::Set:
      return "set";
    case RecordingController::Call::Release:
      return "release";
  }
  return "?";
}

class AaxEditorTarget final : public EditorTarget {
 public:
  AaxEditorTarget(const std::string& path, AudioLoop& loop) : module(path), loop(loop) {
    if (!module.Loaded()) {
      error = module.Error();
      return;
    }
    // No services of the host's: the module traces to standard error.
    if (module.Startup(nullptr) != AAX_SUCCESS) {
      error = "ACFStartup failed";
      return;
    }
    if (const AAX_Result result = module.RegisterPlugin(&collection); result != AAX_SUCCESS) {
      error = "ACFRegisterPlugin answered " + std::to_string(result);
      return;
    }
    if (collection.Effects().empty()) {
      error = "the module registered no effect";
      return;
    }
    const aaxhost::RecordingEffectDescriptor& effect = *collection.Effects().front().descriptor;
    // The component for the sound's channels: mono in and out, or stereo.
    const AAX_EStemFormat stem = loop.Channels() == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    const aaxhost::RecordingComponentDescriptor* component = nullptr;
    for (const auto* c : effect.Components()) {
      const auto* properties = c->Properties();
      const auto input = properties ? properties->Get(AAX_eProperty_InputStemFormat) : std::nullopt;
      if (input && static_cast<std::uint32_t>(*input) == stem) component = c;
    }
    if (component == nullptr) {
      error = "the effect has no " + std::to_string(loop.Channels()) + "-channel component";
      return;
    }
    controller = std::make_unique<RecordingController>(loop.SampleRate(), stem, stem);
    instance = std::make_unique<aaxhost::AaxInstance>(effect, *component, controller.get());
    if (!instance->Ok()) error = instance->Error();
  }

  ~AaxEditorTarget() override {
    // As an AAX host closes a plug-in: the GUI's view container taken away, the audio stopped and
    // the host's own threads ended, then the GUI deleted and the effect after it, with the UI loop
    // run after each, so that what they had under way on this thread ends while their code is
    // there; the module is shut down and unloaded last (its member goes last).
    CloseEditor();
    RunPendingUiWork();
    StopAudio();
    parameterThread.reset();
    if (instance) {
      instance->DeleteGui();
      RunPendingUiWork();
      instance->DeleteEffect();
      RunPendingUiWork();
    }
    instance.reset();
  }

  bool Ok() const override { return error.empty(); }
  const std::string& Error() const override { return error; }
  const char* Format() const override { return "AAX"; }

  bool StartAudio(std::string&) override {
    instance->SetTransportPlaying(true);
    loop.Start([this](const float* const* inputs, float* const* outputs, int frames) {
      instance->Process(inputs, outputs, frames);
    });
    return true;
  }
  void StopAudio() override { loop.Stop(); }

  bool OpenEditor(std::string& why) override {
    AAX_IEffectGUI* gui = instance->Gui();
    AAX_Point size;
    if (gui == nullptr || gui->GetViewSize(&size) != AAX_SUCCESS ||
        !AAX_ViewSizeInPixels(size, &hostWindow.width, &hostWindow.height)) {
      why = "the effect's GUI gives no view size";
      return false;
    }
    return AttachEditor();
  }
  bool AttachEditor() override {
    if (attached) return false;
    attachTime = std::chrono::steady_clock::now();
    attached = instance->Gui()->SetViewContainer(&hostWindow) == AAX_SUCCESS;
    return attached;
  }
  bool DetachEditor() override {
    if (!attached) return false;
    attached = false;
    return instance->Gui()->SetViewContainer(nullptr) == AAX_SUCCESS;
  }
  bool HostResize(int width, int height) override {
    if (!attached) return false;
    const AAX_Point size{static_cast<float>(width), static_cast<float>(height)};
    if (instance->Gui()->ViewResized(size) != AAX_SUCCESS) return false;
    hostWindow.width = width;
    hostWindow.height = height;
    return true;
  }
  void CloseEditor() override {
    if (instance && instance->Gui()) DetachEditor();
  }
  winloop::HWND Window() const override { return hostWindow.Handle(); }
  webkit::NSView* HostView() const override { return nullptr; }
  int WindowWidth() const override { return hostWindow.width; }
  int WindowHeight() const override { return hostWindow.height; }
  std::chrono::steady_clock::time_point AttachTime() const override { return attachTime; }

  bool RecallPreset(const std::string& name, std::string& why) override {
    auto* presets = dynamic_cast<AAX_IVorlakPresetAccess*>(&instance->Effect());
    if (presets == nullptr) {
      why = "the plug-in offers no preset access";
      return false;
    }
    if (presets->RecallPreset(name.c_str()) == AAX_SUCCESS) return true;
    why = "no preset named \"" + name + "\"; the presets are:";
    for (std::int32_t i = 0; i < presets->GetPresetCount(); ++i) {
      std::string preset;
      if (presets->GetPresetName(i, &preset) == AAX_SUCCESS) why += "\n  " + preset;
    }
    return false;
  }

  bool SetParameter(const std::string& assignment, std::string& why) override {
    std::string title;
    std::string text;
    if (!SplitAssignment(assignment, title, text, why)) return false;
    const AAX_CParameter* parameter = nullptr;
    std::int32_t count = 0;
    instance->Effect().GetNumberOfParameters(&count);
    for (std::int32_t i = 0; i < count && parameter == nullptr; ++i) {
      const AAX_CParameter* p = instance->Effect().GetParameter(i);
      if (p && p->Name() == title) parameter = p;
    }
    if (parameter == nullptr) {
      why = "no parameter named \"" + title + "\"";
      return false;
    }
    double normalised = 0.0;
    if (!parameter->TextToValue(text, &normalised)) {
      why = "\"" + text + "\" is no value of \"" + title + "\"";
      return false;
    }
    return SetNormalized({{parameter->Identifier(), normalised}}, true, why);
  }

  bool SetNormalized(const std::vector<std::pair<std::string, double>>& values, bool otherThread,
                     std::string& why) override {
    bool ok = true;
    const auto update = [&] {
      for (const auto& [identifier, value] : values)
        if (!Update(identifier, value, why)) ok = false;
    };
    if (otherThread)
      ParameterThread().RunAndWait(update);
    else
      update();
    return ok;
  }

  bool SetTrackName(const std::string& name, std::string&) override {
    // The name's text with its terminating NUL.
    return instance->Effect().NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, name.c_str(),
                                                   static_cast<std::uint32_t>(name.size() + 1)) == AAX_SUCCESS;
  }

  json Parameters() override {
    json list = json::array();
    std::int32_t count = 0;
    instance->Effect().GetNumberOfParameters(&count);
    for (std::int32_t i = 0; i < count; ++i) {
      const AAX_CParameter* p = instance->Effect().GetParameter(i);
      if (p == nullptr) continue;
      const double normalised = p->NormalizedValue();
      std::string text;
      p->ValueToText(normalised, &text);
      list.push_back({{"id", p->Identifier()}, {"title", p->Name()}, {"normalized", normalised}, {"text", text}});
    }
    return list;
  }

  json HostCalls(std::thread::id uiThread) override {
    json calls = json::array();
    for (const auto& r : controller->Records()) {
      json call{{"call", CallName(r.call)}, {"id", r.identifier}, {"uiThread", r.thread == uiThread}};
      if (r.call == RecordingController::Call::Set) call["value"] = r.value;
      calls.push_back(std::move(call));
    }
    return calls;
  }

  json Frame(std::thread::id uiThread) override {
    json requests = json::array();
    for (const auto& r : hostWindow.Requests())
      requests.push_back({{"width", r.width}, {"height", r.height}, {"uiThread", r.thread == uiThread}});
    AAX_Point view;
    instance->Gui()->GetViewSize(&view);
    return {{"window", {{"width", hostWindow.width}, {"height", hostWindow.height}}},
            {"view", {{"width", Pixels(view.horz)}, {"height", Pixels(view.vert)}}},
            {"requests", requests}};
  }

  // An AAX processing callback has no output parameter changes: what the audio thread changes
  // reaches the host from the UI thread.
  json Outputs() override { return {{"points", 0}, {"last", json::object()}}; }

 private:
  // One value change of the host's own, on the calling thread: the effect takes it, and the GUI
  // hears of it, from the same thread, when it changed the host's side.
  bool Update(const std::string& identifier, double value, std::string& why) {
    AAX_IEffectParameters& effect = instance->Effect();
    double before = 0.0;
    if (effect.GetParameterNormalizedValue(identifier.c_str(), &before) != AAX_SUCCESS) {
      why = "no parameter with the identifier " + identifier;
      return false;
    }
    if (const AAX_Result result = effect.UpdateParameterNormalizedValue(identifier.c_str(), value);
        result != AAX_SUCCESS) {
      why = "the effect refused " + identifier + " (" + std::to_string(result) + ")";
      return false;
    }
    double after = before;
    effect.GetParameterNormalizedValue(identifier.c_str(), &after);
    if (after != before && instance->Gui()) instance->Gui()->ParameterUpdated(identifier.c_str());
    return true;
  }

  ParameterUpdateThread& ParameterThread() {
    if (!parameterThread) parameterThread = std::make_unique<ParameterUpdateThread>();
    return *parameterThread;
  }

  aaxhost::AaxModule module;
  AudioLoop& loop;
  aaxhost::RecordingCollection collection;
  std::unique_ptr<RecordingController> controller;
  std::unique_ptr<aaxhost::AaxInstance> instance;
  std::unique_ptr<ParameterUpdateThread> parameterThread;
  HostWindow hostWindow;
  bool attached = false;
  std::chrono::steady_clock::time_point attachTime;
  std::string error;
};

}  // namespace

std::unique_ptr<EditorTarget> MakeAaxEditorTarget(const std::string& module, AudioLoop& audio) {
  return std::make_unique<AaxEditorTarget>(module, audio);
}

}  // namespace vorlak::host
