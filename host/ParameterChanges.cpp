/*
 * Implements the host's parameter-change lists. ParameterChanges owns a vector of ParamValueQueue
 * and hands the plug-in pointers into it, found by index or by parameter id. Each queue keeps its
 * points sorted by sample offset. Every refusal and interface answer uses the codes and IID order
 * of the conventions the object was made with, so a module of either platform profile reads them
 * as its own.
 */
#include "host/ParameterChanges.h"

namespace vorlak::host {

using namespace Steinberg;

// Answers only FUnknown and IParamValueQueue, comparing the IID in the module's order; any other
// IID clears *obj and returns that module's no-interface code.
tresult ParamValueQueue::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(*speaks);
  if (FUnknown::iid.Equals(iid, speaks->iidOrder) || Vst::IParamValueQueue::iid.Equals(iid, speaks->iidOrder)) {
    *obj = static_cast<Vst::IParamValueQueue*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(*speaks);
}

tresult ParamValueQueue::getPoint(int32 index, int32* sampleOffset, Vst::ParamValue* value) {
  if (index < 0 || static_cast<size_t>(index) >= points.size() || !sampleOffset || !value)
    return kInvalidArgument.In(*speaks);
  *sampleOffset = points[static_cast<size_t>(index)].first;
  *value = points[static_cast<size_t>(index)].second;
  return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32* index) {
  // Points stay in offset order: one at an offset already taken replaces that point.
  size_t at = 0;
  while (at < points.size() && points[at].first < sampleOffset) ++at;
  // Example: with points at offsets 0 and 64, adding at 32 stops the scan at 1, inserts there and
  // reports index 1; adding at 64 again stops at 2 and only replaces that value.
  if (at < points.size() && points[at].first == sampleOffset)
    points[at].second = value;
  else
    points.insert(points.begin() + static_cast<long>(at), {sampleOffset, value});
  if (index) *index = static_cast<int32>(at);
  return kResultOk;
}

tresult ParameterChanges::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(*speaks);
  if (FUnknown::iid.Equals(iid, speaks->iidOrder) || Vst::IParameterChanges::iid.Equals(iid, speaks->iidOrder)) {
    *obj = static_cast<Vst::IParameterChanges*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(*speaks);
}

Vst::IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || static_cast<size_t>(index) >= queues.size()) return nullptr;
  return &queues[static_cast<size_t>(index)];
}

Vst::IParamValueQueue* ParameterChanges::addParameterData(const Vst::ParamID* id, int32* index) {
  if (!id) return nullptr;
  for (size_t i = 0; i < queues.size(); ++i)
    if (queues[i].getParameterId() == *id) {
      if (index) *index = static_cast<int32>(i);
      return &queues[i];
    }
  // A full list refuses rather than grow while the plug-in's processing call waits.
  if (queues.size() == queues.capacity()) return nullptr;
  // Growing only below the reserved capacity means the vector never reallocates, so queue pointers
  // handed out earlier in the same call stay valid.
  queues.emplace_back(*id, *speaks);
  if (index) *index = static_cast<int32>(queues.size() - 1);
  return &queues.back();
}

size_t ParameterChanges::PointCount() const {
  size_t n = 0;
  for (const auto& q : queues) n += q.points.size();
  return n;
}

}  // namespace vorlak::host
