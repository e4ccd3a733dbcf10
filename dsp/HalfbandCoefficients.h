#pragma once

// All-pass coefficients of the polyphase half-band filters, one set per octave
// step. Up and down stages of the same step share the set. Index 0 first; even
// indices form path 0, odd indices path 1.

namespace HalfbandCoefficients {

// 1x <-> 2x: the steepest step, it carries the whole transition band at the host rate.
inline constexpr double step2[12] = {
    0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
    0.5610986978791953,   0.6775400499741618,  0.769741833863227,   0.8398896248496389,
    0.892260818003879,    0.9315419599631839,  0.9620945483780842,  0.9878163707328959,
};

// 2x <-> 4x
inline constexpr double step4[4] = {
    0.04189399199765617,
    0.168903482439952,
    0.39056077292116603,
    0.7438957482684793,
};

// 4x <-> 8x: odd length, the last section belongs to path 0.
inline constexpr double step8[3] = {
    0.05574868081130205,
    0.24305119574153072,
    0.646699131192682,
};

// 8x <-> 16x
inline constexpr double step16[2] = {
    0.10717745346023573,
    0.5309143535450456,
};

}  // namespace HalfbandCoefficients
