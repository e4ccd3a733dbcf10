/*
 * Hosts one plug-in from a dynamically loaded LADSPA library. The search-path helpers locate the
 * file, and the constructor loads it, picks one descriptor by label or name, records each port's
 * bounds and defaults, instantiates it and connects every port to internal storage. Set and Get
 * then work on the internal control array by port name, while Activate, Run and Deactivate drive
 * the instance. Release tears down in the order deactivate, cleanup, dlclose, and the control
 * array keeps its instantiation size because the plug-in holds pointers into it.
 */
#include "bench/peer/LadspaPlugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

namespace vorlak::peer {

namespace {

// Lowercases a copy byte by byte; the unsigned char cast keeps std::tolower defined for bytes
// above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The defaults LADSPA encodes in hint bits; the header describes each rule. A logarithmic port whose
// lower bound is not positive has no logarithmic midpoint, so it falls back to the linear one.
std::optional<float> DefaultFor(const LADSPA_PortRangeHint& hint, std::optional<float> lower,
                                std::optional<float> upper) {
  const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
  // Interpolates at weight w between the bounds, geometrically for logarithmic ports: the middle
  // of a logarithmic 20..20000 is exp((ln 20 + ln 20000) / 2) ≈ 632.5, and LOW on a linear 0..1
  // port is 0.25. Integer ports are then rounded, and without both bounds there is no default.
  auto between = [&](double w) -> std::optional<float> {
    if (!lower || !upper) return std::nullopt;
    double value;
    if (LADSPA_IS_HINT_LOGARITHMIC(h) && *lower > 0 && *upper > 0)
      value = std::exp(std::log(*lower) * (1 - w) + std::log(*upper) * w);
    else
      value = *lower * (1 - w) + *upper * w;
    if (LADSPA_IS_HINT_INTEGER(h)) value = std::round(value);
    return static_cast<float>(value);
  };
  // Only the default bits of the descriptor choose the case; an unknown or absent default gives
  // nullopt, and so do MINIMUM or MAXIMUM without the matching bound.
  switch (h & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
      return lower;
    case LADSPA_HINT_DEFAULT_LOW:
      return between(0.25);
    case LADSPA_HINT_DEFAULT_MIDDLE:
      return between(0.5);
    case LADSPA_HINT_DEFAULT_HIGH:
      return between(0.75);
    case LADSPA_HINT_DEFAULT_MAXIMUM:
      return upper;
    case LADSPA_HINT_DEFAULT_0:
      return 0.0f;
    case LADSPA_HINT_DEFAULT_1:
      return 1.0f;
    case LADSPA_HINT_DEFAULT_100:
      return 100.0f;
    case LADSPA_HINT_DEFAULT_440:
      return 440.0f;
    default:
      return std::nullopt;
  }
}

// Prints "-" for an absent bound or default, so messages show a missing value distinctly from 0.
std::string FormatValue(std::optional<float> v) {
  if (!v) return "-";
  std::ostringstream s;
  s << *v;
  return s.str();
}

}  // namespace

// Splits the variable on colons and skips empty segments, so "a::b:" yields a and b; the three
// fixed directories are appended after it in every case, even when they repeat entries.
std::vector<std::string> LadspaSearchPath() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("LADSPA_PATH")) {
    std::string_view rest(env);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view dir = rest.substr(0, colon);
      if (!dir.empty()) dirs.emplace_back(dir);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* dir : {"/usr/lib/ladspa", "/usr/local/lib/ladspa", "/usr/lib/x86_64-linux-gnu/ladspa"})
    dirs.emplace_back(dir);
  return dirs;
}

// Directories are tried in search-path order, and the first one holding any match wins. Within it
// the matches are sorted as strings and the last is returned, so the choice follows the characters
// of the version in the file name. A missing or unreadable directory is skipped through the
// error_code.
std::string FindLadspaLibrary(std::string_view prefix) {
  namespace fs = std::filesystem;
  for (const std::string& dir : LadspaSearchPath()) {
    std::error_code ec;
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      const std::string file = entry.path().filename().string();
      if (file.starts_with(prefix) && file.ends_with(".so")) found.push_back(entry.path().string());
    }
    if (!found.empty()) {
      std::sort(found.begin(), found.end());
      return found.back();  // the newest version when several are installed side by side
    }
  }
  std::ostringstream msg;
  msg << "no LADSPA library named " << prefix << "*.so in";
  for (const std::string& dir : LadspaSearchPath()) msg << ' ' << dir;
  msg << " (on Debian: apt-get install lsp-plugins-ladspa)";
  throw LadspaError(msg.str());
}

LadspaPlugin::LadspaPlugin(const std::string& libraryName, const LadspaSelector& which, unsigned long sampleRate,
                           unsigned long maxBlock)
    : rate(sampleRate), silence(maxBlock, 0.0f), sink(maxBlock, 0.0f) {
  namespace fs = std::filesystem;
  // Resolve the path ourselves rather than letting dlopen search LD_LIBRARY_PATH, so the error can name
  // the directories a LADSPA host is expected to look in.
  if (libraryName.find('/') != std::string::npos) {
    // A name containing a slash is taken as a path without checking it here; dlopen reports the
    // failure if the file does not exist.
    libraryPath = libraryName;
  } else {
    for (const std::string& dir : LadspaSearchPath()) {
      const fs::path candidate = fs::path(dir) / libraryName;
      std::error_code ec;
      // The first directory holding the file wins; a failed existence check counts as absent.
      if (fs::exists(candidate, ec)) {
        libraryPath = candidate.string();
        break;
      }
    }
    if (libraryPath.empty()) {
      std::ostringstream msg;
      msg << "LADSPA library " << libraryName << " not found in";
      for (const std::string& dir : LadspaSearchPath()) msg << ' ' << dir;
      throw LadspaError(msg.str());
    }
  }

  // RTLD_NOW resolves every symbol at load time, so a broken library fails here rather than
  // mid-run; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* raw = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!raw) {
    const char* why = dlerror();
    throw LadspaError("cannot load LADSPA library " + libraryPath + ": " + (why ? why : "unknown dlopen error"));
  }
  // From here the handle is owned by a member, so a throw later in the constructor still closes
  // the library as the members are destroyed.
  library = std::shared_ptr<void>(raw, [](void* h) { dlclose(h); });

  // Clears any stale error state before dlsym, so its result is judged on its own.
  dlerror();
  auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(raw, "ladspa_descriptor"));
  if (!entry) throw LadspaError(libraryPath + " is not a LADSPA library: it has no ladspa_descriptor symbol");

  std::vector<const LADSPA_Descriptor*> all;
  // The library numbers its descriptors from 0 and ends the list with a null pointer.
  for (unsigned long i = 0;; ++i) {
    const LADSPA_Descriptor* d = entry(i);
    if (!d) break;
    all.push_back(d);
  }

  std::vector<const LADSPA_Descriptor*> matches;
  // Labels must match exactly. Names are tried exactly first and, only if none matches, as
  // case-insensitive substrings, so an exact name is never shadowed by longer names that contain
  // it.
  if (which.kind == LadspaSelector::Kind::Label) {
    for (const auto* d : all)
      if (d->Label && which.text == d->Label) matches.push_back(d);
  } else {
    for (const auto* d : all)
      if (d->Name && which.text == d->Name) matches.push_back(d);
    if (matches.empty()) {
      const std::string needle = Lower(which.text);
      for (const auto* d : all)
        if (d->Name && Lower(d->Name).find(needle) != std::string::npos) matches.push_back(d);
    }
  }
  // Zero matches and several matches are both errors. The message lists up to 20 candidates: every
  // plug-in when no label matched, and the matches themselves when several did.
  if (matches.size() != 1) {
    std::ostringstream msg;
    const bool byLabel = which.kind == LadspaSelector::Kind::Label;
    msg << (matches.empty() ? "no plug-in " : "several plug-ins ") << (byLabel ? "labelled \"" : "named like \"")
        << which.text << "\" in " << libraryPath << " (" << all.size() << " plug-ins)";
    const auto& listed = matches.empty() ? all : matches;
    // Naming the candidates lets the caller fix the selector without another tool.
    std::vector<std::string> names;
    for (const auto* d : listed) {
      const std::string label = d->Label ? d->Label : "?";
      const std::string name = d->Name ? d->Name : "?";
      // With no name match, only plug-ins whose lowercase name contains a word of the request are
      // listed; for example, "stereo limiter" keeps any name containing "stereo" or "limiter".
      if (matches.empty() && !byLabel) {
        // Only near misses: plug-ins sharing a word with the request.
        bool near = false;
        std::istringstream words(Lower(which.text));
        for (std::string w; words >> w;)
          if (Lower(name).find(w) != std::string::npos) near = true;
        if (!near) continue;
      }
      names.push_back("\"" + name + "\" [" + label + "]");
    }
    if (!names.empty()) {
      msg << (matches.empty() ? "; similar: " : ": ");
      for (size_t i = 0; i < names.size() && i < 20; ++i) msg << (i ? ", " : "") << names[i];
      if (names.size() > 20) msg << ", ...";
    }
    throw LadspaError(msg.str());
  }
  descriptor = matches.front();

  // The descriptor's port arrays are parallel and indexed by port number, so ports[i].index equals
  // i.
  ports.reserve(descriptor->PortCount);
  for (unsigned long i = 0; i < descriptor->PortCount; ++i) {
    const LADSPA_PortDescriptor pd = descriptor->PortDescriptors[i];
    const LADSPA_PortRangeHint& hint = descriptor->PortRangeHints[i];
    LadspaPort p;
    p.index = i;
    p.name = descriptor->PortNames[i] ? descriptor->PortNames[i] : "";
    p.input = LADSPA_IS_PORT_INPUT(pd);
    p.audio = LADSPA_IS_PORT_AUDIO(pd);
    const auto h = hint.HintDescriptor;
    // Sample-rate ports declare bounds as fractions of the rate, so an upper bound of 0.5 at 48000
    // Hz becomes 24000; the default is then derived from these scaled bounds.
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(h) ? static_cast<float>(sampleRate) : 1.0f;
    if (LADSPA_IS_HINT_BOUNDED_BELOW(h)) p.lower = hint.LowerBound * scale;
    if (LADSPA_IS_HINT_BOUNDED_ABOVE(h)) p.upper = hint.UpperBound * scale;
    p.defaultValue = DefaultFor(hint, p.lower, p.upper);
    p.toggled = LADSPA_IS_HINT_TOGGLED(h);
    p.integer = LADSPA_IS_HINT_INTEGER(h);
    p.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(h);
    p.sampleRate = LADSPA_IS_HINT_SAMPLE_RATE(h);
    ports.push_back(std::move(p));
  }
  // Sized once to the full port count and indexed by port number; the slots of audio ports stay
  // unused.
  controls.assign(ports.size(), 0.0f);

  // A null handle means the plug-in refused this rate; the library is then closed by the library
  // member's deleter as the constructor unwinds.
  handle = descriptor->instantiate(descriptor, sampleRate);
  if (!handle)
    throw LadspaError(std::string("plug-in ") + descriptor->Label + " in " + libraryPath +
                      " refused to instantiate at " + std::to_string(sampleRate) + " Hz");

  // Every port has a valid buffer before any Run. All audio inputs share silence and all outputs
  // share sink, so Run must stay within maxBlock frames until the caller connects its own buffers.
  for (const LadspaPort& p : ports) {
    if (p.audio) {
      descriptor->connect_port(handle, p.index, p.input ? silence.data() : sink.data());
    } else {
      // Ports without a default start at 0; this includes output controls, which the plug-in
      // overwrites.
      controls[p.index] = p.defaultValue.value_or(0.0f);
      descriptor->connect_port(handle, p.index, &controls[p.index]);
    }
  }
}

LadspaPlugin::~LadspaPlugin() { Release(); }

// The source is left with a null descriptor and handle and marked inactive, so its destructor's
// Release leaves the moved instance untouched.
LadspaPlugin::LadspaPlugin(LadspaPlugin&& o) noexcept
    : libraryPath(std::move(o.libraryPath)),
      library(std::move(o.library)),
      descriptor(std::exchange(o.descriptor, nullptr)),
      handle(std::exchange(o.handle, nullptr)),
      rate(o.rate),
      active(std::exchange(o.active, false)),
      ports(std::move(o.ports)),
      controls(std::move(o.controls)),  // moving a vector keeps its buffer, so the connected pointers stay valid
      silence(std::move(o.silence)),
      sink(std::move(o.sink)) {}

LadspaPlugin& LadspaPlugin::operator=(LadspaPlugin&& o) noexcept {
  if (this != &o) {
    // The current instance is torn down first. The incoming plug-in's pointers into controls,
    // silence and sink stay valid because the vector moves keep their buffers.
    Release();
    libraryPath = std::move(o.libraryPath);
    library = std::move(o.library);
    descriptor = std::exchange(o.descriptor, nullptr);
    handle = std::exchange(o.handle, nullptr);
    rate = o.rate;
    active = std::exchange(o.active, false);
    ports = std::move(o.ports);
    controls = std::move(o.controls);
    silence = std::move(o.silence);
    sink = std::move(o.sink);
  }
  return *this;
}

void LadspaPlugin::Release() noexcept {
  if (handle) {
    // Deactivation happens only if the instance was activated, and always before cleanup; both
    // callbacks are optional in the descriptor, so each is checked.
    if (active && descriptor->deactivate) descriptor->deactivate(handle);
    active = false;
    if (descriptor->cleanup) descriptor->cleanup(handle);
    handle = nullptr;
  }
  descriptor = nullptr;
  library.reset();  // after cleanup: the plug-in's code lives in the library
}

std::string LadspaPlugin::Label() const { return descriptor->Label ? descriptor->Label : ""; }
std::string LadspaPlugin::Name() const { return descriptor->Name ? descriptor->Name : ""; }
unsigned long LadspaPlugin::UniqueId() const { return descriptor->UniqueID; }

// Indices come in port order, and the stereo contender takes the first two as left and right.
std::vector<unsigned long> LadspaPlugin::AudioInputs() const {
  std::vector<unsigned long> out;
  for (const LadspaPort& p : ports)
    if (p.audio && p.input) out.push_back(p.index);
  return out;
}

std::vector<unsigned long> LadspaPlugin::AudioOutputs() const {
  std::vector<unsigned long> out;
  for (const LadspaPort& p : ports)
    if (p.audio && !p.input) out.push_back(p.index);
  return out;
}

// Returns the first port whose name matches exactly, case included; the error lists only control
// port names, since those are what callers look up.
const LadspaPort& LadspaPlugin::Port(std::string_view name) const {
  for (const LadspaPort& p : ports)
    if (p.name == name) return p;
  std::ostringstream msg;
  msg << "plug-in " << Label() << " has no port \"" << name << "\"; its control ports are:";
  for (const LadspaPort& p : ports)
    if (!p.audio) msg << "\n  \"" << p.name << '"';
  throw LadspaError(msg.str());
}

void LadspaPlugin::Set(std::string_view name, float value) {
  const LadspaPort& p = Port(name);
  if (p.audio || !p.input) throw LadspaError("port \"" + p.name + "\" of " + Label() + " is not an input control");
  // Bounds are compared with a little slack: they are floats printed and typed back by people.
  auto slack = [](float bound) { return 1e-5f * std::max(1.0f, std::fabs(bound)); };
  const bool low = p.lower && value < *p.lower - slack(*p.lower);
  const bool high = p.upper && value > *p.upper + slack(*p.upper);
  // NaN fails every comparison with the bounds, so non-finite values are rejected explicitly; a
  // side with no bound is not checked.
  if (!std::isfinite(value) || low || high)
    throw LadspaError("value " + FormatValue(value) + " for \"" + p.name + "\" of " + Label() + " is outside [" +
                      FormatValue(p.lower) + ", " + FormatValue(p.upper) + "]");
  // The integer check runs after the bounds check, so an out-of-range fraction reports the range.
  if (p.integer && value != std::round(value))
    throw LadspaError("port \"" + p.name + "\" of " + Label() + " takes whole numbers, not " + FormatValue(value));
  // Takes effect on the next Run, because the plug-in reads through the pointer connected at
  // construction.
  controls[p.index] = value;
}

float LadspaPlugin::Get(std::string_view name) const {
  const LadspaPort& p = Port(name);
  if (p.audio) throw LadspaError("port \"" + p.name + "\" of " + Label() + " is an audio port");
  return controls[p.index];
}

std::string LadspaPlugin::DescribeControls() const {
  std::ostringstream s;
  s << Name() << " [" << Label() << "], id " << UniqueId() << ", from " << libraryPath << '\n';
  for (const LadspaPort& p : ports) {
    s << "  " << (p.index < 10 ? " " : "") << p.index << ' ' << (p.input ? "in " : "out") << ' '
      << (p.audio ? "audio  " : "control") << " \"" << p.name << '"';
    if (!p.audio) {
      s << "  [" << FormatValue(p.lower) << ", " << FormatValue(p.upper) << "] default " << FormatValue(p.defaultValue);
      if (p.toggled) s << " toggled";
      if (p.integer) s << " integer";
      if (p.logarithmic) s << " log";
      if (p.sampleRate) s << " x-rate";
      s << "  = " << controls[p.index];
    }
    s << '\n';
  }
  return s.str();
}

// Repeated calls are harmless because of the active flag, and a descriptor without an activate
// callback still marks the instance active.
void LadspaPlugin::Activate() {
  if (active) return;
  if (descriptor->activate) descriptor->activate(handle);
  active = true;
}

void LadspaPlugin::Deactivate() {
  if (!active) return;
  if (descriptor->deactivate) descriptor->deactivate(handle);
  active = false;
}

}  // namespace vorlak::peer
