/*
 * Out-of-line members of the host-side fakes: the host application's name and its instance
 * factory, the point queues for one parameter each, the change list that groups those queues by
 * parameter ID, and the component handler's record of calls. ParameterChanges sends both the
 * test's Add and the plug-in's addParameterData through QueueFor, so an ID gets one queue
 * whichever side adds to it first. Every error code is given in the conventions the fake was built
 * with.
 */
#include "tests/support/Vst3Fakes.h"

#include "platform/vst3/Strings.h"

namespace vorlak::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A null name leaves the optional empty, and that makes getName fail instead of reporting an empty
// name.
TestHostApplication::TestHostApplication(const char* name, const Conventions& conventions) : FakeUnknown(conventions) {
  if (name) this->name = name;
}

tresult TestHostApplication::getName(TChar* out) {
  if (!out) return kInvalidArgument.In(Speaks());
  if (!name) return kResultFalse;
  // 128 is the size of the String128 that the caller hands in.
  Text::Utf8ToUtf16(*name, out, 128);
  return kResultOk;
}

tresult TestHostApplication::createInstance(TUID, TUID, void** obj) {
  // No host-side messages or attribute lists: a single-component plug-in asks for none.
  if (obj) *obj = nullptr;
  return kNotImplemented.In(Speaks());
}

ParamValueQueue& ParamValueQueue::Add(int32 offset, ParamValue value) {
  points.push_back({offset, value});
  return *this;
}

int32 ParamValueQueue::getPointCount() { return static_cast<int32>(points.size()); }

tresult ParamValueQueue::getPoint(int32 index, int32* sampleOffset, ParamValue* value) {
  if (index < 0 || index >= getPointCount() || !sampleOffset || !value) return kInvalidArgument.In(Speaks());
  *sampleOffset = points[static_cast<size_t>(index)].offset;
  *value = points[static_cast<size_t>(index)].value;
  return kResultOk;
}

// The index is read before Add appends, so it names the new point: 2 for a queue that held two.
// The point is appended whatever its offset.
tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32* index) {
  if (index) *index = getPointCount();
  Add(sampleOffset, value);
  return kResultOk;
}

ParameterChanges& ParameterChanges::Add(ParamID id, int32 offset, ParamValue value) {
  QueueFor(id, nullptr).Add(offset, value);
  return *this;
}

ParamValueQueue* ParameterChanges::Find(ParamID id) {
  for (ParamValueQueue& q : queues)
    if (q.getParameterId() == id) return &q;
  return nullptr;
}

// A linear search by ID. On a miss the index is the size before emplace_back, so it is the new
// queue's position at the end, and earlier indices keep naming their queues.
ParamValueQueue& ParameterChanges::QueueFor(ParamID id, int32* index) {
  for (size_t i = 0; i < queues.size(); ++i) {
    if (queues[i].getParameterId() != id) continue;
    if (index) *index = static_cast<int32>(i);
    return queues[i];
  }
  if (index) *index = static_cast<int32>(queues.size());
  // The new queue answers in the same conventions as the list that holds it.
  return queues.emplace_back(id, Speaks());
}

int32 ParameterChanges::getParameterCount() { return static_cast<int32>(queues.size()); }

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return &queues[static_cast<size_t>(index)];
}

// A null ID gets no queue. An ID that already has a queue gets that queue back, not a second one.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID* id, int32* index) {
  if (!id) return nullptr;
  return &QueueFor(*id, index);
}

// The record, with the caller's thread, is built before the lock is taken, so only the push is
// guarded.
void RecordingComponentHandler::Add(Call call, ParamID id, ParamValue value, int32 flags) {
  const Record record{call, id, value, flags, std::this_thread::get_id()};
  std::lock_guard<std::mutex> guard(lock);
  records.push_back(record);
}

tresult RecordingComponentHandler::beginEdit(ParamID id) {
  Add(Call::BeginEdit, id, 0.0, 0);
  return kResultOk;
}

tresult RecordingComponentHandler::performEdit(ParamID id, ParamValue value) {
  Add(Call::PerformEdit, id, value, 0);
  return kResultOk;
}

tresult RecordingComponentHandler::endEdit(ParamID id) {
  Add(Call::EndEdit, id, 0.0, 0);
  return kResultOk;
}

tresult RecordingComponentHandler::restartComponent(int32 flags) {
  Add(Call::RestartComponent, 0, 0.0, flags);
  return kResultOk;
}

// Hands back a copy taken under the lock, so a test can read it while a timer thread is still
// adding.
std::vector<RecordingComponentHandler::Record> RecordingComponentHandler::Records() const {
  std::lock_guard<std::mutex> guard(lock);
  return records;
}

void RecordingComponentHandler::Clear() {
  std::lock_guard<std::mutex> guard(lock);
  records.clear();
}

}  // namespace vorlak::test
