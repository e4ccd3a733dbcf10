#pragma once
// The VST 3 format wrapper: one object that is the host's component, audio processor and edit
// controller at once (a single-component effect), turning host calls into framework hooks.
//
// The COM side (interface lookup and reference counting, IPlugVST3Identity.cpp) is kept apart from
// what the calls mean: buses and activation, processing (IPlugVST3Process.cpp), parameters and the
// bypass, state.

#include <atomic>
#include <string>
#include <vector>

#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IHostApplication.h"
#include "platform/vst3/IVorlakExtensions.h"
#include "vst3/BypassParam.h"

namespace iplug {

class IPlugVST3View;

class IPlugVST3 : public IPlugAPIBase,
                  public IPlugProcessor,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IProcessContextRequirements,
                  public Steinberg::Vst::ChannelContext::IInfoListener,
                  public vorlak::IPresetAccess,
                  public vorlak::IMeterAccess {
 public:
  static constexpr Steinberg::Vst::ParamID kBypassParamId = kVst3BypassParamId;

  // The object starts with one reference, which belongs to its creator.
  IPlugVST3(const InstanceInfo& info, const PluginConfig& config, int timerPeriodMs);
  ~IPlugVST3() override;

  // The host application's name as the host gave it (UTF-8, at most 127 bytes); empty when the
  // host context offered no application interface.
  const std::string& HostName() const { return hostName; }
  // The framework bypass: the host-side parameter value, and the flag the processor follows.
  double BypassParamNormalized() const { return bypassParamValue.load(std::memory_order_acquire); }
  void SetBypassParamNormalized(double value);
  bool ProcessingBypassed() const { return processingBypassed.load(std::memory_order_acquire); }
  bool IsInitialized() const { return initialized; }

  // FUnknown
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override;
  Steinberg::uint32 release() override;

  // IPluginBase (one implementation serves the component and the controller)
  Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult terminate() override;

  // IComponent
  Steinberg::tresult getControllerClassId(Steinberg::TUID classId) override;
  Steinberg::tresult setIoMode(Steinberg::Vst::IoMode mode) override;
  Steinberg::int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                Steinberg::int32 index, Steinberg::Vst::BusInfo* bus) override;
  Steinberg::tresult getRoutingInfo(Steinberg::Vst::RoutingInfo* inInfo, Steinberg::Vst::RoutingInfo* outInfo) override;
  Steinberg::tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                 Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult setActive(Steinberg::TBool state) override;
  Steinberg::tresult setState(Steinberg::IBStream* state) override;
  Steinberg::tresult getState(Steinberg::IBStream* state) override;

  // IAudioProcessor
  Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
  Steinberg::tresult getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                       Steinberg::Vst::SpeakerArrangement* arr) override;
  Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 getLatencySamples() override;
  Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup* setup) override;
  Steinberg::tresult setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult process(Steinberg::Vst::ProcessData* data) override;
  Steinberg::uint32 getTailSamples() override;

  // IPresetAccess
  Steinberg::int32 getPresetCount() override;
  Steinberg::tresult getPresetName(Steinberg::int32 index, Steinberg::char8* name, Steinberg::int32 size) override;
  Steinberg::tresult recallPreset(const Steinberg::char8* name) override;

  // IMeterAccess
  Steinberg::tresult getMeterValues(double* inputDb, double* outputDb, double* gainReductionDb) override;

  // IEditController
  Steinberg::tresult setComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult setControllerState(Steinberg::IBStream* state) override;
  Steinberg::tresult getControllerState(Steinberg::IBStream* state) override;
  Steinberg::int32 getParameterCount() override;
  Steinberg::tresult getParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo* info) override;
  Steinberg::tresult getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                           Steinberg::TChar* string) override;
  Steinberg::tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::TChar* string,
                                           Steinberg::Vst::ParamValue* valueNormalized) override;
  Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                    Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                    Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

  // IProcessContextRequirements
  Steinberg::uint32 getProcessContextRequirements() override;

  // IInfoListener: the host's information about the channel (track) the instance sits on; the
  // channel's name becomes the track name.
  Steinberg::tresult setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // For the editor view, on the UI thread with the UI mutex held. A view attaches only while no other
  // view of this instance is attached.
  bool EditorViewAttached(IPlugVST3View& view, void* parent);
  void EditorViewRemoved(IPlugVST3View& view);
  // The host gave the attached view a new size: the editor follows without asking the host back.
  void EditorResizedByHost(int width, int height);

 protected:
  void InformHostOfParamChange(int index, double normalised) override;
  void BeginInformHostOfParamChange(int index) override;
  void EndInformHostOfParamChange(int index) override;
  bool EmitAudioThreadParamChange(int index, double normalised) override;
  // The page asked for another size: the host is asked to resize the attached view.
  bool EditorResizeFromUI(int width, int height) override;
  // After a restore the host did not make itself (a preset recalled or loaded from the editor), the
  // host is told that every value may have changed, so that it reads them again.
  void InformHostOfRecall() override;

 private:
  bool IsPluginParamId(Steinberg::Vst::ParamID id) const {
    return id < static_cast<Steinberg::Vst::ParamID>(NParams());
  }
  bool AcceptsArrangement(int inputChannels, int outputChannels) const;
  void ApplyHostParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  // Adds a point for `id` to the processing call's output changes; false when the host gave none.
  bool AddOutputChange(Steinberg::Vst::ParamID id, double normalised);
  // One host block, 32- or 64-bit samples, through the chain's double buffers.
  template <typename Sample>
  void ProcessBuffers(Steinberg::Vst::ProcessData& data);
  void SyncHostParameter(Steinberg::uint32 id, double normalised);
  void ReleaseHostObjects();

  std::atomic<Steinberg::uint32> refCount{1};
  bool initialized = false;
  Steinberg::Vst::IHostApplication* hostApplication = nullptr;    // one reference held while set
  Steinberg::Vst::IComponentHandler* componentHandler = nullptr;  // one reference held while set
  std::string hostName;
  // The view the editor is open in (the host holds the view, which holds this object); null while
  // no view is attached.
  IPlugVST3View* attachedView = nullptr;
  // The channel configurations the plug-in accepts, parsed once from the configuration.
  std::vector<ChannelIO> channelConfigs;

  // Bus state may be changed by hosts from their audio thread (Ardour re-issues arrangements
  // and activation from its process callback), so it is atomic rather than locked.
  std::atomic<Steinberg::Vst::SpeakerArrangement> busArrangement[2];
  std::atomic<bool> busActive[2];
  std::atomic<bool> processing{false};
  std::atomic<bool> processingBypassed{false};
  std::atomic<double> bypassParamValue{0.0};
  std::atomic<Steinberg::int32> processSampleSize{Steinberg::Vst::kSample32};
  // The output changes of the processing call in progress (audio thread only).
  Steinberg::Vst::IParameterChanges* outputChanges = nullptr;

  // The chain runs in place on these double buffers, whatever the host's sample size; sized by
  // setupProcessing for the host's largest block.
  static constexpr Steinberg::int32 kMaxChainChannels = 2;
  std::vector<double> workBuffers[kMaxChainChannels];
  size_t workFrames = 0;
};

}  // namespace iplug
