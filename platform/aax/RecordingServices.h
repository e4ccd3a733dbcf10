#pragma once
// Host-side recorders for the services an effect reports to and the controller it talks to, for
// the test host and the unit tests.

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/aax/AAXEffect.h"
#include "platform/aax/AAXServices.h"

namespace vorlak::aaxhost {

// Collects traces and assertions while it lives, in place of the services installed before it.
// Reports may come from any thread.
class RecordingHostServices final : public AAX_IHostServices {
 public:
  struct TraceLine {
    AAX_ETracePriority priority;
    std::string text;
  };
  struct AssertionReport {
    std::string condition;
    std::string file;
    int line;
  };

  RecordingHostServices() : previous(AAX_SetHostServices(this)) {}
  ~RecordingHostServices() override { AAX_SetHostServices(previous); }
  RecordingHostServices(const RecordingHostServices&) = delete;
  RecordingHostServices& operator=(const RecordingHostServices&) = delete;

  void Trace(AAX_ETracePriority priority, const char* text) override {
    std::lock_guard lock(mutex);
    traces.push_back({priority, text ? text : ""});
  }
  void Assertion(const char* condition, const char* file, int line) override {
    std::lock_guard lock(mutex);
    assertions.push_back({condition ? condition : "", file ? file : "", line});
  }

  std::vector<TraceLine> Traces() const {
    std::lock_guard lock(mutex);
    return traces;
  }
  std::vector<AssertionReport> Assertions() const {
    std::lock_guard lock(mutex);
    return assertions;
  }
  // Just the conditions, in the order reported.
  std::vector<std::string> AssertedConditions() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> conditions;
    for (const auto& a : assertions) conditions.push_back(a.condition);
    return conditions;
  }

 private:
  AAX_IHostServices* previous;
  mutable std::mutex mutex;
  std::vector<TraceLine> traces;
  std::vector<AssertionReport> assertions;
};

// A controller with a fixed sample rate and stem formats that keeps what the effect told it of its
// parameters (touches, values, releases), in order, with the thread each came on (a host expects
// them on its UI thread).
class RecordingController final : public AAX_IController {
 public:
  enum class Call { Touch, Set, Release };
  struct Record {
    Call call;
    std::string identifier;
    double value;  // for Set; 0 otherwise
    std::thread::id thread;
  };

  explicit RecordingController(double sampleRate = 48000.0, AAX_EStemFormat inputStem = AAX_eStemFormat_Stereo,
                               AAX_EStemFormat outputStem = AAX_eStemFormat_Stereo)
      : sampleRate(sampleRate), inputStem(inputStem), outputStem(outputStem) {}

  AAX_Result GetSampleRate(double* rate) const override {
    if (rate == nullptr) return AAX_ERROR_NULL_OBJECT;
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override {
    if (format == nullptr) return AAX_ERROR_NULL_OBJECT;
    *format = inputStem;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override {
    if (format == nullptr) return AAX_ERROR_NULL_OBJECT;
    *format = outputStem;
    return AAX_SUCCESS;
  }
  AAX_Result ParameterSetByEffect(AAX_CParamID identifier, double normalizedValue) override {
    return Add(Call::Set, identifier, normalizedValue);
  }
  AAX_Result ParameterTouched(AAX_CParamID identifier) override { return Add(Call::Touch, identifier, 0.0); }
  AAX_Result ParameterReleased(AAX_CParamID identifier) override { return Add(Call::Release, identifier, 0.0); }

  // Everything the effect told, in order.
  std::vector<Record> Records() const {
    std::lock_guard lock(mutex);
    return records;
  }
  // The values alone, in order.
  std::vector<std::pair<std::string, double>> ParameterSets() const {
    std::lock_guard lock(mutex);
    std::vector<std::pair<std::string, double>> sets;
    for (const Record& r : records)
      if (r.call == Call::Set) sets.emplace_back(r.identifier, r.value);
    return sets;
  }
  // The thread of each entry of ParameterSets, in the same order.
  std::vector<std::thread::id> ParameterSetThreads() const {
    std::lock_guard lock(mutex);
    std::vector<std::thread::id> threads;
    for (const Record& r : records)
      if (r.call == Call::Set) threads.push_back(r.thread);
    return threads;
  }
  void Clear() {
    std::lock_guard lock(mutex);
    records.clear();
  }

 private:
  AAX_Result Add(Call call, AAX_CParamID identifier, double value) {
    std::lock_guard lock(mutex);
    records.push_back({call, identifier ? identifier : "", value, std::this_thread::get_id()});
    return AAX_SUCCESS;
  }

  double sampleRate;
  AAX_EStemFormat inputStem;
  AAX_EStemFormat outputStem;
  mutable std::mutex mutex;
  std::vector<Record> records;
};

}  // namespace vorlak::aaxhost
