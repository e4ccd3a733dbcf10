/*
 * Maps a host's product name to a HostKind by searching a lower-cased copy of the name for
 * fragments from an ordered table. The table is scanned front to back, and the first fragment
 * found anywhere in the name wins, so a longer fragment must come before any shorter one it
 * contains. "standalone" and "www" are tried only after no fragment in the table matched.
 */
#include "framework/HostKind.h"

#include <cstring>
#include <string>

namespace iplug {

namespace {

// One row of the lookup: a lower-case fragment, matched as a substring, and the kind it gives.
struct HostFragment {
  const char* fragment;
  HostKind kind;
};

// Order matters: the first fragment found decides ("wavelab elements" before "wavelab").
constexpr HostFragment kHostFragments[] = {
    {"reaper", HostKind::Reaper},
    {"protools", HostKind::ProTools},
    {"cubase", HostKind::Cubase},
    {"nuendo", HostKind::Nuendo},
    {"cakewalk", HostKind::Cakewalk},
    {"vegas", HostKind::Vegas},
    {"fruity", HostKind::FLStudio},
    {"samplitude", HostKind::Samplitude},
    {"live", HostKind::AbletonLive},
    {"tracktion", HostKind::Tracktion},
    {"ntracks", HostKind::NTracks},
    {"melodyne", HostKind::Melodyne},
    {"vstmanlib", HostKind::VstManLib},
    {"aulab", HostKind::AULab},
    {"forte", HostKind::Forte},
    {"chainer", HostKind::Chainer},
    {"audition", HostKind::Audition},
    {"orion", HostKind::Orion},
    {"bias", HostKind::Bias},
    {"sawstudio", HostKind::SawStudio},
    {"logic", HostKind::Logic},
    {"garageband", HostKind::GarageBand},
    {"digital", HostKind::DigitalPerformer},
    {"audiomulch", HostKind::AudioMulch},
    {"presonus", HostKind::StudioOne},
    {"vst3plugintesthost", HostKind::Vst3TestHost},
    {"ardour", HostKind::Ardour},
    {"renoise", HostKind::Renoise},
    {"openmpt", HostKind::OpenMPT},
    {"wavelab elements", HostKind::WaveLabElements},
    {"wavelab", HostKind::WaveLab},
    {"twistedwave", HostKind::TwistedWave},
    {"bitwig studio", HostKind::Bitwig},
    {"reason", HostKind::Reason},
    {"gwvst", HostKind::GoldWave},
    {"waveform", HostKind::Waveform},
    {"audacity", HostKind::Audacity},
    {"acoustica", HostKind::Acoustica},
    {"plugindoctor", HostKind::PluginDoctor},
    {"izotope rx", HostKind::IzotopeRX},
    {"savihost", HostKind::SAVIHost},
    {"blue cat's vst host", HostKind::BlueCatHost},
    {"mixbus", HostKind::Mixbus},
};

}  // namespace

HostKind HostKindFromName(const char* hostName) {
  // A null name becomes empty, and strnlen stops the copy at 255 bytes even without a terminating
  // zero.
  std::string name(hostName ? hostName : "", hostName ? strnlen(hostName, 255) : 0);
  // Only ASCII capitals are folded, so fragments match only against lower-case ASCII text.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  // Substring matching: "Cubase 12" gives Cubase, and an empty name matches nothing and falls
  // through to Unknown.
  for (const HostFragment& entry : kHostFragments)
    if (name.find(entry.fragment) != std::string::npos) return entry.kind;
  if (name.find("standalone") != std::string::npos) return HostKind::Standalone;
  if (name.find("www") != std::string::npos) return HostKind::Web;
  return HostKind::Unknown;
}

}  // namespace iplug
