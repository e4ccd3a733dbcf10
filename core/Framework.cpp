/*
 * Holds the framework's shared runtime pieces. A periodic timer thread calls the plug-in's Tick. A
 * fixed-size queue, safe for several writers, carries parameter notifications that cannot go to
 * the host at once. The editor delegate owns the parameters, and the plug-in base owns the preset
 * slots. Thread-local flags mark audio-thread and deferral scopes, so SetNormalizedAndNotify
 * queues its host notification there, and the next Tick drains the queue. It ends with
 * printf-style string helpers.
 */
#include "core/Framework.h"

#include <chrono>
#include <cstddef>
#include <cstdarg>
#include <cstdio>

namespace iplug {

// ---------------------------------------------------------------------------------------------
// Timer

void Timer::Start(int periodMs, std::function<void()> tick) {
  // Any previous timer thread is stopped and joined first, so only one thread ticks per Timer.
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = false;
  }
  // The thread keeps the mutex except while it ticks, so a stop request set under the mutex and
  // then notified cannot be missed between two checks.
  thread = std::thread([this, periodMs, tick = std::move(tick)] {
    std::unique_lock<std::mutex> lock(mutex);
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = std::chrono::steady_clock::now() + period;
    while (!wake.wait_until(lock, next, [this] { return stopRequested; })) {
      lock.unlock();
      tick();
      lock.lock();
      // Adding the period to the previous deadline, not to the current time, keeps the ticks on a
      // fixed grid instead of drifting by each tick's length.
      next += period;
      const auto now = std::chrono::steady_clock::now();
      if (next < now) next = now + period;  // a late tick does not make the next ones come in bursts
    }
  });
}

void Timer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
  }
  wake.notify_all();
  // A thread cannot join itself, so a Stop called from within a tick only sets the flag and leaves
  // the join undone.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

// ---------------------------------------------------------------------------------------------
// ParamNotificationQueue

ParamNotificationQueue::ParamNotificationQueue() {
  // Each cell starts with its own index as its sequence: a writer may fill the cell at position
  // pos only while the cell's sequence equals pos.
  for (size_t i = 0; i < kCapacity; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
}

bool ParamNotificationQueue::Push(int index, double normalised) {
  size_t pos = writePos.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells[pos % kCapacity];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    // Zero means the cell is free for this position. Below zero means the cell has not been
    // released for this lap, so the queue counts as full. Above zero means another writer already
    // took this position, so the position is read again.
    const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(pos);
    if (difference == 0) {
      // On failure, compare_exchange_weak loads the current position into pos, and the loop tries
      // again.
      if (writePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.entry = Entry{index, normalised};
        // The release store publishes the entry before the sequence shows the cell as filled.
        cell.sequence.store(pos + 1, std::memory_order_release);
        return true;
      }
    } else if (difference < 0) {
      // The lost notification is not retried here; the flag makes the drain side resend every
      // parameter's value.
      overflow.store(true, std::memory_order_release);
      return false;
    } else {
      pos = writePos.load(std::memory_order_relaxed);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// IEditorDelegate

IEditorDelegate::IEditorDelegate(int nParams) {
  // A zero or negative count makes an empty list.
  params.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i) params.push_back(new IParam());
}

IEditorDelegate::~IEditorDelegate() { DestroyParamList(params, true); }

IParam* IEditorDelegate::GetParam(int index) {
  // Out-of-range indices, including negative ones, give null.
  return index >= 0 && index < NParams() ? params[static_cast<size_t>(index)] : nullptr;
}

const IParam* IEditorDelegate::GetParam(int index) const {
  return index >= 0 && index < NParams() ? params[static_cast<size_t>(index)] : nullptr;
}

void IEditorDelegate::NotifyAllParamsChanged(ParamChangeSource source) {
  for (int i = 0; i < NParams(); ++i) {
    // The index argument -1 is passed for every parameter here.
    ApplyParamChange(i, source, -1);
    ParamChangedForEditor(i, source);
  }
}

// ---------------------------------------------------------------------------------------------
// IPluginBase (construction; the bank and state operations live with the state code)

IPluginBase::IPluginBase(const PluginConfig& configIn)
    : IEditorDelegate(configIn.paramCount), config(configIn) {
  currentPresetIndex = 0;
  for (int i = 0; i < config.presetCount; ++i) presetSlots.push_back(std::make_unique<PresetSlot>());
}

IPluginBase::~IPluginBase() { ClearPresetSlots(); }

void IPluginBase::ClearPresetSlots() {
  while (!presetSlots.empty()) presetSlots.pop_back();
}

// ---------------------------------------------------------------------------------------------
// IPlugAPIBase

namespace {
// Each thread has its own copy of these flags. Both scopes save the previous value and restore it,
// so scopes can nest.
thread_local bool tlsOnAudioThread = false;
thread_local bool tlsDeferNotifications = false;
}  // namespace

IPlugAPIBase::DeferredNotificationScope::DeferredNotificationScope() : previous(tlsDeferNotifications) {
  tlsDeferNotifications = true;
}
IPlugAPIBase::DeferredNotificationScope::~DeferredNotificationScope() { tlsDeferNotifications = previous; }

IPlugAPIBase::AudioThreadScope::AudioThreadScope() : previous(tlsOnAudioThread) {
  tlsOnAudioThread = true;
}
IPlugAPIBase::AudioThreadScope::~AudioThreadScope() { tlsOnAudioThread = previous; }
bool IPlugAPIBase::OnAudioThread() { return tlsOnAudioThread; }

IPlugAPIBase::IPlugAPIBase(const PluginConfig& configIn, int periodMs)
    : IPluginBase(configIn), timerPeriodMs(periodMs) {}

IPlugAPIBase::~IPlugAPIBase() { StopTimer(); }

void IPlugAPIBase::StartTimer() {
  // Starting an already running timer is ignored, so the tick callback is never replaced while it
  // runs.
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
  // The overflow flag is checked after the drain, so the full resend comes after any queued values
  // and leaves the host with the current values.
  if (hostNotifications.TakeOverflow()) {
    // Some notifications were lost while the ring was full: the current values tell the host all.
    for (int i = 0; i < NParams(); ++i) InformHostOfParamChange(i, GetParam(i)->NormalisedValue());
  }
}

void IPlugAPIBase::SetNormalizedAndNotify(int index, double normalised) {
  IParam* param = GetParam(index);
  if (!param) return;
  param->SetFromNormalised(normalised);
  // On the audio thread, or inside a deferral scope, the host call is queued for the next Tick
  // instead of made here. The parameter's value is set before this choice either way.
  if (OnAudioThread() || tlsDeferNotifications) {
    hostNotifications.Push(index, normalised);
  } else {
    InformHostOfParamChange(index, normalised);
  }
  ApplyParamChange(index, ParamChangeSource::Editor, -1);
}

// ---------------------------------------------------------------------------------------------
// Text helpers

namespace {
void VAppend(std::string& out, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first call measures the length on a copy, because each formatting call uses up the va_list
  // it is given.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error or an empty result leaves the string untouched.
  if (n <= 0) return;
  const size_t at = out.size();
  // One extra byte holds the terminator vsnprintf writes, and the second resize trims it off:
  // formatting 42 with "%d" gives n = 2, writes "42" and its terminator, then keeps two
  // characters.
  out.resize(at + static_cast<size_t>(n) + 1);
  std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
  out.resize(at + static_cast<size_t>(n));
}
}  // namespace

void AssignPrintf(std::string& out, const char* format, ...) {
  // The string is cleared so that the formatted text replaces it, unlike AppendPrintf.
  out.clear();
  va_list args;
  va_start(args, format);
  VAppend(out, format, args);
  va_end(args);
}

void AppendPrintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VAppend(out, format, args);
  va_end(args);
}

}  // namespace iplug
