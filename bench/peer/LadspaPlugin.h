// A minimal LADSPA host for benchmarking other plug-ins as black boxes: load a library, pick one plug-in
// from it, set its controls by port name and run it block by block. It is written for timing, so the
// per-block calls (ConnectPort, Run) do no checking and no allocation; everything that can fail is done
// up front and reports a LadspaError that says what was looked for and what was there instead.
#pragma once

#include <ladspa.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlak::peer {

class LadspaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LadspaPort {
  unsigned long index = 0;
  std::string name;
  bool input = false;
  bool audio = false;
  // Bounds as declared, already multiplied by the sample rate for LADSPA_HINT_SAMPLE_RATE ports.
  std::optional<float> lower;
  std::optional<float> upper;
  std::optional<float> defaultValue;
  bool toggled = false;
  bool integer = false;
  bool logarithmic = false;
  bool sampleRate = false;
};

// How to pick a plug-in inside a library. A label is the plug-in's stable identifier; a name substring
// is for people, and must match exactly one plug-in (an exact name wins over substrings), because
// "Limiter Stereo" is also part of "Sidechain Limiter Stereo".
struct LadspaSelector {
  enum class Kind { Label, NameSubstring } kind = Kind::Label;
  std::string text;
  static LadspaSelector ByLabel(std::string label) { return {Kind::Label, std::move(label)}; }
  static LadspaSelector ByName(std::string part) { return {Kind::NameSubstring, std::move(part)}; }
};

// Directories searched for a library given without a slash: $LADSPA_PATH (colon separated), then the
// usual system places, Debian's /usr/lib/ladspa first.
std::vector<std::string> LadspaSearchPath();

// The first library in the search path whose file name starts with `prefix` and ends in ".so", so that
// a caller need not know the packaged version in the file name. Throws LadspaError if there is none.
std::string FindLadspaLibrary(std::string_view prefix);

class LadspaPlugin {
 public:
  // Loads `library` (a path, or a file name looked up in LadspaSearchPath()), selects a plug-in and
  // instantiates it. Every port gets a connection right away: control ports to storage inside this
  // object holding their declared default (0 if none), audio inputs to silence and outputs to a sink of
  // maxBlock frames, so the plug-in may be run (up to maxBlock frames) before the caller connects its
  // own audio buffers.
  LadspaPlugin(const std::string& library, const LadspaSelector& which, unsigned long sampleRate,
               unsigned long maxBlock = 4096);
  ~LadspaPlugin();
  LadspaPlugin(LadspaPlugin&&) noexcept;
  LadspaPlugin& operator=(LadspaPlugin&&) noexcept;
  LadspaPlugin(const LadspaPlugin&) = delete;
  LadspaPlugin& operator=(const LadspaPlugin&) = delete;

  const std::string& LibraryPath() const { return libraryPath; }
  std::string Label() const;
  std::string Name() const;
  unsigned long UniqueId() const;
  unsigned long SampleRate() const { return rate; }
  const std::vector<LadspaPort>& Ports() const { return ports; }

  // Audio port indices in port order, for connecting buffers.
  std::vector<unsigned long> AudioInputs() const;
  std::vector<unsigned long> AudioOutputs() const;

  // Control ports by exact name. Set checks that the port is an input control and that the value lies
  // within its declared bounds (a value outside them is a configuration mistake, not something to clamp
  // silently). Get reads any control port, inputs or the plug-in's outputs (meters, latency).
  const LadspaPort& Port(std::string_view name) const;
  void Set(std::string_view name, float value);
  float Get(std::string_view name) const;

  // One line per control port: name, direction, bounds, default, hints, current value.
  std::string DescribeControls() const;

  // Per-block calls: no checks, no allocation. ConnectPort may be called between Run calls with new
  // buffers, as hosts do.
  void ConnectPort(unsigned long port, float* data) { descriptor->connect_port(handle, port, data); }
  void Run(unsigned long frames) { descriptor->run(handle, frames); }

  void Activate();
  void Deactivate();
  bool Active() const { return active; }

 private:
  void Release() noexcept;

  std::string libraryPath;
  std::shared_ptr<void> library;  // dlclose'd after the instance is cleaned up
  const LADSPA_Descriptor* descriptor = nullptr;
  LADSPA_Handle handle = nullptr;
  unsigned long rate = 0;
  bool active = false;
  std::vector<LadspaPort> ports;
  // Control values live here for the plug-in's life; LADSPA plug-ins read them through the pointers
  // given at connect time, so this vector is never resized after instantiation.
  std::vector<LADSPA_Data> controls;
  // Placeholders for audio ports the caller has not connected yet, maxBlock frames each.
  std::vector<LADSPA_Data> silence;
  std::vector<LADSPA_Data> sink;
};

}  // namespace vorlak::peer
