#include "dsp/AttackReleaseAnalyzer.h"

#include <algorithm>
#include <cmath>

HistoryQueue::HistoryQueue(int limit) : maxCount(std::max(1, limit)) {}

void HistoryQueue::Grow()
{
    const int oldCap = static_cast<int>(storage.size());
    const int newCap = std::min(maxCount, std::max(64, 2 * oldCap));
    std::vector<double> grown(static_cast<size_t>(newCap));
    for (int i = 0; i < count; ++i)
        grown[static_cast<size_t>(i)] = (*this)[i];
    storage.swap(grown);
    head = 0;
}

bool HistoryQueue::PushBack(double v, double& dropped)
{
    if (count == maxCount)
    {
        // Full: the new entry takes the oldest one's slot.
        dropped = storage[static_cast<size_t>(head)];
        storage[static_cast<size_t>(head)] = v;
        head = static_cast<int>(Wrap(head + 1));
        return true;
    }
    if (count == static_cast<int>(storage.size()))
        Grow();
    storage[Wrap(head + count)] = v;
    ++count;
    return false;
}

void HistoryQueue::Clear()
{
    head = 0;
    count = 0;
}

void HistoryQueue::CopyTo(std::vector<double>& out) const
{
    out.resize(static_cast<size_t>(count));
    const int cap = static_cast<int>(storage.size());
    const int firstPart = std::min(count, cap - head);
    if (count > 0)
    {
        std::copy_n(storage.begin() + head, firstPart, out.begin());
        std::copy_n(storage.begin(), count - firstPart, out.begin() + firstPart);
    }
}

// A rate or window below one frame would divide by zero in every frame.
AttackReleaseAnalyzer::AttackReleaseAnalyzer(int samplingRate_, int windowLength_)
    : samplingRate(std::max(1, samplingRate_)),
      windowLength(std::max(1, windowLength_)),
      history(windowLength),
      riseTimes(windowLength),
      fallTimes(windowLength)
{
}

void AttackReleaseAnalyzer::Reset()
{
    history.Clear();
    riseTimes.Clear();
    fallTimes.Clear();
    sumSquares = 0.0;
    previousCrest = 0.0;
    riseAccumulator = 0.0;
    fallAccumulator = 0.0;
}

void AttackReleaseAnalyzer::Process(double* const* channels, int nChannels, int nFrames)
{
    if (resetPending.exchange(false, std::memory_order_acq_rel))
    {
        // The run in progress and the last crest carry on; only what was
        // recorded is forgotten.
        history.Clear();
        riseTimes.Clear();
        fallTimes.Clear();
        sumSquares = 0.0;
    }
    if (channels == nullptr || nChannels < 1 || nFrames < 1)
        return;

    const double frameTime = 1.0 / static_cast<double>(samplingRate);
    const double window = static_cast<double>(windowLength);
    const double channelCount = static_cast<double>(nChannels);

    for (int j = 0; j < nFrames; ++j)
    {
        double sum = 0.0;
        for (int c = 0; c < nChannels; ++c)
            sum += channels[c][j];
        double mono = sum / channelCount;
        // A non-finite sample would stay in the running sum of squares for the
        // analyser's whole life and stop every measurement; it counts as silence.
        if (!std::isfinite(mono))
            mono = 0.0;

        sumSquares += mono * mono;
        const double magnitude = std::fabs(mono);
        double oldest;
        if (!history.PushBack(magnitude, oldest))
            continue; // the window is not full yet: no crest

        sumSquares -= oldest * oldest;
        const double rms = std::sqrt(sumSquares / window);
        // Silence in the whole window, or a sum rounded below zero, gives a crest
        // that is not a number; it then compares neither way, and neither does
        // the frame after it.
        const double crest = magnitude / rms;

        if (crest > previousCrest)
        {
            riseAccumulator += frameTime;
            if (fallAccumulator != 0.0)
            {
                fallTimes.PushBack(fallAccumulator);
                fallAccumulator = 0.0;
            }
        }
        else if (crest < previousCrest)
        {
            fallAccumulator += frameTime;
            if (riseAccumulator != 0.0)
            {
                riseTimes.PushBack(riseAccumulator);
                riseAccumulator = 0.0;
            }
        }
        previousCrest = crest;
    }
}

void AttackReleaseAnalyzer::CopyHistories(std::vector<double>& rise, std::vector<double>& fall) const
{
    riseTimes.CopyTo(rise);
    fallTimes.CopyTo(fall);
}
