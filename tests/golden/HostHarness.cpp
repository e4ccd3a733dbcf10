/*
 * Drives one plug-in instance through its VST 3 lifecycle the way a host does. Construction
 * initialises it against a bare host context, and bus layout and parameters can then be set. Start
 * sets up processing and switches it on, and Process feeds one 64-bit block per call with a
 * transport state and optional automation. Destruction undoes these steps in reverse.
 */
#include "golden/HostHarness.h"

namespace golden {

using namespace Steinberg;
using namespace Steinberg::Vst;

PluginUnderTest::PluginUnderTest() : plugin(new VorlakK52(iplug::InstanceInfo{})) { plugin->initialize(&context); }

// Tear-down mirrors Start in reverse: processing off, then deactivate, then terminate, before
// release drops the instance.
PluginUnderTest::~PluginUnderTest() {
  plugin->setProcessing(0);
  plugin->setActive(0);
  plugin->terminate();
  plugin->release();
}

std::array<double, 4> PluginUnderTest::StageTolerances() const {
  const AudioChain& chain = plugin->Chain();
  return {chain.PreStage(0).tolerance, chain.PreStage(1).tolerance, chain.PostStage(0).tolerance,
          chain.PostStage(1).tolerance};
}

bool PluginUnderTest::SetMono() {
  SpeakerArrangement in = SpeakerArr::kMono, out = SpeakerArr::kMono;
  return plugin->setBusArrangements(&in, 1, &out, 1) == kResultOk;
}

bool PluginUnderTest::SetParamNormalised(int id, double normalised) {
  return plugin->setParamNormalized(static_cast<ParamID>(id), normalised) == kResultOk;
}

// The rate is kept for each block's process context; the && chain stops at the first failing call,
// so a failed setup never activates the instance.
bool PluginUnderTest::Start(double sampleRate, int maxBlock) {
  this->sampleRate = sampleRate;
  ProcessSetup setup{kRealtime, kSample64, maxBlock, sampleRate};
  return plugin->setupProcessing(&setup) == kResultOk && plugin->setActive(1) == kResultOk &&
         plugin->setProcessing(1) == kResultOk;
}

bool PluginUnderTest::Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out,
                              int channels, int nFrames, bool playing, IParameterChanges* changes) {
  // The pointers alias the caller's vectors, so in and out must each hold at least `channels`
  // buffers of nFrames samples.
  std::vector<double*> inPtrs, outPtrs;
  for (int c = 0; c < channels; ++c) {
    inPtrs.push_back(const_cast<double*>(in[static_cast<size_t>(c)].data()));
    outPtrs.push_back(out[static_cast<size_t>(c)].data());
  }
  AudioBusBuffers inBus{};
  inBus.numChannels = channels;
  inBus.channelBuffers64 = inPtrs.data();
  AudioBusBuffers outBus{};
  outBus.numChannels = channels;
  outBus.channelBuffers64 = outPtrs.data();
  ProcessContext context{};
  context.state = playing ? static_cast<uint32>(ProcessContext::kPlaying) : 0u;
  context.sampleRate = sampleRate;
  // The block is stamped with the current position before it advances, and the position advances
  // only while playing, so stopped blocks repeat it.
  context.projectTimeSamples = projectTime;
  if (playing) projectTime += nFrames;
  ProcessData data{};
  data.processMode = kRealtime;
  data.symbolicSampleSize = kSample64;
  data.numSamples = nFrames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.inputParameterChanges = changes;
  data.processContext = &context;
  return plugin->process(&data) == kResultOk;
}

}  // namespace golden
