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
  if (!timer) timer = Timer::Create(timerPeriodMs, [this] { Tick(); });
}

void IPlugAPIBase::ReplaceTimer(std::unique_ptr<Timer> replacement) {
  StopTimer();
  timer = std::move(replacement);
}

void IPlugAPIBase::StopTimer() {
  if (timer) timer->Stop();
}

void IPlugAPIBase::Tick() {
  UiThreadScope ui(uiMutex);
  DeliverQueuedHostNotifications();
  PeriodicUpdate();
}

void IPlugAPIBase::DeliverQueuedHostNotifications() {
  UiThreadScope ui(uiMutex);
  // The audio thread may be emitting the queue as outputs of a processing call right now: it will
  // have delivered everything, or the next tick does.
  if (consumerBusy.test_and_set(std::memory_order_acquire)) return;
  hostNotifications.Drain([this](int index, double normalised) { InformHostOfParamChange(index, normalised); });
  if (hostNotifications.TakeOverflow()) {
    // Some notifications were lost while the ring was full: the current values tell the host all.
    for (int i = 0; i < NParams(); ++i) InformHostOfParamChange(i, GetParam(i)->NormalisedValue());
  }
  consumerBusy.clear(std::memory_order_release);
}

void IPlugAPIBase::StartEditorPage() {
  UiThreadScope ui(uiMutex);
  IPluginBase::StartEditorPage();
}

void IPlugAPIBase::OnMessageFromWebView(const char* json) {
  UiThreadScope ui(uiMutex);
  IPluginBase::OnMessageFromWebView(json);
}

void IPlugAPIBase::HandleNavigationCompleted(bool success) {
  UiThreadScope ui(uiMutex);
  IPluginBase::HandleNavigationCompleted(success);
}

void IPlugAPIBase::SetNormalizedAndNotify(int index, double normalised) {
  IParam* param = GetParam(index);
  if (!param) return;
  param->SetFromNormalised(normalised);
  if (OnAudioThread()) {
    // In the order raised: while older notifications wait in the queue or the UI thread is sending
    // them, a new one queues behind them instead of leaving with this processing call ahead of them.
    const bool olderWaiting = consumerBusy.test(std::memory_order_acquire) || !hostNotifications.Empty();
    if (olderWaiting || !EmitAudioThreadParamChange(index, normalised)) hostNotifications.Push(index, normalised);
  } else if (tlsDeferNotifications) {
    hostNotifications.Push(index, normalised);
  } else {
    InformHostOfParamChange(index, normalised);
  }
  ApplyParamChange(index, ParamChangeSource::Editor, -1);
}

}  // namespace iplug
