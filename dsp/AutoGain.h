#pragma once

#include <atomic>

#include "dsp/EnvelopeFollower.h"

// The meter level is read by the UI thread while the audio thread writes it.
static_assert(std::atomic<double>::is_always_lock_free, "meter levels must cross threads without a lock");

// A level meter that also works out the gain that would bring the loudest level
// it has seen since its gain search began to a target.
class AutoGainBase {
 public:
  virtual ~AutoGainBase() = default;

  // --- Preparation and settings ----------------------------------------------

  // Everything for `rate`: the gain smoother's timing (0.6 s to 1 - 1/e), the
  // measurement's own timing, and a fresh gain search.
  void Prepare(int rate);
  // The gain search starts afresh: gain 1, no reference yet, the smoother
  // from 0 and the measurement cleared (Reset).
  void RestartGainSearch();
  // dB on the meter's scale that the gain brings the reference to.
  void SetTargetDb(double dB) { targetDb = dB; }
  // How many channels the next blocks bring; Measure and Process read that many.
  void SetNumChannels(int n) { numChannels = n; }
  // A level within 20 % of the reference (in dB) takes over as the reference
  // on its second block in a row, even when it is lower.
  void SetLockOnReference(bool on) { lockOnReference = on; }
  // Process smooths the samples towards the gain as well as finding it.
  void SetApplyGain(bool on) { applyGain = on; }

  // Clears the measurement's running state; the settings stay.
  virtual void Reset() = 0;

  // --- Processing --------------------------------------------------------------

  // Measures one block and stores (and returns) the new level.
  virtual double Measure(double* const* channels, int nFrames) = 0;
  // One block of metering and gain finding.
  void Process(double* const* channels, int nFrames);

  // --- Readings ----------------------------------------------------------------

  // The last measured level in dB. Any thread.
  double GetLevel() const { return levelDb.load(std::memory_order_relaxed); }
  // The gain the search has found, linear.
  double GetGain() const { return gain; }
  // The highest qualifying level since the search began; -100 before any.
  double GetReferenceDb() const { return referenceDb; }
  double GetTargetDb() const { return targetDb; }
  // Levels below this never become the reference.
  double GetFloorDb() const { return floorDb; }
  int GetNumChannels() const { return numChannels; }
  int GetSamplingRate() const { return samplingRate; }
  bool GetLockOnReference() const { return lockOnReference; }
  // With the lock on: a level within the band has been seen once.
  bool IsReferenceHit() const { return referenceHit; }
  bool GetApplyGain() const { return applyGain; }
  const EnvelopeFollower& GetGainSmoother() const { return gainSmoother; }

 protected:
  explicit AutoGainBase(double floorDbIn) : floorDb(floorDbIn) {}

  // The measurement's own timing for `rate`; Prepare calls it.
  virtual void SetSamplingRate(int rate) = 0;
  // Publishes a block's level to every thread.
  void StoreLevel(double dB) { levelDb.store(dB, std::memory_order_relaxed); }

 private:
  double targetDb = 0.0;
  // Read whole from other threads while the audio thread writes it.
  std::atomic<double> levelDb{-120.0};
  double gain = 1.0;
  double referenceDb = -100.0;
  const double floorDb;
  int numChannels = 0;
  int samplingRate = 44100;
  EnvelopeFollower gainSmoother;
  bool lockOnReference = false;
  bool referenceHit = false;
  bool applyGain = false;
};

// VU-style meter: the largest magnitude of each frame, raised by 3.9 dB, through
// two cascaded followers that let a removed input fall to a thousandth in 300 ms,
// plus a calibration offset.
class AutoGainVU : public AutoGainBase {
 public:
  // offsetDb: added to every level (the meter's calibration); floorDb: the
  // lowest level that can become the gain search's reference.
  AutoGainVU(double offsetDbIn, double floorDbIn) : AutoGainBase(floorDbIn), offsetDb(offsetDbIn) {}

  double Measure(double* const* channels, int nFrames) override;
  // Empties both followers; the level last measured stays until the next block.
  void Reset() override;

  double GetOffsetDb() const { return offsetDb; }
  const EnvelopeFollower& GetFirstFollower() const { return follower1; }
  const EnvelopeFollower& GetSecondFollower() const { return follower2; }

 protected:
  void SetSamplingRate(int rate) override;

 private:
  EnvelopeFollower follower1;
  EnvelopeFollower follower2;
  const double offsetDb;
};
