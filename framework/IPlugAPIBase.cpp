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
    : IPluginBase(configIn),
      timerPeriodMs(periodMs),
      lastInBatch(static_cast<size_t>(NParams())),
      openPageGestures(static_cast<size_t>(NParams()), false) {
  pageValueBatch.reserve(ParamNotificationQueue::kCapacity);
}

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
  DeliverQueuedPageValues();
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

void IPlugAPIBase::NotifyAllParamsChanged(ParamChangeSource source) {
  IPluginBase::NotifyAllParamsChanged(source);
  if (source != ParamChangeSource::Recall) return;
  UiThreadScope ui(uiMutex);
  if (hostRestores > 0) return;
  if (pageMessages > 0)
    recalledDuringPageMessage = true;
  else
    InformHostOfRecall();
}

void IPlugAPIBase::MessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) {
  UiThreadScope ui(uiMutex);
  if (pageMessages++ == 0) recalledDuringPageMessage = false;
  IPluginBase::MessageFromPage(msgTag, ctrlTag, dataSize, data);
  if (--pageMessages > 0 || !recalledDuringPageMessage) return;
  recalledDuringPageMessage = false;
  InformHostOfRecall();
}

void IPlugAPIBase::QueueHostValueForPage(int index, double normalised) {
  if (index < 0 || index >= NParams()) return;
  hostValuesForPage.Push(index, normalised);
}

void IPlugAPIBase::DeliverQueuedPageValues() {
  UiThreadScope ui(uiMutex);
  pageValueBatch.clear();
  bool batchFull = false;
  hostValuesForPage.Drain([&](int index, double normalised) {
    if (pageValueBatch.size() < pageValueBatch.capacity())
      pageValueBatch.push_back({index, normalised});
    else
      batchFull = true;
  });
  if (hostValuesForPage.TakeOverflow() || batchFull) {
    // Values were lost while the ring was full: the current ones tell the page all.
    SendAllParameterValuesToPage();
    return;
  }
  // A value the host replaced before the page could show it is not sent: the page gets the last one.
  for (size_t i = 0; i < pageValueBatch.size(); ++i) lastInBatch[static_cast<size_t>(pageValueBatch[i].index)] = i;
  for (size_t i = 0; i < pageValueBatch.size(); ++i) {
    const auto& entry = pageValueBatch[i];
    if (lastInBatch[static_cast<size_t>(entry.index)] == i) SendParameterValueToPage(entry.index, entry.normalised);
  }
}

void IPlugAPIBase::BeginParameterEditFromPage(int index) {
  UiThreadScope ui(uiMutex);
  if (index < 0 || index >= NParams() || openPageGestures[static_cast<size_t>(index)]) return;
  openPageGestures[static_cast<size_t>(index)] = true;
  BeginInformHostOfParamChange(index);
}

void IPlugAPIBase::EndParameterEditFromPage(int index) {
  UiThreadScope ui(uiMutex);
  if (index < 0 || index >= NParams() || !openPageGestures[static_cast<size_t>(index)]) return;
  openPageGestures[static_cast<size_t>(index)] = false;
  EndInformHostOfParamChange(index);
}

bool IPlugAPIBase::PageGestureOpen(int index) const {
  return index >= 0 && index < NParams() && openPageGestures[static_cast<size_t>(index)];
}

void IPlugAPIBase::EndOpenPageGestures() {
  UiThreadScope ui(uiMutex);
  for (int i = 0; i < NParams(); ++i) EndParameterEditFromPage(i);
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
  // The host hears the value the parameter holds now, in its normalised form: whoever set it may have
  // asked for anything (a page can send 5 or -1e308), and a host keeps what it hears in its automation.
  const double plain = param->FromNormalised(normalised);
  param->Set(plain);
  const double stored = param->ToNormalised(param->SnapAndClamp(plain));
  if (OnAudioThread()) {
    // In the order raised: while older notifications wait in the queue or the UI thread is sending
    // them, a new one queues behind them instead of leaving with this processing call ahead of them.
    const bool olderWaiting = consumerBusy.test(std::memory_order_acquire) || !hostNotifications.Empty();
    if (olderWaiting || !EmitAudioThreadParamChange(index, stored)) hostNotifications.Push(index, stored);
  } else if (tlsDeferNotifications) {
    hostNotifications.Push(index, stored);
  } else {
    InformHostOfParamChange(index, stored);
  }
  ApplyParamChange(index, ParamChangeSource::Editor, -1);
}

}  // namespace iplug
