#pragma once

#include <cmath>
#include <cstdint>

// Rational approximation of tanh; its magnitude always stays below 1.
inline double FastTanh(double x)
{
    const double ax = std::fabs(x);
    const double x2 = x * x;
    const double n = x * ((x2 * (0.0139332362248817 * x2 * x2 + 0.757118539838817)) * ax + (ax + 0.773062670268356));
    return n / (std::fabs(n) + 0.795956503022967);
}

// First-order IIR section. The tiny constant added to every input keeps the state away from
// subnormal numbers in silence.
struct OnePoleFilter
{
    double lastInput = 0.0;
    double lastOutput = 0.0;
    double a0 = 1.0;
    double a1 = 0.0;
    double b1 = 0.0;

    double Step(double x)
    {
        x += 1e-23;
        const double y = x * a0 + a1 * lastInput + b1 * lastOutput;
        lastInput = x;
        lastOutput = y;
        return y;
    }

    // High-pass for a corner of f Hz at rate r. The corner ratio is formed in single precision,
    // as the filter has always been voiced.
    void SetHighPass(double f, double r)
    {
        const double q = static_cast<double>(static_cast<float>(f) / static_cast<float>(r));
        const double b = std::exp(-2.0 * 3.141592653589793 * q);
        a0 = 0.5 * (1.0 + b);
        a1 = -0.5 * (1.0 + b);
        b1 = b;
    }
};

// RBJ audio-EQ-cookbook low shelf (shelf-slope form), one channel, direct form I.
struct LowShelf
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // Coefficients for a shelf at f0 Hz with gainDb at `rate`; the state carries over.
    void Design(double f0, double gainDb, double slope, int rate);
    void Process(double* samples, int nFrames);

    double Step(double x)
    {
        // The feedback term through y1 comes last, so that only one multiply and one subtraction
        // stand between one output and the next.
        const double y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Pre-emphasis, soft saturation and de-emphasis around it.
struct EmphasisShelves
{
    int samplingRate = 44100;
    LowShelf sections[4];

    void Design();
    void Process(double* samples, int nFrames);
};

// White noise from two 32-bit words; every generator starts from the same words, so all
// channels hiss alike.
struct HissNoise
{
    float scale = 4.656612873077393e-10f;  // 2^-31
    std::uint32_t wordA = 0x67452301u;
    std::uint32_t wordB = 0xefcdab89u;

    double Step()
    {
        const double value = static_cast<double>(static_cast<std::int32_t>(wordB));
        wordA ^= wordB;
        wordB += wordA;
        return value;
    }
};

// One channel's analog colour: high-pass, emphasis around a saturator, a level-dependent shaper,
// optional hiss, a second high-pass, the internal gain structure and a final hard clip.
class AnalogStage
{
public:
    // A stage whose components deviate by `tolerance` (the high-pass corners move with it).
    explicit AnalogStage(double tolerance);

    // One component tolerance from rand(): -0.09 to +0.10 in steps of 0.01. The generator is never
    // seeded here, so the draws of a process follow one another.
    static double DrawTolerance();

    // Redesigns every filter for `rate`; filter states carry over.
    void SetSamplingRate(int rate);
    // The two high-passes for the current rate and tolerance.
    void UpdateHighPass();
    void Process(double* samples, int nFrames);
    // Two channels' stages in one pass, each with exactly the result of its own Process: the two
    // run side by side in the two lanes of one vector. Stages whose switches differ run one after
    // the other instead.
    static void ProcessPair(AnalogStage& first, double* firstSamples, AnalogStage& second, double* secondSamples,
                            int nFrames);

    int type = 1;
    int samplingRate = 44100;
    bool hissOn = true;
    bool analogDisabled = false;
    double makeupGain = 7.943282347242489;
    double gainDb = 18.0;
    double tolerance = 0.0;
    double levelGain = 1.0;
    double hissLevel = 3.1622776601691746e-06;
    EmphasisShelves shelves;
    OnePoleFilter highPass1;
    OnePoleFilter highPass2;
    HissNoise noise;

private:
    template <bool Analog, bool Hiss>
    void Run(double* samples, int nFrames);
    template <bool Analog, bool Hiss>
    static void RunPair(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames);
};
