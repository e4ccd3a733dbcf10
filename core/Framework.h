#pragma once

// The plug-in framework: parameter list, preset bank, UI timer, host notifications and the processor
// values. A format wrapper (VST 3 here) derives from IPlugAPIBase and IPlugProcessor and turns host
// calls into these hooks.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/IParam.h"
#include "core/PluginConfig.h"
#include "state/PresetSlot.h"
#include "state/StateBuffer.h"

namespace iplug {

enum class ParamChangeSource : int { Initial = 0, Host = 1, Recall = 2, Editor = 3 };

// What the creator knows about the instance; the VST 3 factory passes an empty record.
struct InstanceInfo {};

// Calls a function every `periodMs` on a thread of its own until stopped. In a desktop host the timer
// runs on the main thread; here the callback takes the owner's UI-thread lock instead, so it never
// interleaves with main-thread calls into the plug-in.
class Timer {
 public:
  Timer() = default;
  ~Timer() { Stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Start(int periodMs, std::function<void()> tick);
  void Stop();
  bool Running() const { return thread.joinable(); }

 private:
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopRequested = false;
};

// Fixed-size queue of parameter notifications raised where the host must not be called (the audio
// thread, or inside a host's own parameter call). Any thread may push without waiting or
// allocating; the UI timer drains it, in the order the pushes reserved their places. When the ring
// is full the overflow flag makes the consumer resend every parameter instead.
class ParamNotificationQueue {
 public:
  struct Entry {
    int index;
    double normalised;
  };
  static constexpr size_t kCapacity = 4096;  // a power of two

  ParamNotificationQueue();
  bool Push(int index, double normalised);
  // Single consumer.
  template <typename F>
  void Drain(F&& deliver) {
    for (;;) {
      Cell& cell = cells[readPos % kCapacity];
      if (cell.sequence.load(std::memory_order_acquire) != readPos + 1) return;
      const Entry e = cell.entry;
      cell.sequence.store(readPos + kCapacity, std::memory_order_release);
      ++readPos;
      deliver(e.index, e.normalised);
    }
  }
  bool TakeOverflow() { return overflow.exchange(false, std::memory_order_acq_rel); }

 private:
  struct Cell {
    std::atomic<size_t> sequence;
    Entry entry;
  };
  std::array<Cell, kCapacity> cells;
  std::atomic<size_t> writePos{0};
  size_t readPos = 0;
  std::atomic<bool> overflow{false};
};

// Owns the parameter list and the hooks the framework calls when parameters or the editor change.
class IEditorDelegate {
 public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(params.size()); }
  // Null for an index outside the list.
  IParam* GetParam(int index);
  const IParam* GetParam(int index) const;

  // The parameter-changed hook: runs after the value is stored.
  virtual void ApplyParamChange(int /*index*/, ParamChangeSource /*source*/, int /*sampleOffset*/) {}
  virtual void ParamChangedForEditor(int /*index*/, ParamChangeSource /*source*/) {}
  // Per index: the parameter-changed hook, then ParamChangedForEditor.
  virtual void NotifyAllParamsChanged(ParamChangeSource source);
  virtual void EditorWindowResized(int /*width*/, int /*height*/) {}
  virtual void EditorOpened() {}
  virtual void EditorClosed() {}
  virtual void StateRestored() {}

  // Shows a zero-terminated HTML document in the editor's web view; without a web view (no editor
  // open, or a host without editor support) it does nothing.
  virtual void ShowPageFromText(const char* /*text*/) {}
  // Script calls into the page: a parameter's normalised value, a meter's value. Without a web
  // view they go nowhere.
  virtual void SendParameterValueToPage(int /*index*/, double /*normalised*/) {}
  virtual void SendControlValueToPage(int /*tag*/, double /*value*/) {}
  // Loads the editor page when the web view is ready; set by the plug-in.
  std::function<void()> pageLoader;

 protected:
  std::vector<IParam*> params;
};

// Configuration, preset bank and state hooks.
class IPluginBase : public IEditorDelegate {
 public:
  IPluginBase(const PluginConfig& config);
  ~IPluginBase() override;

  const PluginConfig& Config() const { return config; }

  // State hooks: write appends to `out`; read returns the position after what it read, or a
  // negative number on failure.
  virtual bool WriteState(StateBuffer& out) const;
  virtual int ReadState(const StateBuffer& in, int startPos);
  virtual void PresetRecalled() {}
  virtual void PresetFileLoaded() {}

  // Raw parameter block: one little-endian double per parameter, in index order.
  bool WriteParamValues(StateBuffer& out) const;
  int ReadParamValues(const StateBuffer& in, int startPos);

  // Preset bank.
  int NPresets() const { return static_cast<int>(presetSlots.size()); }
  void MakePresetsFromState(const char* name, int count);
  // One plain value per parameter, in index order, stored as a raw parameter block.
  void MakePreset(const char* name, std::initializer_list<double> values);
  bool RecallPreset(int index);
  bool RecallPresetByName(const char* name);
  const char* PresetName(int index) const;
  void StoreStateInCurrentPreset(const char* name = nullptr);
  // Stores defaults without snapping, clamping or hooks.
  void DefaultParamValues();
  void DefaultParamValues(int first, int last);
  int CurrentPresetIdx() const { return currentPresetIndex; }
  const PresetSlot* GetPresetSlot(int index) const;

  // Host identity, found once per instance from the host's product name; -1 until then.
  void IdentifyHost(const char* hostName, int version);
  int GetHostKind() const { return hostKind.load(std::memory_order_acquire); }
  int GetHostVersion() const { return hostVersion; }

 protected:
  PluginConfig config;
  std::vector<std::unique_ptr<PresetSlot>> presetSlots;
  int currentPresetIndex = 0;
  std::atomic<int> hostKind{-1};
  int hostVersion = 0;

 private:
  PresetSlot* NextUninitialisedSlot();
  void ClearPresetSlots();
};

// Host-facing API: parameter changes that must reach the host, the UI timer, state compare.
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

  // True when the chunk starting at `startPos` of `bytes` holds the current parameter values.
  bool StateEquals(const uint8_t* bytes, int count, int startPos) const;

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

// The processor values the audio chain reads.
class IPlugProcessor {
 public:
  IPlugProcessor() = default;
  virtual ~IPlugProcessor() = default;

  // Block-processing hook: double-precision buffers, in place allowed.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames) = 0;
  // Preparation hook: once sample rate and block size are stored, and when processing stops.
  virtual void PrepareProcessing() {}

  double ProcessorSampleRate() const { return sampleRate.load(std::memory_order_acquire); }
  int ProcessorBlockSize() const { return blockSize.load(std::memory_order_acquire); }
  bool TransportPlaying() const { return transportPlaying.load(std::memory_order_acquire); }
  // Input (0) or output (1) channels connected for the block in progress.
  int CountConnectedChannels(int direction) const {
    return connectedChannels[direction ? 1 : 0].load(std::memory_order_acquire);
  }
  std::atomic<int> tailLength{0};
  // True between the host's activation and deactivation of processing: blocks may be running on
  // the audio thread.
  bool IsProcessingActive() const { return processingActive.load(std::memory_order_acquire); }

 protected:
  void SetProcessingActive(bool active) { processingActive.store(active, std::memory_order_release); }
  void SetSampleRate(double rate) { sampleRate.store(rate, std::memory_order_release); }
  void SetBlockSize(int size) { blockSize.store(size, std::memory_order_release); }
  void SetTransportPlaying(bool playing) { transportPlaying.store(playing, std::memory_order_release); }
  void SetConnectedChannels(int direction, int n) {
    connectedChannels[direction ? 1 : 0].store(n, std::memory_order_release);
  }

 private:
  std::atomic<double> sampleRate{48000.0};
  std::atomic<int> blockSize{0};
  std::atomic<bool> transportPlaying{false};
  std::atomic<int> connectedChannels[2] = {0, 0};
  std::atomic<bool> processingActive{false};
};

// printf into a string: replaces or appends.
void AssignPrintf(std::string& out, const char* format, ...);
void AppendPrintf(std::string& out, const char* format, ...);

}  // namespace iplug

using iplug::ParamChangeSource;
