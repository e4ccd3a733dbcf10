// User preset files: the chunk form byte for byte, both forms read back, the header checks, the
// bank after a load, damaged and oversized files, and saves that fail part way.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PluginHome.h"
#include "core/ParamIndex.h"
#include "dsp/Decibels.h"
#include "framework/StateBuffer.h"
#include "support/DamagedCopies.h"

using namespace filestest;
using namespace ParamIndex;

namespace {

// The 32-bit value is emitted most significant byte first; each cast keeps the low 8 bits of its
// shift. For example, 755 becomes 00 00 02 F3.
std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// memcpy copies the float's bit pattern into the integer without an aliasing cast. Those bits are
// then written big-endian, so 1.0f becomes 3F 80 00 00.
std::string FloatBigEndian(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return BigEndian(bits);
}

// This serialises the plug-in's current state through WriteState and copies the buffer's bytes
// into a string for comparison.
std::string StateOf(const VorlakK52& plugin) {
  iplug::StateBuffer state;
  plugin.WriteState(state);
  return std::string(reinterpret_cast<const char*>(state.Data()), static_cast<size_t>(state.Size()));
}

// The slot is dereferenced without a null check, so index must name an existing preset slot.
std::string SlotState(const VorlakK52& plugin, int index) {
  const iplug::PresetSlot* slot = plugin.GetPresetSlot(index);
  return std::string(reinterpret_cast<const char*>(slot->data.Data()), static_cast<size_t>(slot->data.Size()));
}

// The program name field is always 28 bytes: longer names are cut and shorter ones are padded with
// zero bytes. A 28-byte name therefore carries no terminator.
std::string NameField(const std::string& name) {
  std::string field = name.substr(0, 28);
  field.resize(28, '\0');
  return field;
}

// A chunk-form file as the plug-in writes it, around `state` (a length and JSON text).
std::string ChunkFile(const std::string& state, const std::string& programName, uint32_t version = 10100) {
  // The chunk is "tffp", then the word 00 00 01 00, then the state. The 60-byte header holds:
  // offset 0 "CcnK", 4 the whole file length (chunk + 60), 8 the form, 12 format version 1, 16 the
  // plug-in id, 20 version, 24 count 20, 28 the name field, and 56 the chunk length.
  const std::string chunk = std::string("tffp") + std::string("\x00\x00\x01\x00", 4) + state;
  return "CcnK" + BigEndian(static_cast<uint32_t>(chunk.size() + 60)) + "FPCh" + BigEndian(1) + "Vuda" +
         BigEndian(version) + BigEndian(20) + NameField(programName) + BigEndian(static_cast<uint32_t>(chunk.size())) +
         chunk;
}

// A parameter-form file with the given normalised values.
std::string ParameterFile(const std::vector<float>& values, const std::string& programName = "") {
  // In the parameter form, the size word is 0 and the magic is "FxCk". Offset 24 holds the value
  // count, and big-endian floats start at offset 56, so n values make a file of 56 + 4n bytes.
  std::string file = "CcnK" + BigEndian(0) + "FxCk" + BigEndian(1) + "Vuda" + BigEndian(10100) +
                     BigEndian(static_cast<uint32_t>(values.size())) + NameField(programName);
  for (float v : values) file += FloatBigEndian(v);
  return file;
}

std::vector<double> Values(const VorlakK52& plugin) {
  std::vector<double> v;
  for (int i = 0; i < plugin.NParams(); ++i) v.push_back(plugin.GetParam(i)->Value());
  return v;
}

std::vector<std::string> SlotNames(const VorlakK52& plugin) {
  std::vector<std::string> names;
  for (int i = 0; i < plugin.NPresets(); ++i) names.emplace_back(plugin.PresetName(i));
  return names;
}

// Load writes the bytes to load.fxp in the folder and loads that file by its text path.
// ValueScripts counts logged "SPVFD" calls; a full load produces 20 of them.
class PresetFile : public PluginHome {
 protected:
  std::string Path(const std::string& name) { return PresetPathText(name); }
  fs::path Disk(const std::string& name) { return Folder() / (name + ".fxp"); }
  bool Load(const std::string& bytes) {
    WriteFile(Disk("load"), bytes);
    return plugin->LoadPresetFile(Path("load").c_str());
  }
  size_t ValueScripts() const { return bridgetest::CallsOf(*log, "SPVFD").size(); }
};

// The state is 687 bytes: a 4-byte little-endian length of 683 (0x2AB) followed by 683 bytes of
// JSON. The chunk adds 8 bytes to make 695, and the header adds 60 to make 755. The AAX build
// writes version 10000 and the others write 10100. The slot's name is "Empty".
TEST_F(PresetFile, ChunkFormByteForByte) {
  ASSERT_TRUE(plugin->SavePresetFile(Path("My Comp").c_str()));
  const std::string bytes = ReadFile(Disk("My Comp"));
  const std::string state = StateOf(*plugin);
  ASSERT_EQ(state.size(), 687u);
  const uint32_t version = AaxFormat() ? 10000 : 10100;
  EXPECT_EQ(bytes, ChunkFile(state, "Empty", version));
  EXPECT_EQ(bytes.size(), 755u) << "72 + L";
  EXPECT_EQ(bytes.substr(0, 8), "CcnK" + BigEndian(755));
  EXPECT_EQ(bytes.substr(56, 4), BigEndian(695)) << "chunk size 12 + L";
  // Offsets 60 to 71 hold the marker, the fixed word, and the JSON length 683 as AB 02 00 00.
  EXPECT_EQ(bytes.substr(60, 12), std::string("tffp\x00\x00\x01\x00\xAB\x02\x00\x00", 12));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"My Comp.fxp"}) << "no new file left behind";
}

// A save leaves slot names, the current index and the page untouched. A load then restores every
// value and sends one value script per parameter. It also stores the loaded state in the current
// slot, whose name stays "Empty" because that is the name the save wrote. The pre-stage gain check
// expects the Input value shifted by 24 dB.
TEST_F(PresetFile, SavingChangesNothingAndLoadingAppliesEverything) {
  Set(Input, -40.0);
  Set(Ratio, 3.0);
  Set(Attack, 2.7);
  const std::vector<double> saved = Values(*plugin);
  const auto namesBefore = SlotNames(*plugin);
  ASSERT_TRUE(plugin->SavePresetFile(Path("Mine").c_str()));
  EXPECT_EQ(SlotNames(*plugin), namesBefore);
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
  EXPECT_EQ(ValueScripts(), 0u);

  Set(Input, -10.0);
  Set(Ratio, 0.0);
  ASSERT_TRUE(plugin->LoadPresetFile(Path("Mine").c_str()));
  EXPECT_EQ(Values(*plugin), saved);
  EXPECT_NEAR(plugin->Chain().PreStage(0).GetLevelGain(), DbToGain(-40.0 + 24.0), 1e-12) << "applied to the DSP";
  EXPECT_EQ(ValueScripts(), 20u) << "the page shows every value";
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
  EXPECT_EQ(SlotState(*plugin, 0), StateOf(*plugin)) << "the current slot holds the state";
  EXPECT_EQ(std::string(plugin->PresetName(0)), "Empty");
}

// After recalling "Vocals" (slot 12), loading a file saved from "Bass" renames slot 12 to "Bass",
// so slots 11 and 12 then share that name.
TEST_F(PresetFile, TheProgramNameIsTheCurrentSlotsName) {
  ASSERT_TRUE(plugin->RecallPresetByName("Bass"));
  ASSERT_TRUE(plugin->SavePresetFile(Path("typed name").c_str()));
  EXPECT_EQ(ReadFile(Disk("typed name")).substr(28, 28), NameField("Bass"));

  ASSERT_TRUE(plugin->RecallPresetByName("Vocals"));
  ASSERT_TRUE(plugin->LoadPresetFile(Path("typed name").c_str()));
  EXPECT_EQ(plugin->CurrentPresetIdx(), 12);
  EXPECT_EQ(std::string(plugin->PresetName(12)), "Bass") << "the current slot takes the file's name";
  EXPECT_EQ(std::string(plugin->PresetName(11)), "Bass") << "two slots share it";
}

// A 28-byte name read without a zero byte is kept whole, but a save writes only its first 27 bytes
// plus a zero. A field whose first byte is zero leaves the slot named as the previous load set it.
TEST_F(PresetFile, ProgramNamesOfTwentySevenAndTwentyEightBytes) {
  const std::string name28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01";
  ASSERT_TRUE(Load(ChunkFile(StateOf(*plugin), name28)));
  EXPECT_EQ(std::string(plugin->PresetName(0)), name28) << "a field without a zero byte is read whole";
  ASSERT_TRUE(plugin->SavePresetFile(Path("cut").c_str()));
  EXPECT_EQ(ReadFile(Disk("cut")).substr(28, 28), name28.substr(0, 27) + '\0') << "saved as its first 27 bytes";

  ASSERT_TRUE(Load(ChunkFile(StateOf(*plugin), std::string("\0Hidden", 7))));
  EXPECT_EQ(std::string(plugin->PresetName(0)), name28) << "a field starting with zero keeps the slot's name";
}

// Each case corrupts one header field through with(): the magic at 0, the form at 8, the format
// version at 12, or the plug-in id at 16. 55 bytes is one short of the name field's end. Every
// refusal must leave values, slot names and the script log unchanged.
TEST_F(PresetFile, HeadersThatAreNotOursChangeNothing) {
  const std::string good = ChunkFile(StateOf(*plugin), "Other");
  auto with = [&](size_t at, const std::string& bytes) {
    std::string file = good;
    file.replace(at, bytes.size(), bytes);
    return file;
  };
  struct Case {
    const char* what;
    std::string file;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"55 bytes", good.substr(0, 55)},
      {"another chunk magic", with(0, "CcnX")},
      {"format version 2", with(12, BigEndian(2))},
      {"another plug-in", with(16, "Vudb")},
      {"a bank form", with(8, "FBCh")},
      {"a parameter bank", with(8, "FxBk")},
      {"magic in lower case", with(8, "fpch")},
  };
  Set(Input, -33.0);
  for (const Case& c : cases) {
    const auto values = Values(*plugin);
    const auto names = SlotNames(*plugin);
    const auto scripts = log->scripts.size();
    EXPECT_FALSE(Load(c.file)) << c.what;
    EXPECT_EQ(Values(*plugin), values) << c.what;
    EXPECT_EQ(SlotNames(*plugin), names) << c.what;
    EXPECT_EQ(log->scripts.size(), scripts) << c.what;
  }
  EXPECT_FALSE(plugin->LoadPresetFile(Path("missing").c_str()));
  EXPECT_FALSE(plugin->LoadPresetFile(nullptr));
  EXPECT_FALSE(plugin->LoadPresetFile(""));
  EXPECT_FALSE(plugin->LoadPresetFile(Folder().c_str())) << "a folder is not a preset";
}

// The file length at 4, version at 20, count at 24, chunk length at 56 and the fixed word at 64
// are all overwritten. The load still succeeds and restores Input to the -24 held in the saved
// state.
TEST_F(PresetFile, FieldsThatAreNotReadMayHoldAnything) {
  std::string file = ChunkFile(StateOf(*plugin), "Any");
  for (size_t at : {size_t{4}, size_t{20}, size_t{24}, size_t{56}}) file.replace(at, 4, "\xFF\xFF\xFF\xFF");
  file.replace(64, 4, "JUNK");
  Set(Input, -50.0);
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -24.0);
  EXPECT_EQ(std::string(plugin->PresetName(0)), "Any");

  // A file written by the other format's version loads the same.
  Set(Input, -50.0);
  ASSERT_TRUE(Load(ChunkFile(StateOf(*MakePlugin()), "Old", 10000)));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -24.0);
}

// The chunk length is 0 and there is no "tffp" marker, so the state's length word and JSON start
// directly at offset 60.
TEST_F(PresetFile, AChunkWithoutItsMarkerIsReadFromOffsetSixty) {
  PluginPtr other = MakePlugin();
  SetAsHost(*other, Input, -12.5);
  const std::string state = StateOf(*other);
  const std::string file = "CcnK" + BigEndian(0) + "FPCh" + BigEndian(1) + "Vuda" + BigEndian(10100) + BigEndian(20) +
                           NameField("Bare") + BigEndian(0) + state;
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -12.5);
}

// A raw parameter block in a chunk-form file loads, whatever the bytes of its first value: here
// "input" -59.99595, whose first four bytes read as a positive length and whose fifth is a brace.
TEST_F(PresetFile, ARawBlockInAChunkFormFileLoads) {
  // The block is 20 doubles in native byte order. -59.99595 is chosen so that its first 4 bytes
  // look like a length and its fifth byte is '{', which makes the block resemble a length-prefixed
  // JSON state.
  std::string block;
  for (int i = 0; i < plugin->NParams(); ++i) {
    const double v = i == Input ? -59.99595 : i == DryWet ? 37.0 : plugin->GetParam(i)->Value();
    block.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  // This guards the premise above: if the bytes of -59.99595 changed, the test would no longer
  // cover the ambiguous case.
  ASSERT_EQ(block[4], '{');
  const std::string marked = ChunkFile(block, "Raw");
  // The bare copy drops the "tffp" marker and the fixed word, so the block starts at offset 60.
  const std::string bare = marked.substr(0, 60) + block;
  for (const std::string& file : {marked, bare}) {
    Set(Input, -10.0);
    Set(DryWet, 100.0);
    ASSERT_TRUE(Load(file)) << file.size();
    EXPECT_EQ(plugin->GetParam(Input)->Value(), -59.99595);
    EXPECT_EQ(plugin->GetParam(DryWet)->Value(), 37.0);
  }
  // With a byte more it is no block.
  Set(Input, -10.0);
  // One trailing byte means the data no longer exactly fills a parameter block, so the file is
  // refused and Input keeps -10.
  EXPECT_FALSE(Load(marked + "x"));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -10.0);
}

// Cuts at 64, 66 and 68 end the file after the marker, inside the fixed word, and before any
// state. badJson puts '#' at byte 80, inside the JSON text, which starts at 72. The last case sets
// the length word to 0x0000FFFF, or 65535, which runs past the end of the file.
TEST_F(PresetFile, DamagedChunksAreRefusedWhole) {
  PluginPtr other = MakePlugin();
  SetAsHost(*other, Input, -12.5);
  SetAsHost(*other, Ratio, 2.0);
  const std::string good = ChunkFile(StateOf(*other), "Damaged");
  struct Case {
    const char* what;
    std::string file;
  };
  std::string badJson = good;
  badJson[80] = '#';
  const Case cases[] = {
      {"cut in the middle of the text", good.substr(0, good.size() - 40)},
      {"cut after the marker", good.substr(0, 64)},
      {"cut inside the version word", good.substr(0, 66)},
      {"marker and version, no state", good.substr(0, 68)},
      {"text that is not JSON", badJson},
      {"a length beyond the file", good.substr(0, 68) + std::string("\xFF\xFF\x00\x00", 4) + good.substr(72)},
  };
  for (const Case& c : cases) {
    const auto values = Values(*plugin);
    const auto names = SlotNames(*plugin);
    const auto slot = SlotState(*plugin, 0);
    const auto scripts = log->scripts.size();
    EXPECT_FALSE(Load(c.file)) << c.what;
    EXPECT_EQ(Values(*plugin), values) << c.what;
    EXPECT_EQ(SlotNames(*plugin), names) << c.what << ": the slot keeps its name";
    EXPECT_EQ(SlotState(*plugin, 0), slot) << c.what;
    EXPECT_EQ(log->scripts.size(), scripts) << c.what;
  }
}

// Every damaged copy of a saved file (each byte replaced by '#', header included, each cut, the
// chunk's length field made negative, zero, too small or too large): refused with nothing changed,
// or the saved values restored. Damage inside a string of the text (a name, a key) leaves text the
// reader still takes; the values it no longer names keep theirs.
TEST_F(PresetFile, EveryDamagedCopyIsRefusedOrRestoresTheSavedValues) {
  // Values away from the defaults and from one another; makeup gain and the I/O link stay off, so
  // that no value follows another.
  auto setAll = [](VorlakK52& p, double first, double step) {
    // Source values are 0.1 + 0.04i, reaching 0.86 at i = 19. Target values are 0.95 - 0.04i,
    // falling to 0.19. Both stay within 0 to 1 and never coincide. Makeup gain and the I/O link
    // are held at 0.
    for (int i = 0; i < p.NParams(); ++i) {
      const bool linked = i == MakeupGain || i == LinkIO;
      iplug::IParam& param = *p.GetParam(i);
      param.SetFromNormalised(linked ? 0.0 : first + step * i);
      p.ApplyParamChange(i, ParamChangeSource::Host, -1);
    }
  };
  PluginPtr source = MakePlugin();
  setAll(*source, 0.1, 0.04);
  const std::vector<double> saved = Values(*source);
  ASSERT_TRUE(source->SavePresetFile(Path("saved").c_str()));
  const std::string file = ReadFile(Disk("saved"));
  // 68 is the offset of the JSON length word that DamagedCopies rewrites.
  constexpr size_t kLengthAt = 68;

  std::string wrong;
  int loaded = 0;
  for (const vorlak::test::DamagedCopy& copy : vorlak::test::DamagedCopies(file, kLengthAt)) {
    setAll(*plugin, 0.95, -0.04);
    const std::vector<double> before = Values(*plugin);
    const bool ok = Load(copy.bytes);
    const std::vector<double> after = Values(*plugin);
    if (!ok) {
      if (after != before) wrong += "\n  " + copy.what + ": refused, but values changed";
      continue;
    }
    ++loaded;
    // Only a replacement that falls inside a JSON string may leave values at their pre-load
    // settings, since the damaged key no longer names them.
    const bool mayKeep = copy.replacedAt >= 0 &&
                         vorlak::test::InsideJsonString(file, kLengthAt, static_cast<size_t>(copy.replacedAt));
    const std::string notRestored = vorlak::test::ValuesNotRestored(after, saved, before, mayKeep);
    if (!notRestored.empty()) wrong += "\n  " + copy.what + ": loaded " + notRestored;
  }
  EXPECT_EQ(wrong, "");
  EXPECT_GT(loaded, 0) << "damage to fields that are not read, or to names, still loads";
}

// Missing entries are 0, so Output takes its lowest value of -60.
TEST_F(PresetFile, ParameterFormSetsNormalisedValues) {
  std::vector<float> values(20, 0.0f);
  values[Input] = 0.5f;    // -30 dB
  values[Ratio] = 0.75f;   // 3
  values[Attack] = 1.0f;   // 7
  values[Hiss] = 0.2f;     // snaps to off
  values[DryWet] = 0.25f;  // 25 %
  ASSERT_TRUE(Load(ParameterFile(values, "Params")));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0);
  EXPECT_EQ(plugin->GetParam(Ratio)->Value(), 3.0);
  EXPECT_EQ(plugin->GetParam(Attack)->Value(), 7.0);
  EXPECT_EQ(plugin->GetParam(Hiss)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(DryWet)->Value(), 25.0);
  EXPECT_EQ(plugin->GetParam(Output)->Value(), -60.0);
  EXPECT_EQ(std::string(plugin->PresetName(0)), "Params");
  EXPECT_EQ(SlotState(*plugin, 0), StateOf(*plugin));
  EXPECT_EQ(ValueScripts(), 20u);
}

// 56 + 14 bytes holds three whole floats and 2 bytes of a fourth. Input and Output become -30 and
// Ratio becomes 1, while Attack and DryWet keep their earlier values.
TEST_F(PresetFile, AShortParameterFormLeavesTheRestAsItWas) {
  Set(Output, -11.0);
  Set(DryWet, 42.0);
  // Three whole floats and half of a fourth.
  const std::string file = ParameterFile({0.5f, 0.5f, 0.25f, 1.0f}).substr(0, 56 + 14);
  ASSERT_TRUE(Load(file));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0);
  EXPECT_EQ(plugin->GetParam(Output)->Value(), -30.0);
  EXPECT_EQ(plugin->GetParam(Ratio)->Value(), 1.0);
  EXPECT_EQ(plugin->GetParam(Attack)->Value(), 3.0) << "its float lies beyond the end";
  EXPECT_EQ(plugin->GetParam(DryWet)->Value(), 42.0);

  ASSERT_TRUE(Load(ParameterFile({})));
  EXPECT_EQ(plugin->GetParam(DryWet)->Value(), 42.0) << "a header alone changes no value";
}

// NaN leaves Input alone. Infinity and 1e30 clamp to normalised 1 (Output 0, Attack 7), while
// -infinity and -7 clamp to 0 (Ratio 0, Release 1).
TEST_F(PresetFile, ParameterFormNumbersThatAreNoValues) {
  Set(Input, -11.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(Load(ParameterFile({nan, inf, -inf, 1e30f, -7.0f})));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -11.0) << "not a number: kept";
  EXPECT_EQ(plugin->GetParam(Output)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(Ratio)->Value(), 0.0);
  EXPECT_EQ(plugin->GetParam(Attack)->Value(), 7.0);
  EXPECT_EQ(plugin->GetParam(Release)->Value(), 1.0);
}

// A preset file is a few hundred bytes; anything beyond 1 MiB is refused unread, nothing changed.
TEST_F(PresetFile, FilesLargerThanOneMebibyteAreRefused) {
  // 1 << 20 is 1048576 bytes. resize_file pads the file with zero bytes after the chunk, which the
  // load ignores at exactly 1 MiB. One byte more and the file is refused.
  constexpr uintmax_t kMiB = 1 << 20;
  WriteFile(Disk("large"), ChunkFile(StateOf(*plugin), "Large"));
  Set(Input, -50.0);
  fs::resize_file(Disk("large"), kMiB);
  EXPECT_TRUE(plugin->LoadPresetFile(Path("large").c_str()));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -24.0);

  Set(Input, -50.0);
  const auto names = SlotNames(*plugin);
  fs::resize_file(Disk("large"), kMiB + 1);
  EXPECT_FALSE(plugin->LoadPresetFile(Path("large").c_str()));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -50.0);
  EXPECT_EQ(SlotNames(*plugin), names);
}

// The same boundary is checked against kMaxPresetFileBytes: a file of exactly that size loads, and
// one byte more is refused.
TEST_F(PresetFile, FilesLargerThanAnyPresetAreRefusedUnread) {
  std::string file = ChunkFile(StateOf(*plugin), "Large");
  Set(Input, -50.0);
  WriteFile(Disk("large"), file);
  fs::resize_file(Disk("large"), static_cast<uintmax_t>(iplug::IPluginBase::kMaxPresetFileBytes));
  EXPECT_TRUE(plugin->LoadPresetFile(Path("large").c_str())) << "at the limit, the chunk is read";
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -24.0);

  Set(Input, -50.0);
  fs::resize_file(Disk("large"), static_cast<uintmax_t>(iplug::IPluginBase::kMaxPresetFileBytes) + 1);
  EXPECT_FALSE(plugin->LoadPresetFile(Path("large").c_str()));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -50.0);
}

// With the folder gone, the save fails; the non-AAX build prints errno 2. Null and empty paths
// fail as well.
TEST_F(PresetFile, SavingWhereNoFileCanBeMade) {
  fs::remove_all(Folder());
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(plugin->SavePresetFile(Path("x").c_str()));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), AaxFormat() ? "" : "Error 2 \n") << "ENOENT";
  EXPECT_TRUE(StrayEntries().empty());
  EXPECT_FALSE(plugin->SavePresetFile(nullptr));
  EXPECT_FALSE(plugin->SavePresetFile(""));
}

// A 100-byte write cap is below the 755-byte file, so both saves fail. The old Keep.fxp stays
// intact, and neither New.fxp nor any temporary file remains.
TEST_F(PresetFile, ASaveThatFailsPartWayLeavesTheOldFile) {
  ASSERT_TRUE(plugin->SavePresetFile(Path("Keep").c_str()));
  const std::string before = ReadFile(Disk("Keep"));
  Set(Input, -40.0);
  {
    FileSizeLimit limit(100);
    EXPECT_FALSE(plugin->SavePresetFile(Path("Keep").c_str()));
    EXPECT_FALSE(plugin->SavePresetFile(Path("New").c_str()));
  }
  EXPECT_EQ(ReadFile(Disk("Keep")), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Keep.fxp"}) << "no new or half-written file";

  ASSERT_TRUE(plugin->SavePresetFile(Path("Keep").c_str()));
  EXPECT_NE(ReadFile(Disk("Keep")), before) << "a good save replaces the file";
  EXPECT_EQ(ReadFile(Disk("Keep")), ChunkFile(StateOf(*plugin), "Empty", AaxFormat() ? 10000 : 10100));
}

}  // namespace
