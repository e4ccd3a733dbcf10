#pragma once

#include <cstdint>

#include "dsp/EnvelopeFollower.h"
#include "dsp/SoftKneeCurve.h"

// Feedback compressor for one audio channel. The detector listens to the input
// after the gain of the previous sample; a fast and a slow follower smooth it,
// the soft-knee curve turns their mean into a gain, and the gain is raised to an
// integer power that depends on the ratio mode. Plain class: no virtual calls,
// no lock, no allocation. A setter must not run while Process runs on the same
// object.
class CompressorChannel
{
public:
    // Ratio modes 0 to 4 ("4", "8", "12", "20", "All"). Any other value is
    // stored and changes nothing else.
    void SetRatioMode(int mode);
    // x in 0..1, 0 the shortest time: attack 0.2 ms to 0.8 ms.
    void SetAttack(double x);
    // x in 0..1, 0 the shortest time: release 1.1 s to 5.5 s.
    void SetRelease(double x);
    // The rate Process will run at. Recomputes no coefficient: the next
    // SetRatioMode, SetAttack or SetRelease uses it.
    void SetSamplingRate(int rate);

    // One channel in place; nFrames <= 0 does nothing.
    void Process(double* samples, int nFrames);
    // Two channels in one pass, with the same result as Process on each: their
    // feedback paths are independent chains that the processor then overlaps.
    // The two channels must be different objects.
    static void ProcessPair(CompressorChannel& first, double* firstSamples,
                            CompressorChannel& second, double* secondSamples, int nFrames);

    double GetGain() const { return gain; }

    // The members are the channel's whole state; Process derives everything
    // else from them per block. Write them through the setters.
    double inputGain = 1.0;
    double outputGain = 1.0;
    std::int32_t ratioMode = 0;
    double attackMs = 0.8;
    double releaseMs = 50.0;
    std::int32_t exponent = 1;
    // Read by the plug-in's makeup-gain rule. Holds mode 0's value until the
    // first SetRatioMode, since ratioMode starts at 0.
    double thresholdDb = -29.0;
    SoftKneeCurve curve;
    double detectorGain = 1.0;
    // Gain applied to the last sample; the detector sees it on the next one.
    double gain = 1.0;
    EnvelopeFollower fastFollower;
    EnvelopeFollower slowFollower;

private:
    void UpdateRiseCoefficients();
    void UpdateFallCoefficients();
};
