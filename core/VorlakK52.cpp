#include "core/VorlakK52.h"

#include "core/Profile.h"
#include "state/StateChunk.h"

using namespace ParamIndex;

VorlakK52::VorlakK52(const iplug::InstanceInfo& info)
    : iplug::IPlugVST3(info, vorlak::profile::MakePluginConfig(), vorlak::profile::EditorTimerPeriodMs()) {
  DefineParameters();
  uiMode = 0;
  MakePresetsFromState(nullptr, 1);
  MakeFactoryPresets();
  // The object is complete: the periodic update may run from now on.
  StartTimer();
}

VorlakK52::~VorlakK52() {
  // No tick may run against a half-destroyed object.
  StopTimer();
}

void VorlakK52::DefineParameters() {
  using iplug::ParamFlag::Reserved16;
  GetParam(Input)->DefineDecibels("input", -24.0, -60.0, 0.0, 0.1, Reserved16);
  GetParam(Output)->DefineDecibels("output", -24.0, -60.0, 0.0, 0.1, Reserved16);
  GetParam(Ratio)->DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  GetParam(Attack)->DefineNumber("attack", 3.0, 1.0, 7.0, 0.1, "", Reserved16);
  GetParam(Release)->DefineNumber("release", 5.0, 1.0, 7.0, 0.1, "", Reserved16);
  GetParam(CompOff)->DefineToggle("comp. off", false);
  GetParam(Analog)->DefineToggle("analog", true);
  GetParam(Hiss)->DefineToggle("hiss", true);
  GetParam(TargetGR)->DefineDecibels("target GR", -5.0, -20.0, 0.0, 0.5);
  GetParam(AutoGR)->DefineToggle("auto GR", false);
  GetParam(AutoAttRel)->DefineToggle("auto Att/Rel", false);
  GetParam(InputTrim)->DefineDecibels("input trim", 0.0, -30.0, 15.0, 0.1, Reserved16);
  GetParam(OutputTrim)->DefineDecibels("output trim", 0.0, -30.0, 15.0, 0.1, Reserved16);
  GetParam(LinkIO)->DefineToggle("link I/O", false);
  GetParam(MakeupGain)->DefineToggle("makeup gain", false);
  GetParam(AutoGain)->DefineToggle("auto gain", false);
  GetParam(AutoGainTarget)->DefineChoice("auto gain target", 0, {"0VU", "+1VU", "+2VU", "+3VU"});
  GetParam(Bypass)->DefineToggle("Bypass", false);
  GetParam(Oversampling)->DefineChoice("oversampling", 0, {"Auto", "2x", "4x", "8x"});
  GetParam(DryWet)->DefinePercent("Dry/Wet", 100.0, 0.0, 100.0);
}

void VorlakK52::MakeFactoryPresets() {
  // Values in parameter order: input, output, ratio, attack, release, comp. off, analog, hiss,
  // target GR, auto GR, auto Att/Rel, input trim, output trim, link I/O, makeup gain, auto gain,
  // auto gain target, Bypass, oversampling, Dry/Wet.
  MakePreset("Kick Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, -4.183399, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Snare Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, 1.977463, 0, 0, 1, 1, 0, 0, 0, 100});
  MakePreset("Drums Room Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, -5.606972, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Drums Bus Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, 0, 0, 0, 0, 1, 3, 0, 0, 55});
  MakePreset("Bass Auto", {-24, -24, 1, 7, 7, 0, 1, 1, -6, 1, 1, -7.878265, 0, 0, 1, 1, 0, 0, 0, 100});
  MakePreset("Vocals Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -10, 1, 1, 0, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Kick Drum", {-40.840405, -4.810471, 0, 1, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Snare Drum", {-34.355769, -7.944712, 0, 3, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Drums Room", {-20.971154, -12.852692, 4, 1, 7, 0, 1, 1, -20, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Drums Bus", {-14.624991, -18.973057, 4, 7, 7, 0, 1, 1, -20, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 55});
  MakePreset("Bass", {-34.77498, -6.630842, 1, 4.101562, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Vocals", {-33.823077, -8.202179, 0, 3, 5, 0, 1, 1, -10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
}

bool VorlakK52::WriteState(StateBuffer& out) const { return vorlak::WriteStateChunk(*this, Config(), out); }

int VorlakK52::ReadState(const StateBuffer& in, int startPos) { return vorlak::ReadStateChunk(*this, in, startPos); }

void VorlakK52::ProcessBlock(double**, double**, int) {}
