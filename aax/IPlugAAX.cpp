// The AAX wrapper's life cycle and its parameters as the host sees them.
#include "aax/IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Utf8.h"

namespace iplug {

namespace {

// Shows a number with its unit label ("-24.0 dB"), through the parameter's own display rules.
class NumberDisplay final : public AAX_IParameterDisplay {
 public:
  explicit NumberDisplay(const IParam& param) : param(param) {}

  bool ValueToText(double normalizedValue, std::string* text) const override {
    if (text == nullptr || std::isnan(normalizedValue)) return false;
    std::string shown = param.ValueToText(normalizedValue, true);
    if (param.label[0] != '\0') shown += std::string(" ") + param.label;
    *text = std::move(shown);
    return true;
  }
  // A number, with or without the unit label.
  bool TextToValue(const std::string& text, double* normalizedValue) const override {
    if (normalizedValue == nullptr) return false;
    const double plain = param.TextToValue(text.c_str());
    if (std::isnan(plain)) return false;
    *normalizedValue = param.ToNormalised(param.SnapAndClamp(plain));
    return true;
  }

 private:
  const IParam& param;
};

// Continuous parameters offer control surfaces this many positions.
constexpr int32_t kContinuousSteps = 128;

std::unique_ptr<AAX_CParameter> MakeHostParameter(const IParam& p, const std::string& identifier) {
  const double defaultNormalised = p.ToNormalised(p.SnapAndClamp(p.defaultValue));
  const bool automatable = (p.flags & ParamFlag::NoAutomation) == 0;
  if (p.type == ParamKind::Toggle || p.type == ParamKind::Choice) {
    std::vector<std::string> texts;
    for (int i = 0; i < p.NValueTexts(); ++i) {
      const ValueText& entry = p.GetValueText(i);
      texts.emplace_back(entry.text, strnlen(entry.text, kParamTextSize));
    }
    const auto steps = static_cast<int32_t>(texts.size());
    return std::make_unique<AAX_CParameter>(identifier, p.NameText(), defaultNormalised, steps,
                                            AAX_eParameterType_Discrete, automatable,
                                            std::make_unique<AAX_CTextListDisplay>(std::move(texts)));
  }
  return std::make_unique<AAX_CParameter>(identifier, p.NameText(), defaultNormalised, kContinuousSteps,
                                          AAX_eParameterType_Continuous, automatable,
                                          std::make_unique<NumberDisplay>(p));
}

}  // namespace

IPlugAAX::IPlugAAX(const InstanceInfo&, const PluginConfig& config, int timerPeriodMs)
    : IPlugAPIBase(config, timerPeriodMs) {
  identifiers.reserve(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i) identifiers.push_back(std::to_string(i + 1));
}

IPlugAAX::~IPlugAAX() {
  StopTimer();
  // While the whole plug-in is still there: its editor closes and the GUIs let go of it.
  viewInterface.PluginGoing();
}

const char* IPlugAAX::ParamIdentifier(int index) const {
  return index >= 0 && index < static_cast<int>(identifiers.size()) ? identifiers[static_cast<size_t>(index)].c_str()
                                                                    : nullptr;
}

int IPlugAAX::ParamIndexFromIdentifier(AAX_CParamID identifier) const {
  if (identifier == nullptr) return -1;
  // Exact texts only: "01" or " 1" name no parameter, as hosts store the identifiers verbatim.
  for (size_t i = 0; i < identifiers.size(); ++i)
    if (identifiers[i] == identifier) return static_cast<int>(i);
  return -1;
}

AAX_Result IPlugAAX::EffectInit() {
  UiThreadScope ui(UiMutex());
  // A second initialisation would add every parameter again: the first one stands.
  if (initialized) return AAX_SUCCESS;
  // Only Pro Tools loads AAX plug-ins, and it gives no name of its own.
  if (GetHostKind() == HostKind::Unidentified) IdentifyHost("ProTools", 0);
  const AAX_Result err = AddHostParameters();
  initialized = true;
  NotifyAllParamsChanged(ParamChangeSource::Initial);
  SetUpProcessing();
  return err;
}

AAX_Result IPlugAAX::AddHostParameters() {
  AAX_Result err = ParameterManager().AddParameter(AAX_CreateMasterBypassParameter());
  for (int i = 0; i < NParams(); ++i) {
    const IParam& p = *GetParam(i);
    auto hostParameter = MakeHostParameter(p, identifiers[static_cast<size_t>(i)]);
    // The host side starts from the value the plug-in holds, which is the default unless something
    // was set before the host initialised the instance.
    hostParameter->SetNormalizedValue(p.NormalisedValue());
    err |= ParameterManager().AddParameter(std::move(hostParameter));
  }
  return err;
}

void IPlugAAX::SetUpProcessing() {
  double rate = 0.0;
  AAX_EStemFormat input = AAX_eStemFormat_None;
  AAX_EStemFormat output = AAX_eStemFormat_None;
  if (AAX_IController* controller = Controller()) {
    if (controller->GetSampleRate(&rate) != AAX_SUCCESS) rate = 0.0;
    if (controller->GetInputStemFormat(&input) != AAX_SUCCESS) input = AAX_eStemFormat_None;
    if (controller->GetOutputStemFormat(&output) != AAX_SUCCESS) output = AAX_eStemFormat_None;
  }
  inputChannels = AAX_StemFormatChannelCount(input);
  outputChannels = AAX_StemFormatChannelCount(output);

  // Every finite rate from 1 Hz is prepared for. Without a usable rate (none, below 1 Hz, not
  // finite) the instance stays inactive and its audio passes through.
  if (!IsUsableSampleRate(rate)) return;
  SetSampleRate(rate);
  SetBlockSize(kChainBlockFrames);
  for (auto& buffer : workBuffers) buffer.assign(static_cast<size_t>(kChainBlockFrames), 0.0);
  WhileInactive([this] { PrepareProcessing(); });
  // AAX has no activation call: the host may process from now on until it deletes the instance.
  Activate();
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) {
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(identifier, value);
  if (result != AAX_SUCCESS || std::isnan(value)) return result;
  const AAX_CParameter* hostParameter = ParameterManager().GetParameter(identifier);
  if (hostParameter == nullptr) return result;
  // The value as the host side stored it (clamped, on a step for a discrete parameter).
  const double stored = hostParameter->NormalizedValue();
  if (hostParameter->Identifier() == AAX_cMasterBypassID) {
    masterBypass.store(IsFrameworkBypassOn(stored), std::memory_order_release);
    return result;
  }
  const int index = ParamIndexFromIdentifier(identifier);
  if (index < 0) return result;
  // Any host thread may call: the plug-in's own follow-up changes wait for the UI timer.
  DeferredNotificationScope deferred;
  IParam& param = *GetParam(index);
  const double before = param.Value();
  param.SetFromNormalised(stored);
  // Hosts resend unchanged values: a value the parameter already holds has no side effects to run.
  if (param.Value() != before) ApplyParamChange(index, ParamChangeSource::Host, -1);
  return result;
}

AAX_Result IPlugAAX::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) {
  if (type == AAX_eNotificationEvent_TrackNameChanged) {
    // The payload is the name's bytes, with or without a terminating NUL; the name ends at the
    // first NUL, and is kept to a length the page's plug-in information always has room for.
    std::string name;
    if (data != nullptr && size > 0) {
      const auto* text = static_cast<const char*>(data);
      name.assign(text, strnlen(text, std::min<size_t>(size, kMaxTrackNameBytes + 1)));
      CutUtf8(name, kMaxTrackNameBytes);
    }
    UiThreadScope ui(UiMutex());
    SetTrackName(std::move(name));
  }
  return AAX_CEffectParameters::NotificationReceived(type, data, size);
}

AAX_Result IPlugAAX::GetPresetName(std::int32_t index, std::string* name) const {
  if (name == nullptr || index < 0 || index >= NPresets()) return AAX_ERROR_INVALID_ARGUMENT;
  *name = PresetName(index);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::RecallPreset(const char* name) {
  if (name == nullptr) return AAX_ERROR_INVALID_ARGUMENT;
  UiThreadScope ui(UiMutex());
  return RecallPresetByName(name) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

void IPlugAAX::InformHostOfParamChange(int index, double normalised) {
  const char* identifier = ParamIdentifier(index);
  if (!identifier) return;
  UiThreadScope ui(UiMutex());
  // Inside the page's own gesture the value is part of it; a gesture of its own would nest in it.
  if (PageGestureOpen(index)) {
    SetParameterNormalizedValue(identifier, normalised);
    return;
  }
  TouchParameter(identifier);
  SetParameterNormalizedValue(identifier, normalised);
  ReleaseParameter(identifier);
}

void IPlugAAX::BeginInformHostOfParamChange(int index) {
  if (const char* identifier = ParamIdentifier(index)) {
    UiThreadScope ui(UiMutex());
    TouchParameter(identifier);
  }
}

void IPlugAAX::EndInformHostOfParamChange(int index) {
  if (const char* identifier = ParamIdentifier(index)) {
    UiThreadScope ui(UiMutex());
    ReleaseParameter(identifier);
  }
}

void IPlugAAX::InformHostOfRecall() { SendAllValuesToHost(); }

void IPlugAAX::SendAllValuesToHost() {
  UiThreadScope ui(UiMutex());
  for (int i = 0; i < NParams(); ++i) {
    const IParam& p = *GetParam(i);
    SetParameterNormalizedValue(ParamIdentifier(i), p.ToNormalised(p.SnapAndClamp(p.Value())));
  }
}

bool IPlugAAX::EditorResizeFromUI(int width, int height) { return viewInterface.RequestResize(width, height); }

void IPlugAAX::HostParameterUpdated(AAX_CParamID identifier) {
  const int index = ParamIndexFromIdentifier(identifier);
  // The page hears of it on the UI thread, in the order the host updated the values.
  if (index >= 0) QueueHostValueForPage(index, GetParam(index)->NormalisedValue());
}

}  // namespace iplug
