// The plug-in's 20 parameters and its factory presets.
#include <array>
#include <span>

#include "core/VorlakK52.h"

using namespace ParamIndex;

namespace {

// One plain value per parameter, in index order. Exactly one value per parameter: a row with a
// column missing (or one too many) does not compile.
struct PresetValues {
  template <typename... V>
  requires(sizeof...(V) == kNumParams) constexpr PresetValues(V... v) : values{static_cast<double>(v)...} {}
  std::array<double, kNumParams> values;
};

struct FactoryPreset {
  const char* name;
  PresetValues values;
};

// Values in parameter order: input, output, ratio, attack, release, comp. off, analog, hiss,
// target GR, auto GR, auto Att/Rel, input trim, output trim, link I/O, makeup gain, auto gain,
// auto gain target, Bypass, oversampling, Dry/Wet.
constexpr FactoryPreset kFactoryPresets[] = {
    {"Kick Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, -4.183399, 0, 0, 1, 1, 3, 0, 0, 100}},
    {"Snare Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, 1.977463, 0, 0, 1, 1, 0, 0, 0, 100}},
    {"Drums Room Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, -5.606972, 0, 0, 1, 1, 3, 0, 0, 100}},
    {"Drums Bus Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, 0, 0, 0, 0, 1, 3, 0, 0, 55}},
    {"Bass Auto", {-24, -24, 1, 7, 7, 0, 1, 1, -6, 1, 1, -7.878265, 0, 0, 1, 1, 0, 0, 0, 100}},
    {"Vocals Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -10, 1, 1, 0, 0, 0, 1, 1, 3, 0, 0, 100}},
    {"Kick Drum", {-40.840405, -4.810471, 0, 1, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
    {"Snare Drum", {-34.355769, -7.944712, 0, 3, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
    {"Drums Room", {-20.971154, -12.852692, 4, 1, 7, 0, 1, 1, -20, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
    {"Drums Bus", {-14.624991, -18.973057, 4, 7, 7, 0, 1, 1, -20, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 55}},
    {"Bass", {-34.77498, -6.630842, 1, 4.101562, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
    {"Vocals", {-33.823077, -8.202179, 0, 3, 5, 0, 1, 1, -10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
};

}  // namespace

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
  for (const FactoryPreset& preset : kFactoryPresets)
    MakePreset(preset.name, std::span<const double>(preset.values.values));
}
