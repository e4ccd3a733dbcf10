/*
 * Helpers for a strict test host: loading a module and its first class, and driving one instance
 * through arrangement, setup, activation and processing. Plug::Start runs those steps in order,
 * and Stop undoes them in reverse only when Start got far enough; the destructor calls Stop first.
 * FixedChanges and FixedQueue hold parameter changes for a processing call in fixed arrays; Add
 * finds or opens a queue and appends one point. Their replies pass result codes through
 * In(*speaks) and match interface ids by speaks->iidOrder. Small helpers make drum input, count
 * threads and pump the loop.
 */
#include "StrictHost.h"

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/loop/LoopPump.h"
#include "support/DrumSound.h"

namespace vorlak::stricthost {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::vector<ParamID> AllParamIds() {
  std::vector<ParamID> ids;
  // Every plug-in parameter id in order, then Bypass, which is the order Values() reports in.
  for (ParamID i = 0; i < static_cast<ParamID>(Id::kPluginParams); ++i) ids.push_back(i);
  ids.push_back(Id::Bypass);
  return ids;
}

// Each failure sets error and skips the later steps, so cid is filled only when every step
// succeeds. Only class 0 is used.
LoadedModule::LoadedModule(const ModuleUnderTest& m) : module(m.path) {
  if (!module.Loaded()) {
    error = module.Error();
    return;
  }
  factory = module.Factory();
  if (!factory) {
    error = "GetPluginFactory gave no factory";
    return;
  }
  PClassInfo info{};
  if (factory->getClassInfo(0, &info) != kResultOk) {
    error = "getClassInfo(0) failed";
    return;
  }
  std::memcpy(cid, info.cid, sizeof cid);
}

Plug::Plug(const LoadedModule& module, const char* hostName)
    : application(hostName, module.Codes()), handler(module.Codes()), codes(&module.Codes()) {
  instance = std::make_unique<host::Instance>(module.Factory(), module.ClassId(), &application, &handler);
}

Plug::~Plug() {
  // Stopping before the instance is released keeps setActive(0) ahead of teardown.
  if (Ok()) Stop();
  instance.reset();
}

tresult Plug::Setup(double rate, int32 maxBlock, int32 sampleSize, int32 mode) {
  // ProcessSetup's fields are in this order: mode, sample size, maximum block size, rate.
  ProcessSetup setup{mode, sampleSize, maxBlock, rate};
  return Processor().setupProcessing(&setup);
}

bool Plug::Start(double rate, int32 maxBlock, int32 sampleSize, std::string* why) {
  auto fail = [&](const char* what) {
    if (why) *why = what;
    return false;
  };
  SpeakerArrangement in = SpeakerArr::kStereo, out = SpeakerArr::kStereo;
  if (Processor().setBusArrangements(&in, 1, &out, 1) != kResultOk) return fail("setBusArrangements");
  if (Setup(rate, maxBlock, sampleSize) != kResultOk) return fail("setupProcessing");
  if (Component().setActive(1) != kResultOk) return fail("setActive(1)");
  // Set before setProcessing, so a failure there still lets Stop deactivate the component.
  started = true;
  if (Processor().setProcessing(1) != kResultOk) return fail("setProcessing(1)");
  return true;
}

void Plug::Stop() {
  if (!started) return;
  Processor().setProcessing(0);
  Component().setActive(0);
  started = false;
}

std::vector<double> Plug::Values() const {
  std::vector<double> values;
  for (ParamID id : AllParamIds()) values.push_back(Controller().getParamNormalized(id));
  return values;
}

std::string Plug::Text(ParamID id, double normalised) const {
  String128 s{};
  // A fixed marker, so a refusal is told apart from any real text.
  if (Controller().getParamStringByValue(id, normalised, s) != kResultOk) return "<refused>";
  return Steinberg::Text::Utf16ToUtf8(s, 128);
}

tresult FixedQueue::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(*speaks);
  if (FUnknown::iid.Equals(iid, speaks->iidOrder) || IParamValueQueue::iid.Equals(iid, speaks->iidOrder)) {
    *obj = static_cast<IParamValueQueue*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(*speaks);
}

tresult FixedQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* value) {
  if (index < 0 || index >= count || !sampleOffset || !value) return kInvalidArgument.In(*speaks);
  *sampleOffset = offsets[static_cast<size_t>(index)];
  *value = values[static_cast<size_t>(index)];
  return kResultOk;
}

tresult FixedQueue::addPoint(int32 sampleOffset, ParamValue value, int32* index) {
  // Returned as is, not passed through In(*speaks).
  if (count >= kCapacity) return kResultFalse;
  offsets[static_cast<size_t>(count)] = sampleOffset;
  values[static_cast<size_t>(count)] = value;
  if (index) *index = count;
  ++count;
  return kResultOk;
}

FixedChanges& FixedChanges::Add(ParamID id, int32 offset, double value) {
  int32 index = 0;
  // The queue's index is written into index, then overwritten by the point's index. A full
  // container drops the change without a word.
  if (IParamValueQueue* q = addParameterData(&id, &index)) q->addPoint(offset, value, &index);
  return *this;
}

FixedQueue* FixedChanges::Find(ParamID id) {
  for (int32 i = 0; i < count; ++i)
    if (queues[static_cast<size_t>(i)].getParameterId() == id) return &queues[static_cast<size_t>(i)];
  return nullptr;
}

int32 FixedChanges::PointCount() const {
  int32 n = 0;
  // getPointCount is not const on the queue interface, hence the cast.
  for (int32 i = 0; i < count; ++i) n += const_cast<FixedQueue&>(queues[static_cast<size_t>(i)]).getPointCount();
  return n;
}

tresult FixedChanges::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(*speaks);
  if (FUnknown::iid.Equals(iid, speaks->iidOrder) || IParameterChanges::iid.Equals(iid, speaks->iidOrder)) {
    *obj = static_cast<IParameterChanges*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(*speaks);
}

IParamValueQueue* FixedChanges::getParameterData(int32 index) {
  if (index < 0 || index >= count) return nullptr;
  return &queues[static_cast<size_t>(index)];
}

IParamValueQueue* FixedChanges::addParameterData(const ParamID* id, int32* index) {
  if (!id) return nullptr;
  if (FixedQueue* q = Find(*id)) {
    // The slot's position in the array is its index.
    if (index) *index = static_cast<int32>(q - queues.data());
    return q;
  }
  if (count >= kCapacity) return nullptr;
  FixedQueue& q = queues[static_cast<size_t>(count)];
  // Reuses the slot, clearing any points it held from earlier.
  q.Reset(*id, speaks);
  if (index) *index = count;
  ++count;
  return &q;
}

std::vector<std::vector<double>> Drums(double rate, double seconds, double level) {
  return test::DrumSound(2, static_cast<int>(rate * seconds), rate, level);
}

// Reseeds rand() with a fixed value, so the next draws repeat the same sequence.
void SameTolerancesForTheNextInstance() { std::srand(52); }

int ThreadCount() {
  int n = 0;
  // Counts the entries under /proc/self/task, skipping "." and "..". Gives 0 if the directory
  // cannot be opened.
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') ++n;
    closedir(dir);
  }
  return n;
}

void SettleThreads() {
  std::thread([] {}).join();
  PumpFor(20);
}

void PumpFor(int ms) {
  // The predicate is never true, so the pump always runs the full time.
  vorlak::loop::PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

void ToTChar(const std::string& text, String128& out) {
  // Zeroed first, so the result ends in a terminator whenever the text is shorter than 128 units.
  std::memset(out, 0, sizeof out);
  Steinberg::Text::Utf8ToUtf16(text, out, 128);
}

}  // namespace vorlak::stricthost
