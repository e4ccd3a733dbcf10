/*
 * Renders a sound file offline through the plug-in. It parses the command line, opens the input
 * with libsndfile, loads the bundle in a Session with the preset and settings applied, and gives
 * the processor a bus layout matching the file and a 64-bit offline setup. Each block is
 * deinterleaved, processed, interleaved back and written. Along the way it gathers levels, the
 * deepest gain reduction from the meter extension and the output parameter changes for a summary
 * printed at the end.
 */
#include "host/RenderCommand.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "host/BlockBuffers.h"
#include "host/ParameterChanges.h"
#include "host/Session.h"
#include "platform/loop/LoopPump.h"
#include "platform/vst3/IVorlakExtensions.h"

namespace vorlak::host {

using namespace Steinberg;

namespace {

// Accumulates over every sample of every channel, so a stereo file yields one figure for both
// channels.
struct Levels {
  double peak = 0.0;
  double sumSquares = 0.0;
  long samples = 0;
  void Add(double v) {
    peak = std::max(peak, std::fabs(v));
    sumSquares += v * v;
    ++samples;
  }
  // A peak of 0.5 gives 20·log10(0.5) ≈ -6.02 dBFS; silence gives minus infinity, which printf
  // shows as -inf.
  double PeakDb() const { return peak > 0.0 ? 20.0 * std::log10(peak) : -INFINITY; }
  // Ten times the log of the mean square equals twenty times the log of the RMS: all samples at ±1
  // give 0 dBFS, and no samples or all zeros give minus infinity.
  double RmsDb() const {
    return samples && sumSquares > 0.0 ? 10.0 * std::log10(sumSquares / static_cast<double>(samples)) : -INFINITY;
  }
};

// Closes the file on every return path, including the early error returns.
struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
};

}  // namespace

int RunRender(int argc, char** argv, std::ostream& out, std::ostream& err) {
  // argv: render IN OUT [options]
  if (argc < 4) {
    err << "usage: vorlak-host render IN OUT [--preset NAME] [--set NAME=VALUE ...] [--block N] [--host NAME]"
           " [--bundle PATH]\n";
    return 2;
  }
  const std::string inPath = argv[2], outPath = argv[3];
  std::string bundle = DefaultBundlePath(), preset, hostName = "vorlak-host";
  std::vector<std::string> sets;
  // Frames per process call; atoi returns 0 for text that is not a number, which falls outside 1
  // to 65536 and is refused.
  int block = 512;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last on the line falls through to the
    // unknown-or-incomplete error.
    const bool hasValue = i + 1 < argc;
    if (arg == "--preset" && hasValue) {
      preset = argv[++i];
    } else if (arg == "--set" && hasValue) {
      sets.emplace_back(argv[++i]);
    } else if (arg == "--block" && hasValue) {
      block = std::atoi(argv[++i]);
      if (block < 1 || block > 65536) {
        err << "--block takes 1 to 65536 frames\n";
        return 2;
      }
    } else if (arg == "--host" && hasValue) {
      hostName = argv[++i];
    } else if (arg == "--bundle" && hasValue) {
      bundle = argv[++i];
    } else {
      err << "unknown or incomplete option: " << arg << "\n";
      return 2;
    }
  }

  SF_INFO info{};
  SoundFile input;
  input.file = sf_open(inPath.c_str(), SFM_READ, &info);
  if (!input.file) {
    err << inPath << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }
  // Only one- and two-channel files pass, matching the mono and stereo arrangements requested
  // below.
  if (info.channels < 1 || info.channels > 2) {
    err << inPath << ": " << info.channels << " channels; the plug-in takes mono or stereo\n";
    return 1;
  }
  const int channels = info.channels;

  Session session(bundle, hostName);
  if (!session.Ok()) {
    err << bundle << ": " << session.Error() << "\n";
    return 1;
  }
  std::string why;
  if (!session.Apply(preset, sets, why)) {
    err << why << "\n";
    return 1;
  }

  Instance& plugin = session.Plugin();
  const Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
  Vst::SpeakerArrangement inArr = arrangement, outArr = arrangement;
  if (plugin.Processor()->setBusArrangements(&inArr, 1, &outArr, 1) != kResultOk) {
    err << "the plug-in refused a " << channels << "-channel bus\n";
    return 1;
  }
  // The block given here is the largest frame count process will see, since each read takes at
  // most block frames and the last one may be shorter.
  Vst::ProcessSetup setup{Vst::kOffline, Vst::kSample64, block, static_cast<double>(info.samplerate)};
  if (plugin.Processor()->setupProcessing(&setup) != kResultOk || plugin.Component()->setActive(1) != kResultOk) {
    err << "the plug-in refused the processing set-up\n";
    return 1;
  }
  plugin.Processor()->setProcessing(1);

  // The meter extension is optional; without it the gain reduction stays 0.
  auto meters = plugin.Query<IMeterAccess>();

  // The output takes the input's format, rate and channel count.
  SF_INFO outInfo = info;
  SoundFile output;
  output.file = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
  if (!output.file) {
    err << outPath << ": " << sf_strerror(nullptr) << "\n";
    return 1;
  }

  // One block of interleaved frames, reused first for the read and then for the write.
  std::vector<double> interleaved(static_cast<size_t>(block) * static_cast<size_t>(channels));
  BlockBuffers<double> buffers(channels, block);
  auto& in = buffers.in;
  const auto& result = buffers.out;
  Vst::ProcessContext context{};
  context.state = Vst::ProcessContext::kPlaying;
  context.sampleRate = info.samplerate;

  Levels inLevels, outLevels;
  // Starts at 0 and only std::min lowers it, so only negative readings show; with no meter it
  // prints 0.00.
  double deepestReductionDb = 0.0;
  // What the plug-in changes by itself (automatic gain, automatic gain reduction) comes back as
  // outputs of each processing call.
  ParameterChanges outputChanges(plugin.Conventions());
  size_t reportedChanges = 0;
  sf_count_t position = 0;
  for (;;) {
    const sf_count_t got = sf_readf_double(input.file, interleaved.data(), block);
    if (got <= 0) break;
    const int n = static_cast<int>(got);
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < channels; ++c) {
        const double v = interleaved[static_cast<size_t>(k * channels + c)];
        in[static_cast<size_t>(c)][static_cast<size_t>(k)] = v;
        inLevels.Add(v);
      }
    // Project time is the file position in frames: with a block of 512, the third call sees 1024.
    context.projectTimeSamples = position;
    outputChanges.Clear();
    Vst::ProcessData data = buffers.Data(Vst::kOffline, n, &context, &outputChanges);
    if (plugin.Processor()->process(&data) != kResultOk) {
      err << "process failed at frame " << position << "\n";
      return 1;
    }
    // Counts points across all queues, so one parameter moved twice in a block counts twice.
    reportedChanges += outputChanges.PointCount();
    // This thread is the plug-in's UI thread: its timer and notifications run when the loop runs.
    vorlak::loop::PumpUntil([] { return false; }, std::chrono::milliseconds(0));
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < channels; ++c) {
        const double v = result[static_cast<size_t>(c)][static_cast<size_t>(k)];
        interleaved[static_cast<size_t>(k * channels + c)] = v;
        outLevels.Add(v);
      }
    // Writes exactly the frames that were read, so the output has the input's length.
    sf_writef_double(output.file, interleaved.data(), got);
    double inputDb = 0.0, outputDb = 0.0, reductionDb = 0.0;
    if (meters && meters->getMeterValues(&inputDb, &outputDb, &reductionDb) == kResultOk)
      deepestReductionDb = std::min(deepestReductionDb, reductionDb);
    position += got;
  }

  // Processing is switched off and the component deactivated after the last block, before the
  // summary is printed.
  plugin.Processor()->setProcessing(0);
  plugin.Component()->setActive(0);

  char line[256];
  out << "Rendered " << position << " frames, " << channels << " channel(s) at " << info.samplerate << " Hz";
  if (!preset.empty()) out << " with preset \"" << preset << "\"";
  out << "\n";
  std::snprintf(line, sizeof line, "  input:  peak %7.2f dBFS  RMS %7.2f dBFS\n", inLevels.PeakDb(), inLevels.RmsDb());
  out << line;
  std::snprintf(line, sizeof line, "  output: peak %7.2f dBFS  RMS %7.2f dBFS\n", outLevels.PeakDb(),
                outLevels.RmsDb());
  out << line;
  std::snprintf(line, sizeof line, "  deepest gain reduction: %.2f dB\n", deepestReductionDb);
  out << line;
  if (reportedChanges > 0) out << "  parameter changes reported by the plug-in: " << reportedChanges << "\n";
  out << "  written to " << outPath << "\n";
  return 0;
}

}  // namespace vorlak::host
