#pragma once

#include <atomic>

#include "dsp/EnvelopeFollower.h"

// The meter level is read by the UI thread while the audio thread writes it.
static_assert(std::atomic<double>::is_always_lock_free, "meter levels must cross threads without a lock");

// A level meter that also works out the gain that would bring the loudest level
// it has seen since its last reset to a target.
class AutoGainBase
{
public:
    virtual ~AutoGainBase() = default;

    virtual double GetLevel();
    // Measures one block and stores (and returns) the new levelDb.
    virtual double Measure(double* const* channels, int nFrames) = 0;
    virtual void SetSamplingRate(int rate) = 0;
    virtual void Reset() = 0;

    // One block of metering and gain finding. Reads numChannels channels.
    void Process(double* const* channels, int nFrames);

    // dB on the meter's scale; set by the owner before the first block.
    double targetDb = 0.0;
    // The last measured level. Read whole from other threads while the audio
    // thread writes it.
    std::atomic<double> levelDb{-120.0};
    double gain = 1.0;
    // The highest qualifying level since the last reset; the owner's reset sets
    // it before the first block.
    double referenceDb = -100.0;
    double floorDb = -120.0;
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
class AutoGainVU : public AutoGainBase
{
public:
    double Measure(double* const* channels, int nFrames) override;
    void SetSamplingRate(int rate) override;
    void Reset() override;

    EnvelopeFollower follower1;
    EnvelopeFollower follower2;
    double offsetDb = 18.0;
};
