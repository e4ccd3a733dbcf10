#pragma once

#include <mutex>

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
  // until StopTimer.
  virtual void PeriodicUpdate() {}

  // Sets a parameter from a normalised value as if the user moved it: stores, tells the host, then
  // runs the parameter-changed hook with source Editor. Safe on the audio thread: the host
  // notification is then queued and delivered on the UI thread, in order.
  void SetNormalizedAndNotify(int index, double normalised);

  // The meters of the last block, for hosts and tools without an editor: input and output level
  // and gain reduction, in dB. False when the plug-in keeps none.
  virtual bool GetMeterValues(double& /*inputDb*/, double& /*outputDb*/, double& /*gainReductionDb*/) const {
    return false;
  }

  int TimerPeriodMs() const { return timerPeriodMs; }
  // The object is complete: start ticking. Called once by the most-derived constructor.
  void StartTimer();
  // Stops the timer and waits for a tick in progress; called before the object is destroyed.
  void StopTimer();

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

  // Marks the current thread as the audio thread for the scope's life.
  class AudioThreadScope {
   public:
    AudioThreadScope();
    ~AudioThreadScope();

   private:
    bool previous;
  };
  static bool OnAudioThread();

  // Delivers notifications queued on the audio thread. Runs on each timer tick; exposed for tests
  // and for wrappers that want to flush before answering the host.
  void DeliverQueuedHostNotifications();

 protected:
  // Tells the host a parameter's new normalised value. Runs on the UI thread.
  virtual void InformHostOfParamChange(int /*index*/, double /*normalised*/) {}

 private:
  void Tick();

  int timerPeriodMs;
  std::recursive_mutex uiMutex;
  ParamNotificationQueue hostNotifications;
  Timer timer;
};

using UiThreadScope = std::lock_guard<std::recursive_mutex>;

}  // namespace iplug
