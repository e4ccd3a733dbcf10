// Writes a stereo drum loop as a 24-bit WAV file: the project's own test material for renders, the
// same signal the tests and benchmarks use, made the same way every time.
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/signal/DrumSignal.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vorlak-drum-loop OUT.wav [seconds] [rate]\n");
    return 2;
  }
  const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
  const int rate = argc > 3 ? std::atoi(argv[3]) : 48000;
  if (!(seconds > 0.0 && seconds <= 600.0) || rate < 8000 || rate > 384000) {
    std::fprintf(stderr, "seconds must be in (0, 600], rate in [8000, 384000]\n");
    return 2;
  }
  const int frames = static_cast<int>(seconds * rate);
  // Peaks at -6 dBFS, as a mixed drum bus would arrive.
  const auto channels = vorlak::signal::MakeDrumSignal(2, frames, rate, 0.5);
  std::vector<double> interleaved(static_cast<size_t>(frames) * 2);
  for (int k = 0; k < frames; ++k)
    for (int c = 0; c < 2; ++c)
      interleaved[static_cast<size_t>(2 * k + c)] = channels[static_cast<size_t>(c)][static_cast<size_t>(k)];

  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  sf_writef_double(file, interleaved.data(), frames);
  sf_close(file);
  std::printf("Wrote %s: %.1f s of drums, stereo, %d Hz\n", argv[1], seconds, rate);
  return 0;
}
