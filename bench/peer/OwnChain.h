// Our plug-in, VorlakK52, as a contender of the peer benchmark, and the times of its chain's stages.
//
// How it is driven: through its VST 3 process call, with 64-bit buffers and a playing transport, after
// set-up and activation through its VST 3 interfaces with a test host; that is how a host runs it, and
// the peer too is timed through its format's own entry point (LADSPA's run). The call therefore
// includes what the plug-in does per block besides the DSP: the framework's parameter and transport
// handling, its copies into and out of the chain's working buffers, and the per-block parameter rules.
#pragma once

#include <string>

#include "bench/peer/Harness.h"
#include "bench/peer/TestSignal.h"

namespace vorlak::peer {

struct OwnChainSetup {
  // The "oversampling" choice: 0 Auto (4x at 48 kHz), 1 2x, 2 4x, 3 8x.
  int oversampling = 0;
  // "auto Att/Rel": the attack/release analyser runs on every block.
  bool autoAttackRelease = false;
};

// "Auto (4x)", "8x", ... with ", auto Att/Rel" when it is on.
std::string OwnChainLabel(const OwnChainSetup& setup);

// Every other parameter at its default, so the chain runs as a user would first load it (100 % wet).
Contender OwnChainContender(const OwnChainSetup& setup, double sampleRate, int maxBlock, std::string name,
                            std::string group);

// Runs the chain as the contender does, with a probe on its stages, and returns a table of the
// nanoseconds per frame spent in each stage: the least over `options.passes` passes over the signal
// (after the same warm-up), as the harness takes a contender's cost. Stages are timed with the
// processor's time-stamp counter; "block overhead" is the rest of the process call. The sum of the
// stages is printed beside the least whole-call time as a check.
std::string MeasureOwnStages(const OwnChainSetup& setup, const StereoSignal& signal, const TimingOptions& options);

}  // namespace vorlak::peer
