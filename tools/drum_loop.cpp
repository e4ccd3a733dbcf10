// Writes a short stereo drum loop (kick, snare, hi-hat at 120 bpm) as a 24-bit WAV file: the
// project's own test material for renders, made the same way every time.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
  const long frames = static_cast<long>(seconds * rate);
  const double beat = 0.5;  // 120 bpm
  std::vector<double> out(static_cast<size_t>(frames) * 2);
  unsigned noise = 12345u;
  auto white = [&noise] {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
  };
  for (long k = 0; k < frames; ++k) {
    const double t = static_cast<double>(k) / rate;
    const double inBeat = std::fmod(t, beat);
    const double inEighth = std::fmod(t, beat / 2.0);
    const int beatIndex = static_cast<int>(t / beat) % 4;
    double kick = 0.0, snare = 0.0;
    if (beatIndex == 0 || beatIndex == 2) {
      const double f = 50.0 + 90.0 * std::exp(-inBeat * 30.0);
      kick = 0.9 * std::sin(2.0 * M_PI * f * inBeat) * std::exp(-inBeat * 9.0);
    } else {
      snare = 0.5 * white() * std::exp(-inBeat * 18.0) + 0.3 * std::sin(2.0 * M_PI * 190.0 * inBeat) * std::exp(-inBeat * 25.0);
    }
    const double hat = 0.12 * white() * std::exp(-inEighth * 60.0);
    // Peaks near -6 dBFS, as a mixed drum bus would arrive.
    out[static_cast<size_t>(2 * k)] = 0.5 * (kick + snare + 0.8 * hat);
    out[static_cast<size_t>(2 * k + 1)] = 0.5 * (kick + 0.9 * snare + hat);
  }
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  sf_writef_double(file, out.data(), frames);
  sf_close(file);
  std::printf("Wrote %s: %.1f s of drums, stereo, %d Hz\n", argv[1], seconds, rate);
  return 0;
}
