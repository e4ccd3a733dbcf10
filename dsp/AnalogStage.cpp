#include "dsp/AnalogStage.h"

#include <cstdlib>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDbToLog = 0.1151292546497;

struct ShelfDesign
{
    double f0;
    double gainDb;
    double slope;
};

// Pre-emphasis lifts lows and low mids before the saturator; de-emphasis takes the same back.
constexpr ShelfDesign kShelves[4] = {{120.0, 10.0, 1.4}, {850.0, 6.0, 0.4}, {120.0, -10.0, 1.4}, {850.0, -6.0, 0.4}};

}  // namespace

void LowShelf::Design(double f0, double gainDb, double slope, int rate)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * kPi * (f0 / static_cast<double>(rate));
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

    const double nb0 = A * ((A + 1.0) - (A - 1.0) * cosw + twoSqrtAAlpha);
    const double nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosw);
    const double nb2 = A * ((A + 1.0) - (A - 1.0) * cosw - twoSqrtAAlpha);
    const double na0 = (A + 1.0) + (A - 1.0) * cosw + twoSqrtAAlpha;
    const double na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosw);
    const double na2 = (A + 1.0) + (A - 1.0) * cosw - twoSqrtAAlpha;

    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}

void LowShelf::Process(double* samples, int nFrames)
{
    double sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (int i = 0; i < nFrames; ++i)
    {
        const double x = samples[i];
        const double y = b0 * x + b1 * sx1 + b2 * sx2 - a1 * sy1 - a2 * sy2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        samples[i] = y;
    }
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

void EmphasisShelves::Design()
{
    for (int i = 0; i < 4; ++i)
        sections[i].Design(kShelves[i].f0, kShelves[i].gainDb, kShelves[i].slope, samplingRate);
}

void EmphasisShelves::Process(double* samples, int nFrames)
{
    sections[0].Process(samples, nFrames);
    sections[1].Process(samples, nFrames);
    for (int i = 0; i < nFrames; ++i)
    {
        const double t = FastTanh(samples[i]);
        samples[i] = std::fabs(0.5 * t + 0.5) - std::fabs(0.5 * t - 0.5);
    }
    sections[2].Process(samples, nFrames);
    sections[3].Process(samples, nFrames);
}

AnalogStage::AnalogStage() : tolerance(static_cast<double>(std::rand() % 20 - 9) / 100.0)
{
    shelves.Design();
    UpdateHighPass();
}

void AnalogStage::SetSamplingRate(int rate)
{
    samplingRate = rate;
    shelves.samplingRate = rate;
    shelves.Design();
    UpdateHighPass();
    makeupGain = std::exp(gainDb * kDbToLog);
}

void AnalogStage::UpdateHighPass()
{
    const double corner = 3.0 + 5.0 * tolerance;
    highPass1.SetHighPass(corner, samplingRate);
    highPass2.SetHighPass(corner, samplingRate);
}

void AnalogStage::Process(double* samples, int nFrames)
{
    if (nFrames <= 0)
        return;
    const double inverseMakeup = 1.0 / makeupGain;
    for (int i = 0; i < nFrames; ++i)
        samples[i] *= inverseMakeup;
    for (int i = 0; i < nFrames; ++i)
        samples[i] = highPass1.Step(samples[i]);
    if (!analogDisabled)
        shelves.Process(samples, nFrames);

    const double level = levelGain;
    if (analogDisabled)
    {
        for (int i = 0; i < nFrames; ++i)
            samples[i] *= level;
    }
    else
    {
        for (int i = 0; i < nFrames; ++i)
        {
            const double x = samples[i] * level;
            const double f = 0.5 * x + 0.5;
            const double g = f > 1.0 ? 1.0 : (f < -1.0 ? -1.0 : FastTanh(f));
            samples[i] = (g + g - 1.0) + 0.07576568547998053;
        }
    }
    for (int i = 0; i < nFrames; ++i)
        samples[i] *= 1.25458;

    if (hissOn)
    {
        const double hissScale = static_cast<double>(noise.scale) * hissLevel;
        for (int i = 0; i < nFrames; ++i)
            samples[i] += noise.Step() * hissScale;
    }
    for (int i = 0; i < nFrames; ++i)
        samples[i] = highPass2.Step(samples[i]);
    const double makeup = makeupGain;
    for (int i = 0; i < nFrames; ++i)
        samples[i] *= makeup;
    if (!analogDisabled)
    {
        for (int i = 0; i < nFrames; ++i)
            samples[i] = std::fabs(0.5 * samples[i] + 0.5) - std::fabs(0.5 * samples[i] - 0.5);
    }
}
