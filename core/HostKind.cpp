/*
 * Turns a host's product name into a numeric host kind: the name is lowercased and searched for
 * each fragment in table order, and the first fragment found gives the kind. Only when none
 * matches do "standalone" and "www" give kinds 24 and 35; otherwise the kind is 0. IdentifyHost
 * stores the version before it publishes the kind, so GetHostKind keeps reporting -1 until a call
 * has finished.
 */
#include <cstring>
#include <string>

#include "core/Framework.h"

namespace iplug {

namespace {

struct HostFragment {
  const char* fragment;
  int kind;
};

// Order matters: the first fragment found decides ("wavelab elements" before "wavelab").
constexpr HostFragment kHostFragments[] = {
    {"reaper", 1},        {"protools", 2},          {"cubase", 3},      {"nuendo", 4},
    {"cakewalk", 5},      {"vegas", 6},             {"fruity", 7},      {"samplitude", 8},
    {"live", 9},          {"tracktion", 10},        {"ntracks", 11},    {"melodyne", 12},
    {"vstmanlib", 13},    {"aulab", 14},            {"forte", 15},      {"chainer", 16},
    {"audition", 17},     {"orion", 18},            {"bias", 19},       {"sawstudio", 20},
    {"logic", 21},        {"garageband", 22},       {"digital", 23},    {"audiomulch", 25},
    {"presonus", 26},     {"vst3plugintesthost", 27}, {"ardour", 28},   {"renoise", 29},
    {"openmpt", 30},      {"wavelab elements", 32}, {"wavelab", 31},    {"twistedwave", 33},
    {"bitwig studio", 34}, {"reason", 36},          {"gwvst", 37},      {"waveform", 38},
    {"audacity", 39},     {"acoustica", 40},        {"plugindoctor", 41}, {"izotope rx", 42},
    {"savihost", 43},     {"blue cat's vst host", 44}, {"mixbus", 45},
};

}  // namespace

void IPluginBase::IdentifyHost(const char* hostName, int version) {
  // A null name becomes empty and ends as kind 0, and at most 255 bytes of the name are read. Only
  // ASCII capitals are lowered, so "REAPER" matches "reaper".
  std::string name(hostName ? hostName : "", hostName ? strnlen(hostName, 255) : 0);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  int kind = 0;
  for (const HostFragment& entry : kHostFragments) {
    if (name.find(entry.fragment) != std::string::npos) {
      kind = entry.kind;
      break;
    }
  }
  if (kind == 0) {
    if (name.find("standalone") != std::string::npos)
      kind = 24;
    else if (name.find("www") != std::string::npos)
      kind = 35;
  }
  hostVersion = version;
  hostKind.store(kind, std::memory_order_release);
}

}  // namespace iplug
