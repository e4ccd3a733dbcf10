#include "framework/IPlugAPIBase.h"

namespace iplug {

namespace {
thread_local bool tlsOnAudioThread = false;
thread_local bool tlsDeferNotifications = false;
}  // namespace

IPlugAPIBase::DeferredNotificationScope::DeferredNotificationScope() : previous(tlsDeferNotifications) {
  tlsDeferNotifications = true;
}
IPlugAPIBase::DeferredNotificationScope::~DeferredNotificationScope() { tlsDeferNotifications = previous; }

IPlugAPIBase::AudioThreadScope::AudioThreadScope() : previous(tlsOnAudioThread) { tlsOnAudioThread = true; }
IPlugAPIBase::AudioThreadScope::~AudioThreadScope() { tlsOnAudioThread = previous; }
bool IPlugAPIBase::OnAudioThread() { return tlsOnAudioThread; }

IPlugAPIBase::IPlugAPIBase(const PluginConfig& configIn, int periodMs)
    : IPluginBase(configIn), timerPeriodMs(periodMs) {}

IPlugAPIBase::~IPlugAPIBase() { StopTimer(); }

void IPlugAPIBase::StartTimer() {
  if (!timer.Running()) timer.Start(timerPeriodMs, [this] { Tick(); });
}

void IPlugAPIBase::StopTimer() { timer.Stop(); }

void IPlugAPIBase::Tick() {
  UiThreadScope ui(uiMutex);
  DeliverQueuedHostNotifications();
  PeriodicUpdate();
}

void IPlugAPIBase::DeliverQueuedHostNotifications() {
  UiThreadScope ui(uiMutex);
  hostNotifications.Drain([this](int index, double normalised) { InformHostOfParamChange(index, normalised); });
  if (hostNotifications.TakeOverflow()) {
    // Some notifications were lost while the ring was full: the current values tell the host all.
    for (int i = 0; i < NParams(); ++i) InformHostOfParamChange(i, GetParam(i)->NormalisedValue());
  }
}

void IPlugAPIBase::SetNormalizedAndNotify(int index, double normalised) {
  IParam* param = GetParam(index);
  if (!param) return;
  param->SetFromNormalised(normalised);
  if (OnAudioThread() || tlsDeferNotifications) {
    hostNotifications.Push(index, normalised);
  } else {
    InformHostOfParamChange(index, normalised);
  }
  ApplyParamChange(index, ParamChangeSource::Editor, -1);
}

}  // namespace iplug
