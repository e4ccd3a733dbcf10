#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "core/ParamIndex.h"
#include "support/MemoryStream.h"
#include "vst3/Vst3StateStream.h"

using iplug::PresetSlot;
using iplug::StateBuffer;

namespace {

using statetest::Bytes;
using statetest::ChunkOf;
using statetest::MakeVorlak;
using statetest::RawBlockOf;
using statetest::RecallSequence;
using statetest::RecordingPlugin;

// The default state's text, parameter by parameter, as the JSON library writes it.
std::string DefaultStateText(const char* version) {
  const std::vector<std::pair<const char*, const char*>> params = {
      {"input", "-24.0"},          {"output", "-24.0"},  {"ratio", "0.0"},        {"attack", "3.0"},
      {"release", "5.0"},          {"comp. off", "0.0"}, {"analog", "1.0"},       {"hiss", "1.0"},
      {"target GR", "-5.0"},       {"auto GR", "0.0"},   {"auto Att/Rel", "0.0"}, {"input trim", "0.0"},
      {"output trim", "0.0"},      {"link I/O", "0.0"},  {"makeup gain", "0.0"},  {"auto gain", "0.0"},
      {"auto gain target", "0.0"}, {"Bypass", "0.0"},    {"oversampling", "0.0"}, {"Dry/Wet", "100.0"},
  };
  std::string text = "{\"params\":[";
  for (size_t i = 0; i < params.size(); ++i) {
    if (i) text += ",";
    text += std::string("{\"name\":\"") + params[i].first + "\",\"value\":" + params[i].second + "}";
  }
  return text + "],\"version\":\"" + version + "\"}";
}

TEST(StateChunk, DefaultStateIs687BytesWithTheExactText) {
  auto plugin = MakeVorlak();
  StateBuffer out;
  ASSERT_TRUE(plugin->WriteState(out));
  ASSERT_EQ(out.Size(), 687);
  const std::string bytes = Bytes(out);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xAB\x02\x00\x00", 4));
  const std::string text = bytes.substr(4);
  EXPECT_EQ(text.rfind("{\"params\":[{\"name\":\"input\",\"value\":-24.0},{\"name\":\"output\",\"value\":-24.0},"
                       "{\"name\":\"ratio\",\"value\":0.0},",
                       0),
            0u);
  const std::string tail = "{\"name\":\"Dry/Wet\",\"value\":100.0}],\"version\":\"1.1.0\"}";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text, DefaultStateText("1.1.0"));

  // Slot 0, "Empty", holds exactly this chunk.
  const PresetSlot* empty = plugin->GetPresetSlot(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->name, "Empty");
  EXPECT_EQ(Bytes(empty->data), bytes);
}

TEST(StateChunk, WriteAppendsAfterExistingBytesAndReadsBackFromThere) {
  auto plugin = MakeVorlak();
  StateBuffer out;
  out.AppendBytes("HOSTHDR", 7);
  ASSERT_TRUE(plugin->WriteState(out));
  EXPECT_EQ(out.Size(), 7 + 687);
  EXPECT_EQ(Bytes(out).substr(0, 7), "HOSTHDR");
  EXPECT_EQ(plugin->ReadState(out, 7), 7 + 687);
}

TEST(StateChunk, DefaultChunkReadsBackUnchangedAndRunsEveryHookOnceInOrder) {
  auto plugin = MakeVorlak();
  StateBuffer out;
  plugin->WriteState(out);
  std::vector<double> before;
  for (int i = 0; i < plugin->NParams(); ++i) before.push_back(plugin->GetParam(i)->Value());
  EXPECT_EQ(plugin->ReadState(out, 0), 687);
  for (int i = 0; i < plugin->NParams(); ++i) EXPECT_EQ(plugin->GetParam(i)->Value(), before[static_cast<size_t>(i)]);

  RecordingPlugin rec;
  StateBuffer small;
  rec.WriteState(small);
  EXPECT_EQ(rec.ReadState(small, 0), small.Size());
  EXPECT_EQ(rec.calls, RecallSequence(4));
}

// Defaults of the recording plug-in: input -24, ratio 0, attack 3, hiss 1.
TEST(StateChunk, JsonShapesAreReadOrPassedOver) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<double> values;
  };
  const std::vector<double> d = {-24.0, 0.0, 3.0, 1.0};
  const std::vector<Case> cases = {
      {"ratio snaps to the step", R"({"params":[{"name":"ratio","value":2.6}]})", {-24, 3, 3, 1}},
      {"an integer is a number", R"({"params":[{"name":"attack","value":7}]})", {-24, 0, 7, 1}},
      {"a negative integer", R"({"params":[{"name":"input","value":-30}]})", {-30, 0, 3, 1}},
      {"the largest unsigned integer",
       R"({"params":[{"name":"attack","value":18446744073709551615}]})",
       {-24, 0, 7, 1}},
      {"a string value", R"({"params":[{"name":"attack","value":"7"}]})", d},
      {"a boolean value", R"({"params":[{"name":"hiss","value":false}]})", d},
      {"a null value", R"({"params":[{"name":"attack","value":null}]})", d},
      {"an array value", R"({"params":[{"name":"attack","value":[5]}]})", d},
      {"no value", R"({"params":[{"name":"attack"}]})", d},
      {"no name, the others still apply", R"({"params":[{"value":5},{"name":"attack","value":5}]})", {-24, 0, 5, 1}},
      {"a name that is not a string", R"({"params":[{"name":3,"value":5},{"name":["attack"],"value":5}]})", d},
      {"an unknown name", R"({"params":[{"name":"Attack","value":5},{"name":"attack ","value":5}]})", d},
      {"a name with a zero byte", "{\"params\":[{\"name\":\"attack\\u0000x\",\"value\":5}]}", d},
      {"elements of other shapes",
       R"({"params":[1,"attack",null,[{"name":"attack","value":5}],{"name":"input","value":-1}]})",
       {-1, 0, 3, 1}},
      {"the last of several wins",
       R"({"params":[{"name":"attack","value":5},{"name":"attack","value":6}]})",
       {-24, 0, 6, 1}},
      {"params missing", R"({"parameters":[{"name":"attack","value":5}]})", d},
      {"params not an array", R"({"params":{"name":"attack","value":5}})", d},
      {"params a string", R"({"params":"attack"})", d},
      {"an empty object", "{}", d},
      {"null", "null", d},
      {"an array at the top", "[1]", d},
      {"a number at the top", "42", d},
      {"a string at the top", "\"state\"", d},
      {"version ignored", R"({"params":[{"name":"hiss","value":0}],"version":"9.9.9"})", {-24, 0, 3, 0}},
      {"extra keys ignored", R"({"params":[{"name":"hiss","value":0,"unit":"x"}],"x":1})", {-24, 0, 3, 0}},
      {"clamped below", R"({"params":[{"name":"input","value":-100}]})", {-60, 0, 3, 1}},
      {"clamped above", R"({"params":[{"name":"input","value":1e300},{"name":"ratio","value":-7}]})", {0, 0, 3, 1}},
      {"attack is not snapped", R"({"params":[{"name":"attack","value":3.14}]})", {-24, 0, 3.14, 1}},
      {"a toggle snaps", R"({"params":[{"name":"hiss","value":0.4}]})", {-24, 0, 3, 0}},
      {"text ends at a zero byte",
       std::string(R"({"params":[{"name":"hiss","value":0}]})") + std::string("\0garbage", 8),
       {-24, 0, 3, 0}},
  };
  for (const Case& c : cases) {
    RecordingPlugin rec;
    const StateBuffer chunk = ChunkOf(c.text);
    EXPECT_EQ(rec.ReadState(chunk, 0), chunk.Size()) << c.what;
    EXPECT_EQ(rec.Values(), c.values) << c.what;
    EXPECT_EQ(rec.calls, RecallSequence(4)) << c.what;
  }
}

TEST(StateChunk, TextThatIsNotJsonIsADamagedChunkAndARawBlockIsKnownByItsSize) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Text that is not JSON: a chunk that is damaged, or (empty) no chunk and far too short for a raw
  // block. Nothing is applied.
  const std::vector<Case> notChunks = {
      {"abc", "abc"},
      {"empty text", ""},
      {"a comment", "/* c */{}"},
  };
  // A chunk that begins as one but does not parse whole: cut off, or damaged. Never read as a raw
  // block, whatever its length.
  const std::vector<Case> damaged = {
      {"trailing bytes after the value", "{} x"},
      {"two values", "{}{}"},
      {"cut off", R"({"params":[{"name":"attack","value":5})"},
      {"invalid UTF-8 in a string", "{\"params\":[{\"name\":\"\xFF\",\"value\":5}]}"},
      {"NaN is no JSON", R"({"params":[{"name":"attack","value":NaN}]})"},
  };
  for (const auto* list : {&notChunks, &damaged}) {
    for (const Case& c : *list) {
      RecordingPlugin rec;
      const StateBuffer chunk = ChunkOf(c.text);
      EXPECT_EQ(rec.ReadState(chunk, 0), -1) << c.what;
      EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1})) << c.what;
      EXPECT_TRUE(rec.calls.empty()) << c.what;
    }
  }

  // A length that fits the data, followed by text that is not JSON: a damaged chunk, however long,
  // never read as a raw block.
  for (size_t n : {size_t{28}, size_t{40}}) {
    RecordingPlugin rec;
    const StateBuffer chunk = ChunkOf(std::string(n, 'x'));
    EXPECT_EQ(rec.ReadState(chunk, 0), -1) << n;
    EXPECT_TRUE(rec.calls.empty()) << n;
  }
  // Bytes that are no chunk are read as a raw block where they can be one: exactly one block long.
  {
    RecordingPlugin rec;
    StateBuffer bytes;
    bytes.AppendBytes(std::string(32, 'x').data(), 32);
    EXPECT_EQ(rec.ReadState(bytes, 0), 32);
    for (int i = 0; i < rec.NParams(); ++i) {
      const iplug::IParam& p = *rec.GetParam(i);
      EXPECT_TRUE(p.Value() >= p.min && p.Value() <= p.max) << "parameter " << i;
    }
    EXPECT_EQ(rec.calls, RecallSequence(4));
    bytes.AppendBytes("x", 1);
    RecordingPlugin longer;
    EXPECT_EQ(longer.ReadState(bytes, 0), -1) << "a block and one byte more";
    EXPECT_TRUE(longer.calls.empty());
  }

  // A chunk cut anywhere, on the plug-in itself: never applied, never a success.
  auto plugin = MakeVorlak();
  StateBuffer whole;
  auto source = MakeVorlak();
  source->GetParam(ParamIndex::Input)->Set(-6.0);
  source->GetParam(ParamIndex::AutoGain)->Set(1.0);
  ASSERT_TRUE(source->WriteState(whole));
  for (int cut = 4; cut < whole.Size(); ++cut) {
    StateBuffer part;
    part.AppendBytes(whole.Data(), cut);
    ASSERT_EQ(plugin->ReadState(part, 0), -1) << cut;
    ASSERT_EQ(plugin->GetParam(ParamIndex::Input)->Value(), -24.0) << cut;
    ASSERT_EQ(plugin->GetParam(ParamIndex::AutoGain)->Value(), 0.0) << cut;
    ASSERT_EQ(plugin->GetParam(ParamIndex::Bypass)->Value(), 0.0) << cut;
  }

  // The 7-byte abc chunk on the plug-in itself: no value changes and the result is -1.
  const StateBuffer abc = ChunkOf("abc");
  ASSERT_EQ(abc.Size(), 7);
  EXPECT_EQ(plugin->ReadState(abc, 0), -1);
  EXPECT_EQ(plugin->GetParam(ParamIndex::Input)->Value(), -24.0);
  EXPECT_EQ(plugin->GetParam(ParamIndex::DryWet)->Value(), 100.0);
}

TEST(StateChunk, RawBlocks) {
  // A complete block: every value stored, snapped where the parameter snaps, clamped.
  {
    RecordingPlugin rec;
    const StateBuffer block = RawBlockOf({-30.0, 2.6, 3.14, 0.2});
    EXPECT_EQ(rec.ReadParamValues(block, 0), 32);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-30, 3, 3.14, 0}));
    EXPECT_EQ(rec.calls, RecallSequence(4));
  }
  // Out of range values and a NaN, which has no place in any range: the parameter keeps its value.
  {
    RecordingPlugin rec;
    const StateBuffer block = RawBlockOf(
        {-1000.0, std::numeric_limits<double>::infinity(), std::nan(""), -std::numeric_limits<double>::infinity()});
    EXPECT_EQ(rec.ReadState(block, 0), 32);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-60, 4, 3, 0}));
  }
  // A 12-byte block is no block: nothing is set, no hook runs, and the result is -1.
  {
    RecordingPlugin rec;
    StateBuffer block = RawBlockOf({-12.0});
    block.Append(int32_t{0});
    ASSERT_EQ(block.Size(), 12);
    EXPECT_EQ(rec.ReadParamValues(block, 0), -1);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
    EXPECT_TRUE(rec.calls.empty());
  }
  // A negative start position reads nothing and changes nothing.
  for (int start : {-1, -687}) {
    RecordingPlugin rec;
    const StateBuffer block = RawBlockOf({-12.0, 1, 2, 0});
    EXPECT_EQ(rec.ReadState(block, start), -1);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
    EXPECT_TRUE(rec.calls.empty());
  }
  // A block that starts inside a buffer.
  {
    RecordingPlugin rec;
    StateBuffer block;
    block.AppendBytes("xyz", 3);
    for (double v : {-6.0, 4.0, 6.5, 0.0}) block.Append(v);
    EXPECT_EQ(rec.ReadState(block, 3), 35);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-6, 4, 6.5, 0}));
  }
}

// A double whose eight little-endian bytes are the four of `low` (which a chunk reader takes for a
// length field) and then `high`.
double DoubleFromBytes(uint32_t low, const std::array<uint8_t, 4>& high) {
  uint8_t bytes[8];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(low >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[4 + i] = high[static_cast<size_t>(i)];
  double v;
  std::memcpy(&v, bytes, 8);
  return v;
}

// A raw parameter block has no length field: whatever the bytes of its first value, it loads where
// the data holds one block (the whole of a preset slot, an AAX chunk or the rest of a preset file;
// the start of a host stream, before the bypass word and whatever the host keeps after it).
TEST(StateChunk, GenuineRawBlocksLoadWhateverTheBytesOfTheirFirstValue) {
  auto plugin = MakeVorlak();
  std::vector<double> defaults;
  for (int i = 0; i < plugin->NParams(); ++i) defaults.push_back(plugin->GetParam(i)->Value());
  // Low halves that read as a positive length beyond the block, a negative one, or zero, followed
  // by a brace, or by a brace and a quote (the start of the chunk's text): all "input" values in
  // its range, from -59.99595 to about -28.
  const std::array<uint8_t, 4> braceQuote = {'{', '"', 0x3C, 0xC0};
  const double firstValues[] = {
      -59.99595,  // c1 39 23 4a 7b ff 4d c0: a positive length, then a brace
      -35.00375803865029, -13.141565387718238, DoubleFromBytes(683, braceQuote),
      DoubleFromBytes(0xFFFFFFFFu, braceQuote), DoubleFromBytes(0x80000000u, braceQuote),
      DoubleFromBytes(0, braceQuote), DoubleFromBytes(0x7FFF, braceQuote), -24.0, -60.0,
  };
  for (double first : firstValues) {
    SCOPED_TRACE(first);
    ASSERT_TRUE(first >= -60.0 && first <= 0.0);
    std::vector<double> values = defaults;
    values[ParamIndex::Input] = first;
    values[ParamIndex::DryWet] = 37.0;
    const StateBuffer block = RawBlockOf(values);

    auto slot = MakeVorlak();
    EXPECT_EQ(slot->ReadState(block, 0), 160);
    EXPECT_EQ(slot->GetParam(ParamIndex::Input)->Value(), first);
    EXPECT_EQ(slot->GetParam(ParamIndex::DryWet)->Value(), 37.0);

    for (const std::string& after : {std::string(), std::string("host data that follows the state")}) {
      auto streamed = MakeVorlak();
      vorlak::test::MemoryStream s(Bytes(block) + statetest::LittleEndian32(1) + after);
      EXPECT_TRUE(iplug::RestoreStateFromStream(*streamed, &s, {})) << after;
      EXPECT_EQ(streamed->GetParam(ParamIndex::Input)->Value(), first);
      EXPECT_EQ(streamed->GetParam(ParamIndex::DryWet)->Value(), 37.0);
    }
  }

  // Blocks of values drawn across every range: none is taken for anything else.
  std::mt19937_64 random(18);
  int refused = 0, refusedInAStream = 0;
  std::string firstRefused;
  for (int n = 0; n < 20000; ++n) {
    std::vector<double> values;
    for (int i = 0; i < plugin->NParams(); ++i) {
      const iplug::IParam& p = *plugin->GetParam(i);
      values.push_back(std::uniform_real_distribution<double>(p.min, p.max)(random));
    }
    StateBuffer block = RawBlockOf(values);
    if (!plugin->ReadStateValues(block, 0, iplug::StateEnd::EndOfData).Whole()) {
      ++refused;
      if (firstRefused.empty()) firstRefused = std::to_string(values[0]);
    }
    block.Append(int32_t{0});
    refusedInAStream += !plugin->ReadStateValues(block, 0, iplug::StateEnd::MoreMayFollow).Whole();
  }
  EXPECT_EQ(refused, 0) << "of 20000 blocks; the first with \"input\" " << firstRefused;
  EXPECT_EQ(refusedInAStream, 0) << "of 20000 blocks followed by a word";
}

TEST(StateChunk, TheTwelveByteBlockOnThePlugIn) {
  auto plugin = MakeVorlak();
  StateBuffer block = RawBlockOf({-40.0});
  block.Append(int32_t{123});
  EXPECT_EQ(plugin->ReadParamValues(block, 0), -1);
  EXPECT_EQ(plugin->GetParam(ParamIndex::Input)->Value(), -24.0);
  EXPECT_EQ(plugin->GetParam(ParamIndex::Attack)->Value(), 3.0);
  EXPECT_EQ(plugin->GetParam(ParamIndex::DryWet)->Value(), 100.0);
}

TEST(StateChunk, WriteParamValuesIsOneLittleEndianDoublePerParameter) {
  RecordingPlugin rec;
  rec.SetValues({-6.5, 2, 4.25, 0});
  StateBuffer out;
  out.AppendBytes("h", 1);
  ASSERT_TRUE(rec.WriteParamValues(out));
  ASSERT_EQ(out.Size(), 1 + 32);
  const std::string expected = Bytes(RawBlockOf({-6.5, 2, 4.25, 0}));
  EXPECT_EQ(Bytes(out).substr(1), expected);
  // The framework's default state hooks are the raw block.
  iplug::PluginConfig config = RecordingPlugin::MakeConfig(0);
  iplug::IPlugAPIBase base(config, 50);
  StateBuffer raw;
  ASSERT_TRUE(base.WriteState(raw));
  EXPECT_EQ(raw.Size(), 32);
  EXPECT_EQ(base.ReadState(raw, 0), 32);
}

TEST(StateChunk, AllValuesAreStoredBeforeTheFirstHookAndLaterHooksSeeHookChanges) {
  RecordingPlugin rec;
  std::vector<std::vector<double>> seen;
  rec.onApply = [&](int index) {
    seen.push_back(rec.Values());
    // Like the makeup rule: the first parameter's hook moves a later one.
    if (index == 0) rec.GetParam(2)->Set(6.0);
  };
  const StateBuffer chunk =
      ChunkOf(R"({"params":[{"name":"input","value":-10},{"name":"attack","value":2},{"name":"hiss","value":0}]})");
  EXPECT_EQ(rec.ReadState(chunk, 0), chunk.Size());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<double>{-10, 0, 2, 0}));  // everything stored already
  EXPECT_EQ(seen[2], (std::vector<double>{-10, 0, 6, 0}));  // the hook's change is visible later
  EXPECT_EQ(rec.GetParam(2)->Value(), 6.0);
}

TEST(StateChunk, StateEqualsWithSinglePrecisionTolerance) {
  auto plugin = MakeVorlak();
  StateBuffer chunk;
  plugin->WriteState(chunk);
  auto equals = [&](const StateBuffer& b, int start = 0) { return plugin->StateEquals(b.Data(), b.Size(), start); };
  EXPECT_TRUE(equals(chunk));
  plugin->GetParam(ParamIndex::Attack)->Set(3.1);
  EXPECT_FALSE(equals(chunk));
  EXPECT_TRUE(equals(ChunkOf(R"({"params":[{"name":"input","value":-24.0}]})")));
  // Only named parameters count; shapes passed over count as equal.
  EXPECT_TRUE(equals(ChunkOf(R"({"params":[{"name":"attack","value":"1"}]})")));
  EXPECT_TRUE(equals(ChunkOf("{}")));

  RecordingPlugin rec;  // attack 3
  struct Case {
    double attack;
    bool equal;
  };
  const Case cases[] = {
      {3.0, true},       {3.000001, true},  // a difference that single precision hardly sees
      {3.0000095, true},                    // just inside the tolerance
      {3.00002, false},  {2.99998, false}, {1e9, false},
  };
  for (const Case& c : cases) {
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", c.attack);
    const StateBuffer b = ChunkOf(std::string(R"({"params":[{"name":"attack","value":)") + number + "}]}");
    EXPECT_EQ(rec.StateEquals(b.Data(), b.Size(), 0), c.equal) << c.attack;
  }
  // Values are compared as they stand: a chunk value outside the range is not clamped first.
  rec.GetParam(0)->Set(-60.0);
  const StateBuffer below = ChunkOf(R"({"params":[{"name":"input","value":-100}]})");
  EXPECT_FALSE(rec.StateEquals(below.Data(), below.Size(), 0));

  // Raw blocks, from the start position; nothing stored.
  rec.SetValues({-24, 0, 3, 1});
  StateBuffer raw;
  raw.AppendBytes("pad", 3);
  for (double v : {-24.0, 0.0, 3.0, 1.0}) raw.Append(v);
  EXPECT_TRUE(rec.StateEquals(raw.Data(), raw.Size(), 3));
  EXPECT_FALSE(rec.StateEquals(raw.Data(), raw.Size(), 0));
  const StateBuffer nan = RawBlockOf({std::nan(""), 0.0, 3.0, 1.0});
  EXPECT_FALSE(rec.StateEquals(nan.Data(), nan.Size(), 0));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
}

// A chunk that cannot be read whole gives no value, yet it is not the state in force: a host told
// "equal" would keep its own copy for the plug-in's state and never save the real one.
TEST(StateChunk, AChunkNotReadWholeIsUnequal) {
  auto plugin = MakeVorlak();
  StateBuffer whole;
  ASSERT_TRUE(plugin->WriteState(whole));
  ASSERT_TRUE(plugin->StateEquals(whole.Data(), whole.Size(), 0));
  std::string equalCuts;
  for (int cut = 0; cut < whole.Size(); ++cut)
    if (plugin->StateEquals(whole.Data(), cut, 0)) equalCuts += " " + std::to_string(cut);
  EXPECT_EQ(equalCuts, "") << "cuts of the " << whole.Size() << "-byte chunk that compare as equal";

  struct Case {
    const char* what;
    StateBuffer data;
    int start;
  };
  StateBuffer damaged = whole;
  damaged.Data()[300] = '#';
  const Case cases[] = {
      {"no bytes", StateBuffer(), 0},
      {"a damaged text", damaged, 0},
      {"a text that is not JSON", ChunkOf("abc"), 0},
      {"a start before the data", whole, -5},
      {"a start past the data", whole, whole.Size() + 1},
      {"half a raw block", RawBlockOf({-24.0, 0.0, 0.0, 3.0, 5.0}), 0},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(plugin->StateEquals(c.data.Data(), c.data.Size(), c.start)) << c.what;
  EXPECT_FALSE(plugin->StateEquals(nullptr, 0, 0));

  RecordingPlugin rec;
  const StateBuffer shortBlock = RawBlockOf({-24.0, 0.0});
  EXPECT_FALSE(rec.StateEquals(shortBlock.Data(), shortBlock.Size(), 0));
}

}  // namespace
