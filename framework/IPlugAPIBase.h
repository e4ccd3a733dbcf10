#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/IPluginBase.h"
#include "framework/ParamNotificationQueue.h"
#include "framework/Timer.h"

namespace iplug {

// Host-facing API: parameter changes that must reach the host, the UI timer.
class IPlugAPIBase : public IPluginBase {
 public:
  IPlugAPIBase(const PluginConfig& config, int timerPeriodMs);
  ~IPlugAPIBase() override;

  // Called on the UI thread every timer period, from the moment the object is complete (StartTimer)
  // until StopTimer, whenever the host runs the UI thread's loop.
  virtual void PeriodicUpdate() {}

  // Sets a parameter from a normalised value as if the user moved it: stores, tells the host, then
  // runs the parameter-changed hook with source Editor. Safe on the audio thread: the host
  // notification then leaves as an output of the processing call, or (when the call has no room
  // for it, or older notifications still wait) waits for the UI thread, in the order raised.
  void SetNormalizedAndNotify(int index, double normalised);

  // The page's parameter routes: a value as the user set it, and the edit gesture around values. A
  // parameter has one gesture at most: a second begin while one is open, and an end without one, do
  // not reach the host.
  void SetParameterFromPage(int index, double normalised) override { SetNormalizedAndNotify(index, normalised); }
  void BeginParameterEditFromPage(int index) override;
  void EndParameterEditFromPage(int index) override;
  // Whether the page has an edit gesture of `index` open. UI thread.
  bool PageGestureOpen(int index) const;
  // Ends every gesture the page left open: its editor closed in the middle of one. UI thread.
  void EndOpenPageGestures();

  // A value the host set through its own interface (the edit controller; any thread, its audio thread
  // included) is shown on the page: handed to the UI thread here, without waiting or allocating, and
  // sent to the page there, in the order the host set the values.
  void QueueHostValueForPage(int index, double normalised);
  // Sends the queued host values to the page: for each parameter its last queued value, in the order
  // of those values. Runs on each tick, on the UI thread; exposed for tests.
  void DeliverQueuedPageValues();

  // Every parameter's hook with `source`. A recall the plug-in made by itself (a preset from the
  // page or the host's preset access, a preset file), not one inside a host's own restore, leaves
  // the host's copies of the values stale: the host is told (InformHostOfRecall) at once, or once
  // when the page command in progress is done, however many recalls it made.
  void NotifyAllParamsChanged(ParamChangeSource source) override;
  // A page message runs as one (see NotifyAllParamsChanged).
  void MessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) override;

  // Web view events come on the UI thread; like the host's main-thread calls, each holds the UI
  // mutex while it runs, so that a host calling in from another thread waits for it.
  void StartEditorPage() override;
  void OnMessageFromWebView(const char* json) override;
  void HandleNavigationCompleted(bool success) override;

  // The meters of the last block, for hosts and tools without an editor: input and output level
  // and gain reduction, in dB. False when the plug-in keeps none.
  virtual bool GetMeterValues(double& /*inputDb*/, double& /*outputDb*/, double& /*gainReductionDb*/) const {
    return false;
  }

  int TimerPeriodMs() const { return timerPeriodMs; }
  // The object is complete: start ticking on the calling thread's loop, the UI thread's. Called once
  // by the most-derived constructor.
  void StartTimer();
  // Ticks from now on come from `timer` instead (a host's own run loop, say).
  void ReplaceTimer(std::unique_ptr<Timer> timer);
  // Stops the timer and waits for a tick in progress; called before the object is destroyed.
  void StopTimer();
  // One timer period's work: queued host notifications, then the periodic update. On the UI thread.
  void Tick();

  // Main-thread entry points hold this while they run; the UI timer holds it for each tick.
  std::recursive_mutex& UiMutex() { return uiMutex; }

  // While one lives on a thread, host notifications from SetNormalizedAndNotify are queued for the
  // UI timer instead of calling the host: for changes made inside a host's own call, which may come
  // from any of its threads.
  class DeferredNotificationScope {
   public:
    DeferredNotificationScope();
    ~DeferredNotificationScope();

   private:
    bool previous;
  };

  // While one lives the host is restoring a state itself: it knows the values it restores, so the
  // recalls inside tell it nothing. On the UI thread, with the UI mutex held.
  class HostRestoreScope {
   public:
    explicit HostRestoreScope(IPlugAPIBase& plugin) : depth(plugin.hostRestores) { ++depth; }
    ~HostRestoreScope() { --depth; }
    HostRestoreScope(const HostRestoreScope&) = delete;
    HostRestoreScope& operator=(const HostRestoreScope&) = delete;

   private:
    int& depth;
  };

  // Marks the current thread as the audio thread for the scope's life.
  class AudioThreadScope {
   public:
    AudioThreadScope();
    ~AudioThreadScope();

   private:
    bool previous;
  };
  static bool OnAudioThread();

  // Delivers the queued host notifications on the UI thread. Runs on each tick; exposed for tests.
  void DeliverQueuedHostNotifications();

 protected:
  // Tells the host a parameter's new normalised value. Runs on the UI thread.
  virtual void InformHostOfParamChange(int /*index*/, double /*normalised*/) {}
  // The start and the end of an edit gesture, for hosts that record automation. UI thread.
  virtual void BeginInformHostOfParamChange(int /*index*/) {}
  virtual void EndInformHostOfParamChange(int /*index*/) {}
  // The plug-in recalled values by itself: the host's copies are stale until it hears them. UI thread.
  virtual void InformHostOfRecall() {}
  // Tells the host of a change made on the audio thread within the processing call in progress (as
  // an output of that call). False when the format or the host offers no such way; the change then
  // waits in the queue for the UI thread.
  virtual bool EmitAudioThreadParamChange(int /*index*/, double /*normalised*/) { return false; }
  // On the audio thread, inside a processing call that can carry changes out: hands the queued
  // notifications to `emit` instead of to the UI thread. Skipped, never waited for, while the UI
  // thread is delivering.
  template <typename Emit>
  void EmitQueuedHostNotifications(Emit&& emit) {
    if (consumerBusy.test_and_set(std::memory_order_acquire)) return;
    hostNotifications.Drain(emit);
    if (hostNotifications.TakeOverflow())
      for (int i = 0; i < NParams(); ++i) emit(i, GetParam(i)->NormalisedValue());
    consumerBusy.clear(std::memory_order_release);
  }

 private:
  int timerPeriodMs;
  std::recursive_mutex uiMutex;
  ParamNotificationQueue hostNotifications;
  // Host values on their way to the page (any thread to the UI thread), and the UI thread's batch.
  ParamNotificationQueue hostValuesForPage;
  std::vector<ParamNotificationQueue::Entry> pageValueBatch;
  std::vector<size_t> lastInBatch;
  // The page's open edit gestures, by parameter. UI thread.
  std::vector<bool> openPageGestures;
  // The queue has one consumer at a time: the UI thread's tick or the audio thread's process call.
  std::atomic_flag consumerBusy;
  std::unique_ptr<Timer> timer;
  // UI thread, under the UI mutex: restores the host makes, page messages in progress, and whether
  // one of those recalled values.
  int hostRestores = 0;
  int pageMessages = 0;
  bool recalledDuringPageMessage = false;
};

using UiThreadScope = std::lock_guard<std::recursive_mutex>;

}  // namespace iplug
