// The plug-in's state chunk through the AAX wrapper: identity, size and copy (with the size/copy
// race), restore (all or nothing, size fields that lie), and the compare with its single-precision
// tolerance.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AaxTestPlugin.h"
#include "core/ParamIndex.h"
#include "core/VorlakK52.h"
#include "platform/aax/RecordingServices.h"
#include "support/DamagedCopies.h"

namespace {

using vorlak::aaxhost::RecordingController;
using vorlak::aaxtest::TestPlugin;

constexpr AAX_CTypeID kVuda = AAX_FourCC("Vuda");
constexpr AAX_CTypeID kElck = AAX_FourCC("elck");
constexpr unsigned char kPattern = 0xC3;

// A record with room for `capacity` data bytes and `guard` more, every byte the pattern, the
// chunk ID set as a host sets it.
struct Record {
  Record(size_t capacity, size_t guard = 0, AAX_CTypeID id = kVuda) : buffer(capacity + guard), capacity(capacity) {
    std::memset(buffer.Chunk(), kPattern, AAX_ChunkAllocationSize(capacity + guard));
    buffer.Chunk()->fChunkID = id;
  }
  AAX_SPlugInChunk* Chunk() { return buffer.Chunk(); }
  const unsigned char* Data() { return reinterpret_cast<const unsigned char*>(AAX_ChunkData(buffer.Chunk())); }
  std::vector<unsigned char> DataBytes(size_t n) { return {Data(), Data() + n}; }
  bool HeaderUntouched() {
    const auto* c = buffer.Chunk();
    for (unsigned char b : c->fHostHeaderA)
      if (b != kPattern) return false;
    for (unsigned char b : c->fHostHeaderB)
      if (b != kPattern) return false;
    return true;
  }
  bool UntouchedFrom(size_t from) {
    for (size_t i = from; i < buffer.Capacity(); ++i)
      if (Data()[i] != kPattern) return false;
    return true;
  }
  AAX_CChunkBuffer buffer;
  size_t capacity;
};

// A record holding `data` under `id` with the size field `size`.
AAX_CChunkBuffer RecordWith(const std::vector<unsigned char>& data, std::int32_t size, AAX_CTypeID id = kVuda) {
  AAX_CChunkBuffer buffer(data.size());
  buffer.Chunk()->fChunkID = id;
  buffer.Chunk()->fSize = size;
  if (!data.empty()) std::memcpy(AAX_ChunkData(buffer.Chunk()), data.data(), data.size());
  return buffer;
}

std::vector<unsigned char> StateBytes(const std::string& json) {
  const auto n = static_cast<std::uint32_t>(json.size());
  std::vector<unsigned char> bytes(4 + json.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
  if (!json.empty()) std::memcpy(bytes.data() + 4, json.data(), json.size());
  return bytes;
}

std::vector<unsigned char> Written(const iplug::IPluginBase& plugin) {
  iplug::StateBuffer out;
  EXPECT_TRUE(plugin.WriteState(out));
  return {out.Data(), out.Data() + out.Size()};
}

class ProductChunkTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(plugin->Initialize(&controller), AAX_SUCCESS); }

  std::int32_t Size() {
    std::int32_t size = -1;
    EXPECT_EQ(plugin->StateChunkSize(kVuda, &size), AAX_SUCCESS);
    return size;
  }
  // Size query and copy, as a host saves.
  std::vector<unsigned char> Save() {
    const std::int32_t size = Size();
    Record record(static_cast<size_t>(size));
    EXPECT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_SUCCESS);
    EXPECT_EQ(record.Chunk()->fSize, size);
    return record.DataBytes(static_cast<size_t>(record.Chunk()->fSize));
  }
  bool Equal(const std::vector<unsigned char>& data, std::int32_t size, AAX_CTypeID id = kVuda) {
    AAX_CChunkBuffer record = RecordWith(data, size, id);
    bool equal = false;
    EXPECT_EQ(plugin->ChunkEqualsState(record.Chunk(), &equal), AAX_SUCCESS);
    return equal;
  }
  bool EqualTo(const std::string& json) {
    const auto bytes = StateBytes(json);
    return Equal(bytes, static_cast<std::int32_t>(bytes.size()));
  }
  AAX_Result Restore(const std::vector<unsigned char>& data, std::int32_t size, AAX_CTypeID id = kVuda) {
    AAX_CChunkBuffer record = RecordWith(data, size, id);
    return plugin->RestoreStateFromChunk(id, record.Chunk());
  }
  double Value(int index) const { return plugin->GetParam(index)->Value(); }

  RecordingController controller;
  std::unique_ptr<VorlakK52> plugin = std::make_unique<VorlakK52>(iplug::InstanceInfo{});
};

// Identity and size.

struct ChunkIndexCase {
  std::int32_t index;
  AAX_CTypeID id;
  AAX_Result result;
};

class ChunkIndexTest : public ProductChunkTest, public testing::WithParamInterface<ChunkIndexCase> {};

TEST_P(ChunkIndexTest, OneChunkAtIndexZero) {
  AAX_CTypeID id = 0xFFFFFFFF;
  EXPECT_EQ(plugin->StateChunkIdAt(GetParam().index, &id), GetParam().result);
  EXPECT_EQ(id, GetParam().id);
  std::int32_t count = 0;
  EXPECT_EQ(plugin->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ChunkIndexTest,
                         testing::Values(ChunkIndexCase{0, kVuda, AAX_SUCCESS},
                                         ChunkIndexCase{1, 0, AAX_ERROR_INVALID_CHUNK_INDEX},
                                         ChunkIndexCase{-1, 0, AAX_ERROR_INVALID_CHUNK_INDEX},
                                         ChunkIndexCase{INT_MAX, 0, AAX_ERROR_INVALID_CHUNK_INDEX}));

TEST_F(ProductChunkTest, NullOutArgumentsAreRefused) {
  EXPECT_EQ(plugin->StateChunkIdAt(0, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plugin->StateChunkSize(kVuda, nullptr), AAX_ERROR_NULL_OBJECT);
  Size();
  EXPECT_EQ(plugin->CopyStateToChunk(kVuda, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plugin->RestoreStateFromChunk(kVuda, nullptr), AAX_ERROR_NULL_OBJECT);
  bool equal = false;
  EXPECT_EQ(plugin->ChunkEqualsState(nullptr, &equal), AAX_ERROR_NULL_OBJECT);
  Record record(4);
  EXPECT_EQ(plugin->ChunkEqualsState(record.Chunk(), nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(plugin->ChangeCounter(), 0);
}

TEST_F(ProductChunkTest, DefaultStateIs687BytesFromByte56WithNothingAfterIt) {
  ASSERT_EQ(Size(), 687);
  Record record(687, 16);
  ASSERT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_SUCCESS);
  EXPECT_EQ(record.Chunk()->fSize, 687);
  EXPECT_EQ(record.Chunk()->fChunkID, kVuda);
  EXPECT_TRUE(record.HeaderUntouched());
  EXPECT_TRUE(record.UntouchedFrom(687));  // no bypass word or anything else behind the state
  const auto data = record.DataBytes(687);
  EXPECT_EQ(data, Written(*plugin));
  EXPECT_EQ(std::vector<unsigned char>(data.begin(), data.begin() + 4), (std::vector<unsigned char>{0xAB, 0x02, 0, 0}));
  const std::string text(data.begin() + 4, data.end());
  EXPECT_EQ(text.rfind("{\"params\":[{\"name\":\"input\",\"value\":-24.0},{\"name\":\"output\",\"value\":-24.0},", 0),
            0u);
  const std::string tail = "{\"name\":\"Dry/Wet\",\"value\":100.0}],\"version\":\"1.0.0\"}";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(ProductChunkTest, AnotherChunkIdIsRefusedEverywhere) {
  std::int32_t size = 99;
  EXPECT_EQ(plugin->StateChunkSize(kElck, &size), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(plugin->StateChunkSize(0, &size), AAX_ERROR_INVALID_CHUNK_ID);

  Size();
  Record record(700, 0, kElck);
  EXPECT_EQ(plugin->CopyStateToChunk(kElck, record.Chunk()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(record.HeaderUntouched());
  EXPECT_TRUE(record.UntouchedFrom(0));

  // A restore under another ID does nothing at all, however good its data.
  const std::int32_t counter = plugin->ChangeCounter();
  auto state = StateBytes("{\"params\":[{\"name\":\"attack\",\"value\":6.0}]}");
  EXPECT_EQ(Restore(state, static_cast<std::int32_t>(state.size()), kElck), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_EQ(Value(ParamIndex::Attack), 3.0);
  EXPECT_TRUE(controller.ParameterSets().empty());
  EXPECT_EQ(plugin->ChangeCounter(), counter);
}

TEST_F(ProductChunkTest, CopyWithoutASizeReportedWritesNothing) {
  Record record(4096, 0);
  EXPECT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_ERROR_INVALID_CHUNK_ID);
  EXPECT_TRUE(record.HeaderUntouched());
  EXPECT_TRUE(record.UntouchedFrom(0));
  EXPECT_EQ(record.Chunk()->fSize, static_cast<std::int32_t>(0xC3C3C3C3));
}

// The size/copy race: the copy never exceeds the size last reported.

TEST_F(ProductChunkTest, StateGrownSinceTheSizeQueryHandsOutTheBytesMeasured) {
  const std::vector<unsigned char> measured = Written(*plugin);
  ASSERT_EQ(Size(), 687);
  // A value with many digits makes the state longer than the room the host made.
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("4", 0.123456789), AAX_SUCCESS);
  ASSERT_GT(Written(*plugin).size(), 687u);
  Record record(687, 64);
  ASSERT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_SUCCESS);
  EXPECT_EQ(record.Chunk()->fSize, 687);
  EXPECT_EQ(record.DataBytes(687), measured);
  EXPECT_TRUE(record.UntouchedFrom(687));
}

TEST_F(ProductChunkTest, StateShrunkSinceTheSizeQueryHandsOutTheStateAsItIsNow) {
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("4", 0.123456789), AAX_SUCCESS);
  const std::int32_t reported = Size();
  ASSERT_GT(reported, 687);
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("4", 1.0 / 3.0), AAX_SUCCESS);  // attack 3 again
  Record record(static_cast<size_t>(reported), 16);
  ASSERT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_SUCCESS);
  EXPECT_EQ(record.Chunk()->fSize, 687);
  EXPECT_EQ(record.DataBytes(687), Written(*plugin));
  EXPECT_TRUE(record.UntouchedFrom(687));
}

TEST_F(ProductChunkTest, ParametersChangingOnAnotherThreadNeverOverfillTheRoom) {
  std::atomic<bool> stop{false};
  std::thread automation([&] {
    std::mt19937 random(52);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* ids[] = {"1", "2", "4", "5", "12", "13", "20"};
    while (!stop.load()) {
      for (const char* id : ids) plugin->UpdateParameterNormalizedValue(id, unit(random));
      // Some plain values print short, some long.
      plugin->UpdateParameterNormalizedValue("4", random() % 2 ? 0.5 : unit(random));
    }
  });
  int grew = 0;
  for (int round = 0; round < 400; ++round) {
    const std::int32_t reported = Size();
    ASSERT_GT(reported, 0);
    Record record(static_cast<size_t>(reported), 256);
    ASSERT_EQ(plugin->CopyStateToChunk(kVuda, record.Chunk()), AAX_SUCCESS);
    const std::int32_t written = record.Chunk()->fSize;
    ASSERT_GT(written, 0);
    ASSERT_LE(written, reported) << "round " << round;
    ASSERT_TRUE(record.UntouchedFrom(static_cast<size_t>(written)));
    // Whatever went out is one whole state.
    iplug::StateBuffer copy;
    copy.AppendBytes(record.Data(), written);
    EXPECT_EQ(plugin->ReadStateValues(copy, 0, iplug::StateEnd::EndOfData).end, written);
    grew += Written(*plugin).size() > static_cast<size_t>(reported);
  }
  stop.store(true);
  automation.join();
  // Not a condition of the test: how often the state outgrew its room while the thread ran.
  RecordProperty("grew", grew);
}

// Restore.

TEST_F(ProductChunkTest, RestoringAChunkJustCopiedSendsTwentyValuesAndCountsOnce) {
  plugin->UpdateParameterNormalizedValue("4", 1.0);
  plugin->UpdateParameterNormalizedValue("3", 0.5);
  const auto saved = Save();
  const std::int32_t counter = plugin->ChangeCounter();
  controller.Clear();
  EXPECT_EQ(Restore(saved, static_cast<std::int32_t>(saved.size())), AAX_SUCCESS);
  EXPECT_EQ(plugin->ChangeCounter(), counter + 1);
  const auto sets = controller.ParameterSets();
  ASSERT_EQ(sets.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(sets[static_cast<size_t>(i)].first, std::to_string(i + 1));
    EXPECT_EQ(sets[static_cast<size_t>(i)].second, plugin->GetParam(i)->NormalisedValue()) << i;
  }
  EXPECT_EQ(sets[3].second, 1.0);
  EXPECT_EQ(sets[2].second, 0.5);
  EXPECT_EQ(Value(ParamIndex::Attack), 7.0);
  EXPECT_EQ(Value(ParamIndex::Ratio), 2.0);
}

TEST_F(ProductChunkTest, RestoreAppliesTheChunksValuesAndTheHostSideFollows) {
  const auto state = StateBytes(
      "{\"params\":[{\"name\":\"attack\",\"value\":5.0},{\"name\":\"ratio\",\"value\":2.6},"
      "{\"name\":\"input\",\"value\":-100}],\"version\":\"1.0.0\"}");
  EXPECT_EQ(Restore(state, static_cast<std::int32_t>(state.size())), AAX_SUCCESS);
  EXPECT_EQ(Value(ParamIndex::Attack), 5.0);
  EXPECT_EQ(Value(ParamIndex::Ratio), 3.0);
  EXPECT_EQ(Value(ParamIndex::Input), -60.0);
  double v = -1.0;
  plugin->GetParameterNormalizedValue("4", &v);
  EXPECT_DOUBLE_EQ(v, 4.0 / 6.0);
  plugin->GetParameterNormalizedValue("3", &v);
  EXPECT_EQ(v, 0.75);
  plugin->GetParameterNormalizedValue("1", &v);
  EXPECT_EQ(v, 0.0);
  // The master bypass is the host's own, whatever the chunk holds.
  plugin->GetParameterNormalizedValue("MasterBypassID", &v);
  EXPECT_EQ(v, 0.0);
}

// "makeup gain" on makes its rule move "output" inside the restore: the plug-in tells the host of that
// change of its own as a gesture, touch, value and release, and leaves no gesture open.
TEST_F(ProductChunkTest, ARuleMovingAValueInsideARestoreTellsTheHostInABalancedGesture) {
  const auto state = StateBytes(
      "{\"params\":[{\"name\":\"input\",\"value\":-12.0},{\"name\":\"makeup gain\",\"value\":1.0}],"
      "\"version\":\"1.0.0\"}");
  controller.Clear();
  EXPECT_EQ(Restore(state, static_cast<std::int32_t>(state.size())), AAX_SUCCESS);
  std::map<std::string, int> open;
  int outputGestures = 0;
  for (const auto& r : controller.Records()) {
    if (r.call == RecordingController::Call::Touch) {
      EXPECT_EQ(++open[r.identifier], 1) << "a second touch of " << r.identifier;
      if (r.identifier == "2") ++outputGestures;
    } else if (r.call == RecordingController::Call::Release) {
      EXPECT_EQ(--open[r.identifier], 0) << "a release of " << r.identifier << " without its touch";
    } else {
      EXPECT_GE(r.value, 0.0);
      EXPECT_LE(r.value, 1.0);
    }
  }
  for (const auto& [identifier, depth] : open) EXPECT_EQ(depth, 0) << identifier << " left open";
  EXPECT_GE(outputGestures, 1);
  // The last value the host heard for "output" is the one it holds.
  double last = -1.0;
  for (const auto& [identifier, value] : controller.ParameterSets())
    if (identifier == "2") last = value;
  EXPECT_EQ(last, plugin->GetParam(ParamIndex::Output)->NormalisedValue());
}

// The data does not hold a whole state, or the size field does not describe readable data: the
// chunk is refused as malformed, no value changes, the host hears of nothing and the counter stays.
struct UnreadableCase {
  const char* what;
  std::vector<unsigned char> data;
  std::int32_t size;
};

std::vector<unsigned char> AttackSix() { return StateBytes("{\"params\":[{\"name\":\"attack\",\"value\":6.0}]}"); }

std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, size_t n) {
  bytes.resize(n);
  return bytes;
}

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.what << " (size field " << c.size << ")"; }

class UnreadableRestoreTest : public ProductChunkTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableRestoreTest, IsRefusedAndChangesNothing) {
  std::vector<double> before;
  for (int i = 0; i < plugin->NParams(); ++i) before.push_back(Value(i));
  const std::int32_t counter = plugin->ChangeCounter();
  EXPECT_EQ(Restore(GetParam().data, GetParam().size), AAX_ERROR_MALFORMED_CHUNK);
  for (int i = 0; i < plugin->NParams(); ++i) EXPECT_EQ(Value(i), before[static_cast<size_t>(i)]) << i;
  EXPECT_TRUE(controller.ParameterSets().empty());
  EXPECT_TRUE(controller.Records().empty());
  EXPECT_EQ(plugin->ChangeCounter(), counter);
}

INSTANTIATE_TEST_SUITE_P(
    Data, UnreadableRestoreTest,
    testing::Values(UnreadableCase{"NotAState", {'a', 'b', 'c'}, 3}, UnreadableCase{"Empty", {}, 0},
                    UnreadableCase{"JsonCutShort", Cut(AttackSix(), 30), 30},
                    UnreadableCase{"SizeFieldCutsTheJson", AttackSix(), 20},
                    UnreadableCase{"RawBlockCutShort", std::vector<unsigned char>(100, 0), 100},
                    UnreadableCase{"SizeFieldOneShort", AttackSix(), static_cast<std::int32_t>(AttackSix().size()) - 1},
                    UnreadableCase{"NegativeSize", AttackSix(), -1},
                    UnreadableCase{"MostNegativeSize", AttackSix(), INT_MIN},
                    UnreadableCase{"ZeroSize", AttackSix(), 0},
                    // Only the data is allocated: reading the claimed size would run far past it.
                    UnreadableCase{"AbsurdSize", AttackSix(), iplug::IPlugAAX::kMaxChunkDataBytes + 1},
                    UnreadableCase{"LargestSize", AttackSix(), INT_MAX}),
    [](const auto& info) { return std::string(info.param.what); });

// Every damaged copy of a saved chunk (each byte replaced by '#', each cut, the length field made
// negative, zero, too small or too large), handed over with its own size: refused with no value
// changed, or the saved values restored. Damage inside a string of the text (a name, a key) leaves
// text the reader still takes; the values it no longer names keep theirs.
TEST_F(ProductChunkTest, EveryDamagedCopyIsRefusedOrRestoresTheSavedValues) {
  // Values away from the defaults and from one another; makeup gain and the I/O link stay off, so
  // that no value follows another.
  auto setAll = [&](double first, double step) {
    for (int i = 0; i < plugin->NParams(); ++i) {
      const bool linked = i == ParamIndex::MakeupGain || i == ParamIndex::LinkIO;
      plugin->GetParam(i)->SetFromNormalised(linked ? 0.0 : first + step * i);
    }
  };
  auto values = [&] {
    std::vector<double> v;
    for (int i = 0; i < plugin->NParams(); ++i) v.push_back(Value(i));
    return v;
  };
  setAll(0.1, 0.04);
  const auto savedBytes = Save();
  const std::vector<double> saved = values();
  const std::string state(savedBytes.begin(), savedBytes.end());

  std::string wrong;
  for (const vorlak::test::DamagedCopy& copy : vorlak::test::DamagedCopies(state, 0)) {
    setAll(0.95, -0.04);
    const std::vector<double> before = values();
    const std::vector<unsigned char> bytes(copy.bytes.begin(), copy.bytes.end());
    const AAX_Result result = Restore(bytes, static_cast<std::int32_t>(bytes.size()));
    const std::vector<double> after = values();
    if (result != AAX_SUCCESS) {
      if (result != AAX_ERROR_MALFORMED_CHUNK) wrong += "\n  " + copy.what + ": refused with " + std::to_string(result);
      if (after != before) wrong += "\n  " + copy.what + ": refused, but values changed";
      continue;
    }
    const bool mayKeep =
        copy.replacedAt >= 0 && vorlak::test::InsideJsonString(state, 0, static_cast<size_t>(copy.replacedAt));
    const std::string notRestored = vorlak::test::ValuesNotRestored(after, saved, before, mayKeep);
    if (!notRestored.empty()) wrong += "\n  " + copy.what + ": restored " + notRestored;
  }
  EXPECT_EQ(wrong, "");
}

// A raw parameter block as a chunk's data restores, whatever the bytes of its first value: here
// "input" -59.99595, whose first four bytes read as a positive length and whose fifth is a brace.
TEST_F(ProductChunkTest, ARawBlockRestores) {
  std::vector<unsigned char> block;
  for (int i = 0; i < plugin->NParams(); ++i) {
    const double v = i == ParamIndex::Input ? -59.99595 : i == ParamIndex::DryWet ? 37.0 : Value(i);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
    block.insert(block.end(), bytes, bytes + sizeof v);
  }
  ASSERT_EQ(block[4], '{');
  EXPECT_EQ(Restore(block, static_cast<std::int32_t>(block.size())), AAX_SUCCESS);
  EXPECT_EQ(Value(ParamIndex::Input), -59.99595);
  EXPECT_EQ(Value(ParamIndex::DryWet), 37.0);
  EXPECT_TRUE(Equal(block, static_cast<std::int32_t>(block.size())));
}

// A state is a few hundred bytes: a chunk with more than 1 MiB of data is refused with no value
// changed, and is unequal to the state in force.
TEST_F(ProductChunkTest, ChunksOfMoreThanOneMebibyteAreRefused) {
  constexpr size_t kMiB = 1 << 20;
  for (size_t size : {kMiB, kMiB + 1}) {
    auto data = AttackSix();
    data.resize(size, ' ');
    plugin->GetParam(ParamIndex::Attack)->Set(3.0);
    EXPECT_EQ(Restore(data, static_cast<std::int32_t>(size)), size <= kMiB ? AAX_SUCCESS : AAX_ERROR_MALFORMED_CHUNK);
    EXPECT_EQ(Value(ParamIndex::Attack), size <= kMiB ? 6.0 : 3.0) << size;
    plugin->GetParam(ParamIndex::Attack)->Set(6.0);
    EXPECT_EQ(Equal(data, static_cast<std::int32_t>(size)), size <= kMiB) << size;
  }
}

TEST_F(ProductChunkTest, SizeFieldBeyondTheStateWithRoomForItStillReadsTheState) {
  auto data = AttackSix();
  data.resize(data.size() + 100, 0);
  EXPECT_EQ(Restore(data, static_cast<std::int32_t>(data.size())), AAX_SUCCESS);
  EXPECT_EQ(Value(ParamIndex::Attack), 6.0);
}

TEST(TestPluginChunk, RestoreRunsEveryHookWithRecallThenStateRestored) {
  RecordingController controller;
  TestPlugin plugin;
  ASSERT_EQ(plugin.Initialize(&controller), AAX_SUCCESS);
  std::int32_t size = 0;
  ASSERT_EQ(plugin.StateChunkSize(AAX_FourCC("Tst1"), &size), AAX_SUCCESS);
  EXPECT_EQ(size, 24);  // the framework's raw block: three doubles
  Record record(static_cast<size_t>(size));
  record.Chunk()->fChunkID = AAX_FourCC("Tst1");
  ASSERT_EQ(plugin.CopyStateToChunk(AAX_FourCC("Tst1"), record.Chunk()), AAX_SUCCESS);
  plugin.ClearHooks();
  EXPECT_EQ(plugin.RestoreStateFromChunk(AAX_FourCC("Tst1"), record.Chunk()), AAX_SUCCESS);
  const auto hooks = plugin.Hooks();
  ASSERT_EQ(hooks.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hooks[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(hooks[static_cast<size_t>(i)].source, ParamChangeSource::Recall);
  }
  EXPECT_EQ(plugin.stateRestored, 1);
  EXPECT_EQ(controller.ParameterSets(),
            (std::vector<std::pair<std::string, double>>{{"1", 0.5}, {"2", 0.0}, {"3", 0.5}}));

  // Unreadable: refused, with no hook, no StateRestored and nothing told to the host.
  plugin.ClearHooks();
  record.Chunk()->fSize = 5;
  EXPECT_EQ(plugin.RestoreStateFromChunk(AAX_FourCC("Tst1"), record.Chunk()), AAX_ERROR_MALFORMED_CHUNK);
  EXPECT_TRUE(plugin.Hooks().empty());
  EXPECT_EQ(plugin.stateRestored, 1);
  EXPECT_EQ(controller.ParameterSets().size(), 3u);
}

// Compare.

TEST_F(ProductChunkTest, ChunkJustCopiedEqualsTheStateUntilAValueMoves) {
  const auto saved = Save();
  EXPECT_TRUE(Equal(saved, static_cast<std::int32_t>(saved.size())));
  plugin->GetParam(ParamIndex::Attack)->Set(3.1);
  EXPECT_FALSE(Equal(saved, static_cast<std::int32_t>(saved.size())));
}

struct CompareCase {
  const char* what;
  std::string json;
  bool equal;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.what << ": " << c.json; }

class CompareTest : public ProductChunkTest, public testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, EachValueComparedInSinglePrecision) { EXPECT_EQ(EqualTo(GetParam().json), GetParam().equal); }

std::string Only(const char* name, const char* value) {
  return std::string("{\"params\":[{\"name\":\"") + name + "\",\"value\":" + value + "}],\"version\":\"1.0.0\"}";
}

INSTANTIATE_TEST_SUITE_P(
    Values, CompareTest,
    testing::Values(CompareCase{"OnlyInputAtItsValue", Only("input", "-24.0"), true},
                    CompareCase{"OnlyInputMoved", Only("input", "-23.9"), false},
                    // The tolerance is the number 1e-5: the float nearest it lies just below.
                    CompareCase{"OutputTrimOffByTheTolerance", Only("output trim", "0.00001"), true},
                    CompareCase{"OutputTrimOffByMinusTheTolerance", Only("output trim", "-0.00001"), true},
                    CompareCase{"OutputTrimJustBeyond", Only("output trim", "0.0000101"), false},
                    CompareCase{"OutputTrimTwiceTheTolerance", Only("output trim", "0.00002"), false},
                    CompareCase{"AttackBelowTheFloatStep", Only("attack", "3.0000001"), true},
                    // Values are compared as they stand, not snapped or clamped as a restore would.
                    CompareCase{"RatioNotSnapped", Only("ratio", "0.2"), false},
                    CompareCase{"InputNotClamped", Only("input", "-1000"), false},
                    CompareCase{"NoParams", "{\"version\":\"1.0.0\"}", true},
                    CompareCase{"UnknownName", Only("volume", "3"), true}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ProductChunkTest, ChunkOfAnotherIdCountsAsEqual) {
  const auto moved = StateBytes(Only("attack", "6.5"));
  EXPECT_FALSE(Equal(moved, static_cast<std::int32_t>(moved.size())));
  EXPECT_TRUE(Equal(moved, static_cast<std::int32_t>(moved.size()), kElck));
}

TEST_F(ProductChunkTest, ChunksThatCannotBeReadAreUnequal) {
  // A chunk that holds the values in force, behind size fields that do not describe its data, or
  // cut short: nothing of it can be read, and it is not the state in force.
  const auto saved = Save();
  const auto size = static_cast<std::int32_t>(saved.size());
  ASSERT_TRUE(Equal(saved, size));
  EXPECT_FALSE(Equal(saved, -1));
  EXPECT_FALSE(Equal(saved, 0));
  EXPECT_FALSE(Equal(saved, size - 1));
  EXPECT_FALSE(Equal(saved, size / 2));
  EXPECT_FALSE(Equal(saved, iplug::IPlugAAX::kMaxChunkDataBytes + 1));
  EXPECT_FALSE(Equal(saved, INT_MAX));
}

TEST(StateEqualsTolerance, RawBlockValueOffByTheToleranceIsEqual) {
  TestPlugin plugin;
  iplug::StateBuffer block;
  for (double v : {0.00001, 0.0, 1.0}) block.Append(v);
  EXPECT_TRUE(plugin.StateEquals(block.Data(), block.Size(), 0));
  iplug::StateBuffer beyond;
  for (double v : {0.000011, 0.0, 1.0}) beyond.Append(v);
  EXPECT_FALSE(plugin.StateEquals(beyond.Data(), beyond.Size(), 0));
}

}  // namespace
