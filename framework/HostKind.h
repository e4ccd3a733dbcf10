#pragma once

// The host application, found once per instance from the host's product name. A few rules of the
// plug-in and of its format wrappers differ by host; they compare against these names.

namespace iplug {

enum class HostKind : int {
  Unidentified = -1,  // before the first identification
  Unknown = 0,        // identified, no name matched
  Reaper = 1,
  ProTools = 2,
  Cubase = 3,
  Nuendo = 4,
  Cakewalk = 5,
  Vegas = 6,
  FLStudio = 7,
  Samplitude = 8,
  AbletonLive = 9,
  Tracktion = 10,
  NTracks = 11,
  Melodyne = 12,
  VstManLib = 13,
  AULab = 14,
  Forte = 15,
  Chainer = 16,
  Audition = 17,
  Orion = 18,
  Bias = 19,
  SawStudio = 20,
  Logic = 21,
  GarageBand = 22,
  DigitalPerformer = 23,
  Standalone = 24,
  AudioMulch = 25,
  StudioOne = 26,
  Vst3TestHost = 27,
  Ardour = 28,
  Renoise = 29,
  OpenMPT = 30,
  WaveLab = 31,
  WaveLabElements = 32,
  TwistedWave = 33,
  Bitwig = 34,
  Web = 35,
  Reason = 36,
  GoldWave = 37,
  Waveform = 38,
  Audacity = 39,
  Acoustica = 40,
  PluginDoctor = 41,
  IzotopeRX = 42,
  SAVIHost = 43,
  BlueCatHost = 44,
  Mixbus = 45,
};

// The kind a host name gives: the first known fragment found in the lower-cased name decides.
// Only the first 255 bytes of the name count; null or empty gives Unknown.
HostKind HostKindFromName(const char* hostName);

}  // namespace iplug
