#include "vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/vst3/Strings.h"
#include "platform/vst3/IRunLoop.h"
#include "vst3/HostRunLoopTimer.h"
#include "vst3/IPlugVST3View.h"
#include "vst3/Vst3StateStream.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool ValidDirection(BusDirection dir) { return dir == kInput || dir == kOutput; }

// A normalised value from a host: NaN means nothing and is refused; the rest is clamped.
bool Normalised(double v, double& out) {
  if (std::isnan(v)) return false;
  out = v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
  return true;
}

// The bypass is an on/off parameter with one step: normalised 0 or 1, on above the middle, as the
// processing follows it.
double BypassStep(double normalised) { return IsFrameworkBypassOn(normalised) ? 1.0 : 0.0; }

// Counts a restore the host makes itself for as long as it runs.
class HostRestoreScope {
 public:
  explicit HostRestoreScope(int& depth) : depth(depth) { ++depth; }
  ~HostRestoreScope() { --depth; }
  HostRestoreScope(const HostRestoreScope&) = delete;
  HostRestoreScope& operator=(const HostRestoreScope&) = delete;

 private:
  int& depth;
};

// The host's name goes into a 128-byte UTF-8 buffer; never cut a character in half.
std::string HostNameFromUtf16(const TChar* name) {
  std::string text = Text::Utf16ToUtf8(name, 128);
  size_t cut = text.size() > 127 ? 127 : text.size();
  while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

}  // namespace

IPlugVST3::IPlugVST3(const InstanceInfo&, const PluginConfig& config, int timerPeriodMs)
    : IPlugAPIBase(config, timerPeriodMs), channelConfigs(ParseChannelIO(config.channelIO)) {
  for (auto& arr : busArrangement) arr.store(SpeakerArr::kStereo);
  for (auto& a : busActive) a.store(true);
}

IPlugVST3::~IPlugVST3() {
  StopTimer();
  ReleaseHostObjects();
}

void IPlugVST3::ReleaseHostObjects() {
  if (hostApplication) {
    hostApplication->release();
    hostApplication = nullptr;
  }
  if (componentHandler) {
    componentHandler->release();
    componentHandler = nullptr;
  }
}

void IPlugVST3::SetBypassParamNormalized(double value) {
  double v;
  if (Normalised(value, v)) bypassParamValue.store(v, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// IPluginBase

tresult IPlugVST3::initialize(FUnknown* context) {
  UiThreadScope ui(UiMutex());
  // Hosts that see both roles may initialise twice; the second call must change nothing.
  if (initialized) return kResultFalse;
  if (!context) return kInvalidArgument;

  // A context without the application interface is still a host context: the instance then
  // simply stays unidentified.
  void* app = nullptr;
  if (context->queryInterface(IHostApplication::iid.Raw(), &app) == kResultOk && app) {
    hostApplication = static_cast<IHostApplication*>(app);  // keeps the reference the query added
    String128 name{};
    if (hostApplication->getName(name) == kResultOk) {
      name[127] = 0;
      hostName = HostNameFromUtf16(name);
    }
    if (GetHostKind() == HostKind::Unidentified) IdentifyHost(hostName.c_str(), 0);
  }
  // A host that offers its own run loop (Linux hosts) serves the UI timer from it: that is the loop
  // its UI thread runs, where the platform's loop may never run.
  void* loop = nullptr;
  if (context->queryInterface(Linux::IRunLoop::iid.Raw(), &loop) == kResultOk && loop) {
    auto* runLoop = static_cast<Linux::IRunLoop*>(loop);
    if (auto timer = HostRunLoopTimer::Create(runLoop, TimerPeriodMs(), [this] { Tick(); }))
      ReplaceTimer(std::move(timer));
    runLoop->release();
  }
  initialized = true;
  NotifyAllParamsChanged(ParamChangeSource::Initial);
  return kResultOk;
}

tresult IPlugVST3::terminate() {
  UiThreadScope ui(UiMutex());
  // Hosts may terminate through both roles; only the first call does anything.
  if (!initialized) return kResultFalse;
  ReleaseHostObjects();
  processing.store(false);
  if (IsActive()) Deactivate([] {});
  initialized = false;
  return kResultOk;
}

// ---------------------------------------------------------------------------------------------
// IComponent

tresult IPlugVST3::getControllerClassId(TUID) {
  // The controller is this object: there is no separate class.
  return kNotImplemented;
}

tresult IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }

int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir) { return type == kAudio && ValidDirection(dir) ? 1 : 0; }

tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) {
  UiThreadScope ui(UiMutex());
  if (!bus || type != kAudio || !ValidDirection(dir) || index != 0) return kInvalidArgument;
  *bus = BusInfo{};
  bus->mediaType = kAudio;
  bus->direction = dir;
  bus->channelCount = SpeakerArr::getChannelCount(busArrangement[dir].load());
  Text::Utf8ToUtf16(dir == kInput ? "Input" : "Output", bus->name);
  bus->busType = kMain;
  bus->flags = BusInfo::kDefaultActive;
  return kResultTrue;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
  // No UI lock: hosts may call this from their audio thread.
  if (type != kAudio || !ValidDirection(dir) || index != 0) return kInvalidArgument;
  busActive[dir].store(state != 0);
  return kResultOk;
}

tresult IPlugVST3::setActive(TBool state) {
  UiThreadScope ui(UiMutex());
  const bool on = state != 0;
  // Hosts deactivate instances they never activated (Ardour, while scanning): say no, change nothing.
  if (IsActive() == on) return kResultFalse;
  if (on) {
    Activate();
  } else {
    // Deactivation ends processing too, for hosts that skip setProcessing(false).
    const bool wasProcessing = processing.exchange(false);
    Deactivate([&] {
      if (wasProcessing) PrepareProcessing();
    });
  }
  return kResultOk;
}

tresult IPlugVST3::setState(IBStream* state) {
  UiThreadScope ui(UiMutex());
  HostRestoreScope restoring(hostRestores);
  return SetStateFromStream(*this, state, [this](uint32 id, double normalised) { SyncHostParameter(id, normalised); });
}

tresult IPlugVST3::getState(IBStream* state) {
  UiThreadScope ui(UiMutex());
  return WriteStateToStream(*this, ProcessingBypassed(), state);
}

// ---------------------------------------------------------------------------------------------
// IPresetAccess

int32 IPlugVST3::getPresetCount() { return NPresets(); }

tresult IPlugVST3::getPresetName(int32 index, char8* name, int32 size) {
  if (!name || size <= 0 || index < 0 || index >= NPresets()) return kInvalidArgument;
  std::snprintf(name, static_cast<size_t>(size), "%s", PresetName(index));
  return kResultOk;
}

tresult IPlugVST3::recallPreset(const char8* name) {
  if (!name) return kInvalidArgument;
  UiThreadScope ui(UiMutex());
  return RecallPresetByName(name) ? kResultOk : kResultFalse;
}

tresult IPlugVST3::getMeterValues(double* inputDb, double* outputDb, double* gainReductionDb) {
  if (!inputDb || !outputDb || !gainReductionDb) return kInvalidArgument;
  return GetMeterValues(*inputDb, *outputDb, *gainReductionDb) ? kResultOk : kResultFalse;
}

// ---------------------------------------------------------------------------------------------
// IEditController

tresult IPlugVST3::setComponentState(IBStream* state) {
  UiThreadScope ui(UiMutex());
  HostRestoreScope restoring(hostRestores);
  return SetComponentStateFromStream(*this, state,
                                     [this](uint32 id, double normalised) { SyncHostParameter(id, normalised); });
}

tresult IPlugVST3::setControllerState(IBStream* state) {
  UiThreadScope ui(UiMutex());
  return ReadControllerStateFromStream(state);
}

tresult IPlugVST3::getControllerState(IBStream* state) {
  UiThreadScope ui(UiMutex());
  return WriteControllerStateToStream(state);
}

void IPlugVST3::SyncHostParameter(uint32 id, double normalised) {
  // The plug-in's parameters are their own host-side objects: the restore has already stored
  // their values. Only the framework bypass keeps a separate host-side value, and the processing
  // follows the restored word at once: a host need not send the parameter again for the state it
  // has just restored to sound, nor to be saved again as it was.
  if (id == kBypassParamId) {
    SetBypassParamNormalized(normalised);
    processingBypassed.store(IsFrameworkBypassOn(BypassParamNormalized()), std::memory_order_release);
  }
}

int32 IPlugVST3::getParameterCount() { return NParams() + 1; }

tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo* info) {
  UiThreadScope ui(UiMutex());
  if (!info || paramIndex < 0 || paramIndex > NParams()) return kInvalidArgument;
  *info = ParameterInfo{};
  info->unitId = kRootUnitId;
  if (paramIndex == NParams()) {
    info->id = kBypassParamId;
    Text::Utf8ToUtf16(kVst3BypassTitle, info->title);
    info->stepCount = 1;
    info->defaultNormalizedValue = 0.0;
    info->flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    return kResultTrue;
  }
  const IParam& p = *GetParam(paramIndex);
  info->id = static_cast<ParamID>(paramIndex);
  Text::Utf8ToUtf16(p.NameText(), info->title);
  // Units as they read at the default value: toggles and lists show none.
  const double truncatedDefault = std::trunc(p.defaultValue);
  bool valueTextAtDefault = false;
  for (int i = 0; i < p.NValueTexts(); ++i)
    if (p.GetValueText(i).value == truncatedDefault && p.GetValueText(i).text[0] != 0) valueTextAtDefault = true;
  Text::Utf8ToUtf16(valueTextAtDefault ? "" : p.label, info->units);
  info->stepCount = p.type == ParamKind::Number ? 0 : static_cast<int32>(p.max - p.min);
  info->defaultNormalizedValue = p.ToNormalised(p.SnapAndClamp(p.defaultValue));
  info->flags = (p.flags & ParamFlag::NoAutomation) ? 0 : ParameterInfo::kCanAutomate;
  if (p.type == ParamKind::Choice) info->flags |= ParameterInfo::kIsList;
  return kResultTrue;
}

// The conversions read only what definition fixed, so they take no lock: hosts call them from
// any thread, their audio thread included.
tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) {
  double v;
  if (!string || !Normalised(valueNormalized, v)) return kInvalidArgument;
  if (id == kBypassParamId) {
    Text::Utf8ToUtf16(BypassStep(v) > 0.5 ? "on" : "off", string, 128);
    return kResultOk;
  }
  if (!IsPluginParamId(id)) return kInvalidArgument;
  Text::Utf8ToUtf16(GetParam(static_cast<int>(id))->ValueToText(v, true, true), string, 128);
  return kResultOk;
}

tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) {
  if (!string || !valueNormalized) return kInvalidArgument;
  const std::string text = Text::Utf16ToUtf8(string, 128);
  if (id == kBypassParamId) {
    if (text == "on" || text == "off")
      *valueNormalized = text == "on" ? 1.0 : 0.0;
    else
      *valueNormalized = BypassStep(std::atof(text.c_str()));
    return kResultOk;
  }
  if (!IsPluginParamId(id)) return kInvalidArgument;
  const IParam& p = *GetParam(static_cast<int>(id));
  const double plain = p.TextToValue(text.c_str());
  // "nan" reads as a number to the C library, but names no value of any parameter.
  if (std::isnan(plain)) return kResultFalse;
  *valueNormalized = p.ToNormalised(p.SnapAndClamp(plain));
  return kResultOk;
}

ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  double v;
  if (!Normalised(valueNormalized, v)) v = 0.0;
  if (id == kBypassParamId) return BypassStep(v);
  if (!IsPluginParamId(id)) return 0.0;
  return GetParam(static_cast<int>(id))->FromNormalised(v);
}

ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  if (std::isnan(plainValue)) return 0.0;
  if (id == kBypassParamId) return BypassStep(plainValue);
  if (!IsPluginParamId(id)) return 0.0;
  const IParam& p = *GetParam(static_cast<int>(id));
  return p.ToNormalised(p.SnapAndClamp(plainValue));
}

ParamValue IPlugVST3::getParamNormalized(ParamID id) {
  if (id == kBypassParamId) return BypassParamNormalized();
  if (!IsPluginParamId(id)) return 0.0;
  return GetParam(static_cast<int>(id))->NormalisedValue();
}

tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  // No lock, and no call back into the host from here: hosts (Ardour among them) call this from
  // their audio thread while automating. The parameter logic is safe on any thread; the host
  // notifications of dependent changes, and the page's copy of the value, wait for the UI timer.
  DeferredNotificationScope deferred;
  double v;
  if (!Normalised(value, v)) return kInvalidArgument;
  if (id == kBypassParamId) {
    // The host-side value only: processing follows the bypass when the host sends it to process.
    SetBypassParamNormalized(v);
    return kResultOk;
  }
  if (!IsPluginParamId(id)) return kInvalidArgument;
  // The host owns this change: store and apply, but do not report it back to the host. A value the
  // parameter already holds changes nothing and runs nothing.
  IParam& param = *GetParam(static_cast<int>(id));
  const double before = param.Value();
  param.SetFromNormalised(v);
  if (param.Value() == before) return kResultOk;
  // The page shows what the host set; it hears of it on the UI thread.
  QueueHostValueForPage(static_cast<int>(id), param.NormalisedValue());
  ApplyParamChange(static_cast<int>(id), ParamChangeSource::Host, -1);
  return kResultOk;
}

tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
  UiThreadScope ui(UiMutex());
  if (handler == componentHandler) return kResultOk;
  if (handler) handler->addRef();
  if (componentHandler) componentHandler->release();
  componentHandler = handler;
  return kResultOk;
}

IPlugView* IPlugVST3::createView(FIDString name) {
  // Only the editor. Whether a host can use it is the view's answer to the host's platform type: the
  // Linux bundle's view wants an NSView, so Linux hosts show their generic editor instead, and
  // nothing is started until a parent is attached.
  if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !Config().hasEditor) return nullptr;
  return new IPlugVST3View(*this);
}

bool IPlugVST3::EditorViewAttached(IPlugVST3View& view, void* parent) {
  if (attachedView && attachedView != &view) return false;
  attachedView = &view;
  AttachEditorView(parent);
  return true;
}

void IPlugVST3::EditorViewRemoved(IPlugVST3View& view) {
  if (attachedView != &view) return;
  DetachEditorView();
  attachedView = nullptr;
  // No page is left to end the gestures it began: the host would keep writing automation.
  EndOpenPageGestures();
}

void IPlugVST3::EditorResizedByHost(int width, int height) {
  // The web view follows and the size is kept; the host, which made the change, is not asked back.
  resizingFromHost = true;
  ResizeFromPage(width, height);
  resizingFromHost = false;
}

void IPlugVST3::NotifyAllParamsChanged(ParamChangeSource source) {
  IPlugAPIBase::NotifyAllParamsChanged(source);
  if (source != ParamChangeSource::Recall) return;
  UiThreadScope ui(UiMutex());
  // Values the plug-in recalled by itself: the host's copies are stale until it reads them again.
  if (hostRestores > 0) return;
  if (pageMessages > 0) {
    recalledDuringPageMessage = true;
  } else if (componentHandler) {
    componentHandler->restartComponent(kParamValuesChanged);
  }
}

void IPlugVST3::MessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) {
  UiThreadScope ui(UiMutex());
  if (pageMessages++ == 0) recalledDuringPageMessage = false;
  IPlugAPIBase::MessageFromPage(msgTag, ctrlTag, dataSize, data);
  if (--pageMessages > 0 || !recalledDuringPageMessage) return;
  recalledDuringPageMessage = false;
  if (componentHandler) componentHandler->restartComponent(kParamValuesChanged);
}

bool IPlugVST3::EditorResizeFromUI(int width, int height) {
  UiThreadScope ui(UiMutex());
  if (resizingFromHost || !attachedView) return false;
  return attachedView->RequestResize(width, height);
}

tresult IPlugVST3::setChannelContextInfos(IAttributeList* list) {
  if (!list) return kInvalidArgument;
  UiThreadScope ui(UiMutex());
  // 128 units by the interface's byte count; the buffer is twice that, for hosts that read the
  // count as units, and the text is cut at 127 units whatever the host copied.
  TChar name[256] = {};
  if (list->getString(ChannelContext::kChannelNameKey, name, 128 * sizeof(TChar)) == kResultTrue) {
    name[127] = 0;
    SetTrackName(Text::Utf16ToUtf8(name, 128));
  }
  return kResultTrue;
}

uint32 IPlugVST3::getProcessContextRequirements() { return IProcessContextRequirements::kNeedTransportState; }

void IPlugVST3::InformHostOfParamChange(int index, double normalised) {
  UiThreadScope ui(UiMutex());
  if (!componentHandler || index < 0) return;
  const ParamID id = static_cast<ParamID>(index);
  // Inside the page's own gesture the edit is part of it; a gesture of its own would nest in it.
  if (PageGestureOpen(index)) {
    componentHandler->performEdit(id, normalised);
    return;
  }
  componentHandler->beginEdit(id);
  componentHandler->performEdit(id, normalised);
  componentHandler->endEdit(id);
}

void IPlugVST3::BeginInformHostOfParamChange(int index) {
  UiThreadScope ui(UiMutex());
  if (componentHandler && index >= 0) componentHandler->beginEdit(static_cast<ParamID>(index));
}

void IPlugVST3::EndInformHostOfParamChange(int index) {
  UiThreadScope ui(UiMutex());
  if (componentHandler && index >= 0) componentHandler->endEdit(static_cast<ParamID>(index));
}

}  // namespace iplug
