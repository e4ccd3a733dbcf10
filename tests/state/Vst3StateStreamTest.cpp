#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "StateTestSupport.h"
#include "core/ParamIndex.h"
#include "support/MemoryStream.h"
#include "vst3/Vst3StateStream.h"

using iplug::StateBuffer;

namespace {

using namespace Steinberg;
using statetest::Bytes;
using statetest::LittleEndian32;
using statetest::MakeVorlak;
using statetest::RawBlockOf;
using statetest::RecallSequence;
using statetest::RecordingPlugin;
using vorlak::test::MemoryStream;

constexpr uint32 kBypassId = iplug::kVst3BypassParamId;

// Records what a restore gives the controller's host-side parameter objects.
struct SyncLog {
  std::vector<std::pair<uint32, double>> calls;
  iplug::HostParameterSetter Setter() {
    return [this](uint32 id, double normalised) { calls.emplace_back(id, normalised); };
  }
  double ValueFor(uint32 id) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->first == id) return it->second;
    return -1.0;
  }
};

std::string DefaultChunk() {
  auto plugin = MakeVorlak();
  StateBuffer b;
  plugin->WriteState(b);
  return Bytes(b);
}

// The bytes a VST 3 host keeps for a plug-in in the given state.
std::string StreamStateOf(const iplug::IPluginBase& plugin, bool bypass) {
  MemoryStream s;
  EXPECT_EQ(iplug::WriteStateToStream(plugin, bypass, &s), kResultOk);
  return s.Content();
}

TEST(Vst3StateStream, GetStateWritesTheChunkThenTheBypassWord) {
  auto plugin = MakeVorlak();
  const std::string chunk = DefaultChunk();
  ASSERT_EQ(chunk.size(), 687u);

  MemoryStream off;
  EXPECT_EQ(iplug::WriteStateToStream(*plugin, false, &off), kResultOk);
  EXPECT_EQ(off.Content(), chunk + std::string("\0\0\0\0", 4));
  EXPECT_EQ(off.writes, 2);

  MemoryStream on;
  EXPECT_EQ(iplug::WriteStateToStream(*plugin, true, &on), kResultOk);
  ASSERT_EQ(on.Content().size(), 691u);
  EXPECT_EQ(on.Content().substr(687), std::string("\x01\0\0\0", 4));

  // Through the component: the processing bypass is off in a new instance.
  MemoryStream component;
  EXPECT_EQ(static_cast<Vst::IComponent*>(plugin.get())->getState(&component), kResultOk);
  EXPECT_EQ(component.Content(), off.Content());
}

TEST(Vst3StateStream, GetStateWritesAfterWhatTheHostWroteFirst) {
  auto plugin = MakeVorlak();
  MemoryStream s("HOST HEADER", 11);
  EXPECT_EQ(iplug::WriteStateToStream(*plugin, false, &s), kResultOk);
  EXPECT_EQ(s.Content(), "HOST HEADER" + DefaultChunk() + std::string(4, '\0'));
}

TEST(Vst3StateStream, GetStateReportsAStreamThatRefusesTheBytes) {
  auto plugin = MakeVorlak();
  struct Case {
    const char* what;
    bool refuse;
    int32 limit;
  };
  const Case cases[] = {
      {"refused", true, -1},
      {"chunk cut short", false, 100},
      {"no room for the word", false, 687},
      {"word cut short", false, 689},
  };
  for (const Case& c : cases) {
    MemoryStream s;
    s.refuseWrites = c.refuse;
    s.writeLimit = c.limit;
    EXPECT_EQ(iplug::WriteStateToStream(*plugin, false, &s), kResultFalse) << c.what;
  }
  EXPECT_EQ(iplug::WriteStateToStream(*plugin, false, nullptr), kInvalidArgument);
  EXPECT_EQ(static_cast<Vst::IComponent*>(plugin.get())->getState(nullptr), kInvalidArgument);
}

TEST(Vst3StateStream, SetStateReadsBlocksSeeksToTheWordAndSyncsTheController) {
  auto source = MakeVorlak();
  const std::string state = StreamStateOf(*source, false);
  ASSERT_EQ(state.size(), 691u);

  auto plugin = MakeVorlak();
  MemoryStream s(state);
  SyncLog sync;
  EXPECT_TRUE(iplug::RestoreStateFromStream(*plugin, &s, sync.Setter()));

  ASSERT_EQ(s.reads.size(), 8u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.reads[static_cast<size_t>(i)].delivered, 128) << i;
  EXPECT_EQ(s.reads[5].delivered, 51);
  EXPECT_EQ(s.reads[6].delivered, 0);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.reads[static_cast<size_t>(i)].requested, 128) << i;
  EXPECT_EQ(s.reads[7].requested, 4);
  EXPECT_EQ(s.seeks, (std::vector<int64>{687}));

  // The 20 parameter objects in index order, then the bypass object.
  ASSERT_EQ(sync.calls.size(), 21u);
  for (uint32 i = 0; i < 20; ++i) {
    EXPECT_EQ(sync.calls[i].first, i);
    EXPECT_EQ(sync.calls[i].second, plugin->GetParam(static_cast<int>(i))->NormalisedValue()) << i;
  }
  EXPECT_EQ(sync.calls[20], std::make_pair(kBypassId, 0.0));
  EXPECT_DOUBLE_EQ(sync.calls[ParamIndex::Input].second, 0.6);  // -24 dB in -60..0
}

TEST(Vst3StateStream, SetStateRunsTheHooksThenStateRestored) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  const std::string state = StreamStateOf(source, true);

  RecordingPlugin rec;
  MemoryStream s(state);
  SyncLog sync;
  EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultOk);
  std::vector<RecordingPlugin::Call> expected = RecallSequence(4);
  expected.push_back({"stateRestored"});
  EXPECT_EQ(rec.calls, expected);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-30, 2, 6.5, 0}));
  EXPECT_DOUBLE_EQ(sync.ValueFor(0), 0.5);
  EXPECT_EQ(sync.ValueFor(kBypassId), 1.0);
}

TEST(Vst3StateStream, AMissingWordFailsTheRestoreAndChangesNothing) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  std::string chunkOnly = StreamStateOf(source, false);
  chunkOnly.resize(chunkOnly.size() - 4);

  // The stream reports the read past its end as failed: nothing applied, nothing synced.
  {
    RecordingPlugin rec;
    MemoryStream s(chunkOnly);
    s.failPastEnd = true;
    SyncLog sync;
    EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultFalse);
    EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
    EXPECT_TRUE(sync.calls.empty());
    EXPECT_TRUE(rec.calls.empty());
  }
  // The stream reports success without delivering: the word stays 0 and the restore completes.
  {
    RecordingPlugin rec;
    MemoryStream s(chunkOnly);
    SyncLog sync;
    EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultOk);
    EXPECT_EQ(sync.ValueFor(kBypassId), 0.0);
    EXPECT_EQ(rec.CountCalls("stateRestored"), 1);
  }
}

// A stream may deliver fewer bytes than asked on any read: the word after the chunk is read on
// until it is whole, or a read delivers nothing.
TEST(Vst3StateStream, AStateDeliveredInSmallPiecesIsRestored) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  const std::string state = StreamStateOf(source, true);
  for (int32 perRead : {1, 2, 3, 5, 127}) {
    for (bool failPastEnd : {false, true}) {
      SCOPED_TRACE(std::to_string(perRead) + " bytes a read" + (failPastEnd ? ", failing at the end" : ""));
      RecordingPlugin rec;
      MemoryStream s(state);
      s.maxPerRead = perRead;
      s.failPastEnd = failPastEnd;
      SyncLog sync;
      EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultOk);
      EXPECT_EQ(rec.Values(), (std::vector<double>{-30, 2, 6.5, 0}));
      EXPECT_EQ(sync.ValueFor(kBypassId), 1.0);
    }
  }
}

// A word that really is cut short (1 to 3 of its bytes, then the stream ends) stays a damaged
// state, however the stream delivers it and however it reports its end.
TEST(Vst3StateStream, AWordCutShortIsRefused) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  const std::string state = StreamStateOf(source, true);
  for (size_t missing : {1u, 2u, 3u}) {
    for (int32 perRead : {0, 1, 2}) {
      for (bool failPastEnd : {false, true}) {
        SCOPED_TRACE(std::to_string(missing) + " bytes missing, " + std::to_string(perRead) + " bytes a read" +
                     (failPastEnd ? ", failing at the end" : ""));
        RecordingPlugin rec;
        MemoryStream s(state.substr(0, state.size() - missing));
        s.maxPerRead = perRead;
        s.failPastEnd = failPastEnd;
        SyncLog sync;
        EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultFalse);
        EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
        EXPECT_TRUE(sync.calls.empty());
      }
    }
  }
}

TEST(Vst3StateStream, AReadErrorMidwayDropsItsBytesExceptForWaveLab) {
  // A raw block of four values and its word, delivered 16 bytes at a time; the second read fails
  // with its bytes delivered.
  const std::string state = Bytes(RawBlockOf({-30, 2, 6.5, 0})) + LittleEndian32(0);
  struct Case {
    const char* host;
    bool restored;
    std::vector<double> values;
  };
  // The copy ends after the first 16 bytes: half a block, which is no state and changes nothing.
  const Case cases[] = {
      {"vorlak-host", false, {-24, 0, 3, 1}},
      {"WaveLab Elements 11", false, {-24, 0, 3, 1}},
      {"WaveLab Pro 11", true, {-30, 2, 6.5, 0}},  // host kind 31 keeps them and reads on
  };
  for (const Case& c : cases) {
    for (bool delivers : {true, false}) {
      RecordingPlugin rec;
      rec.IdentifyHost(c.host, 0);
      MemoryStream s(state);
      s.maxPerRead = 16;
      s.failReadNumber = 1;
      s.failedReadDelivers = delivers;
      SyncLog sync;
      const bool keeps = c.restored && delivers;
      EXPECT_EQ(iplug::RestoreStateFromStream(rec, &s, sync.Setter()), keeps) << c.host << " " << delivers;
      EXPECT_EQ(rec.Values(), keeps ? c.values : (std::vector<double>{-24, 0, 3, 1})) << c.host << " " << delivers;
      EXPECT_EQ(sync.calls.empty(), !keeps);
    }
  }
  // WaveLab's streams may report errors on every read: delivered bytes still count.
  RecordingPlugin wavelab;
  wavelab.IdentifyHost("WaveLab", 0);
  ASSERT_EQ(wavelab.GetHostKind(), iplug::HostKind::WaveLab);
  MemoryStream s(state);
  s.failFromReadNumber = 0;
  s.failedReadDelivers = true;
  s.maxPerRead = 5;
  // The word read fails too, so the restore reports failure and applies nothing.
  EXPECT_FALSE(iplug::RestoreStateFromStream(wavelab, &s, {}));
  EXPECT_EQ(wavelab.Values(), (std::vector<double>{-24, 0, 3, 1}));
}

TEST(Vst3StateStream, AStateAfterAHostHeaderIsFoundWhereItBegan) {
  RecordingPlugin source;
  source.SetValues({-12, 4, 1.5, 0});
  const std::string header = "ARDOUR-PRESET-HEADER:0123456789abcdef";
  const std::string state = StreamStateOf(source, true);
  const std::string trailer = "CONTROLLER-STATE-AND-MORE";
  for (int32 perRead : {0, 7}) {
    RecordingPlugin rec;
    MemoryStream s(header + state + trailer, static_cast<int64>(header.size()));
    s.maxPerRead = perRead;
    SyncLog sync;
    EXPECT_TRUE(iplug::RestoreStateFromStream(rec, &s, sync.Setter())) << perRead;
    EXPECT_EQ(rec.Values(), (std::vector<double>{-12, 4, 1.5, 0}));
    EXPECT_EQ(s.seeks, (std::vector<int64>{static_cast<int64>(header.size() + state.size() - 4)}));
    EXPECT_EQ(sync.ValueFor(kBypassId), 1.0);  // the word, not bytes of the host's data
  }
  // A stream that cannot tell its position is taken to hold the state from its start.
  RecordingPlugin rec;
  MemoryStream s(state);
  s.tellFails = true;
  SyncLog sync;
  EXPECT_TRUE(iplug::RestoreStateFromStream(rec, &s, sync.Setter()));
  EXPECT_EQ(sync.ValueFor(kBypassId), 1.0);
}

TEST(Vst3StateStream, FailedReadsAreNeverReportedAsRestored) {
  // A too-short state inside a host's stream: the position before it holds bytes that would read
  // as a word, but a state that failed is not followed by one.
  const std::string header("HEADER\x01\x00\x00\x00", 10);
  RecordingPlugin rec;
  MemoryStream s(header + "abc", static_cast<int64>(header.size()));
  SyncLog sync;
  EXPECT_EQ(iplug::SetStateFromStream(rec, &s, sync.Setter()), kResultFalse);
  EXPECT_TRUE(s.seeks.empty());
  EXPECT_TRUE(sync.calls.empty());
  EXPECT_TRUE(rec.calls.empty());  // no hook runs for a state that was not applied

  // An empty stream: an empty buffer, a raw block that is too short.
  RecordingPlugin empty;
  MemoryStream none;
  EXPECT_EQ(iplug::SetStateFromStream(empty, &none, sync.Setter()), kResultFalse);
  EXPECT_EQ(empty.Values(), (std::vector<double>{-24, 0, 3, 1}));
  EXPECT_TRUE(empty.calls.empty());

  EXPECT_EQ(iplug::SetStateFromStream(empty, nullptr, sync.Setter()), kInvalidArgument);
  EXPECT_TRUE(sync.calls.empty());
}

TEST(Vst3StateStream, StreamsThatMisreportCountsCannotOverrunTheBlock) {
  RecordingPlugin source;
  source.SetValues({-12, 4, 1.5, 0});
  const std::string state = StreamStateOf(source, false);

  // Counts larger than the block: only the block's bytes can be kept (the sanitizer build checks
  // that nothing is read past it); whatever the state becomes, every value stays in its range.
  RecordingPlugin rec;
  MemoryStream s(state);
  s.overstateCount = 1000;
  iplug::RestoreStateFromStream(rec, &s, {});
  for (int i = 0; i < rec.NParams(); ++i) {
    const iplug::IParam& p = *rec.GetParam(i);
    EXPECT_TRUE(p.Value() >= p.min && p.Value() <= p.max) << i;
  }

  // A negative count ends the copy at once.
  RecordingPlugin negative;
  MemoryStream n(state);
  n.countNegative = true;
  EXPECT_FALSE(iplug::RestoreStateFromStream(negative, &n, {}));
  EXPECT_EQ(negative.Values(), (std::vector<double>{-24, 0, 3, 1}));
}

// The word is written as 0 or 1, but any whole word restores the state: the values stand, and the
// host-side bypass holds the word in 0..1.
TEST(Vst3StateStream, ABypassWordOtherThanZeroOrOneRestoresTheState) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  StateBuffer chunk;
  source.WriteState(chunk);
  struct Case {
    int32 word;
    double normalised;
  };
  const Case cases[] = {{0, 0.0},         {1, 1.0},    {2, 1.0},     {7, 1.0},          {-3, 0.0},
                        {INT32_MIN, 0.0}, {0x23, 1.0}, {0x100, 1.0}, {0x01000001, 1.0}, {INT32_MAX, 1.0}};
  for (const Case& c : cases) {
    for (bool component : {false, true}) {
      RecordingPlugin rec;
      MemoryStream s(Bytes(chunk) + LittleEndian32(static_cast<uint32_t>(c.word)));
      SyncLog sync;
      const tresult result = component ? iplug::SetComponentStateFromStream(rec, &s, sync.Setter())
                                       : iplug::SetStateFromStream(rec, &s, sync.Setter());
      EXPECT_EQ(result, kResultOk) << c.word;
      EXPECT_EQ(rec.Values(), (std::vector<double>{-30, 2, 6.5, 0})) << c.word;
      EXPECT_EQ(sync.ValueFor(kBypassId), c.normalised) << c.word;
    }
  }
}

TEST(Vst3StateStream, ComponentStateOnTheControllerSideIsNotAppliedTwiceButAppliedWhenItDiffers) {
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  const std::string state = StreamStateOf(source, true);

  RecordingPlugin rec;
  MemoryStream first(state);
  ASSERT_TRUE(iplug::RestoreStateFromStream(rec, &first, {}));
  const size_t hooksAfterRestore = rec.calls.size();

  // The host hands the controller the same bytes: checked and synced, not applied again.
  MemoryStream again(state);
  SyncLog sync;
  EXPECT_EQ(iplug::SetComponentStateFromStream(rec, &again, sync.Setter()), kResultOk);
  EXPECT_EQ(rec.calls.size(), hooksAfterRestore);
  ASSERT_EQ(sync.calls.size(), 5u);
  EXPECT_DOUBLE_EQ(sync.ValueFor(0), 0.5);
  EXPECT_EQ(sync.ValueFor(kBypassId), 1.0);

  // After a host header, and a raw parameter block with its word: the same values, nothing applied.
  MemoryStream nested("HDR" + state, 3);
  EXPECT_EQ(iplug::SetComponentStateFromStream(rec, &nested, {}), kResultOk);
  MemoryStream raw(Bytes(RawBlockOf({-30, 2, 6.5, 0})) + LittleEndian32(0));
  EXPECT_EQ(iplug::SetComponentStateFromStream(rec, &raw, {}), kResultOk);
  EXPECT_EQ(rec.calls.size(), hooksAfterRestore);

  // A host that hands the controller another state alone: it is applied whole, so that every
  // parameter reports what the controller was given.
  RecordingPlugin other;
  const std::string otherState = StreamStateOf(other, false);
  MemoryStream foreign(otherState);
  SyncLog sync2;
  rec.calls.clear();
  EXPECT_EQ(iplug::SetComponentStateFromStream(rec, &foreign, sync2.Setter()), kResultOk);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
  EXPECT_DOUBLE_EQ(sync2.ValueFor(0), 0.6);
  std::vector<RecordingPlugin::Call> expected = RecallSequence(4);
  expected.push_back({"stateRestored"});
  EXPECT_EQ(rec.calls, expected);

  // No state, or no word after it: nothing synced.
  for (const std::string& bad : {std::string(), std::string("abc"), state.substr(0, state.size() - 4)}) {
    MemoryStream s(bad);
    s.failPastEnd = true;
    SyncLog none;
    EXPECT_EQ(iplug::SetComponentStateFromStream(rec, &s, none.Setter()), kResultFalse) << bad.size();
    EXPECT_TRUE(none.calls.empty());
  }
  EXPECT_EQ(iplug::SetComponentStateFromStream(rec, nullptr, {}), kInvalidArgument);
  EXPECT_EQ(rec.calls.size(), hooksAfterRestore);
}

// A state is a few hundred bytes. From a host stream at most 1 MiB is copied from where the state
// begins: a state followed by more of the host's data loads without the rest being read, and a state
// that does not fit in 1 MiB is refused with nothing changed.
TEST(Vst3StateStream, AtMostOneMebibyteIsCopiedFromTheStream) {
  constexpr size_t kMiB = 1 << 20;
  RecordingPlugin source;
  source.SetValues({-30, 2, 6.5, 0});
  const std::string state = StreamStateOf(source, true);
  const std::string header = "HOST HEADER";
  for (size_t trailer : {size_t{0}, kMiB, 3 * kMiB}) {
    RecordingPlugin rec;
    MemoryStream s(header + state + std::string(trailer, 'h'), static_cast<int64>(header.size()));
    EXPECT_EQ(iplug::SetStateFromStream(rec, &s, {}), kResultOk) << trailer;
    EXPECT_EQ(rec.Values(), (std::vector<double>{-30, 2, 6.5, 0}));
    size_t delivered = 0;
    for (const MemoryStream::ReadCall& r : s.reads) delivered += static_cast<size_t>(std::max(r.delivered, 0));
    EXPECT_LE(delivered, kMiB + 4) << "bytes read for a state followed by " << trailer << " bytes";
  }

  // A state whose text makes it larger than 1 MiB: refused, whole, however it is delivered.
  for (size_t size : {kMiB - 4, kMiB + 1, 2 * kMiB}) {
    std::string text = R"({"params":[{"name":"attack","value":6.5}],"pad":")";
    text += std::string(size - 4 - text.size() - 2, 'p') + "\"}";
    const std::string big = LittleEndian32(static_cast<uint32_t>(text.size())) + text;
    ASSERT_EQ(big.size(), size);
    RecordingPlugin rec;
    MemoryStream s(big + LittleEndian32(0));
    const bool fits = size + 4 <= kMiB;
    EXPECT_EQ(iplug::SetStateFromStream(rec, &s, {}), fits ? kResultOk : kResultFalse) << size;
    EXPECT_EQ(rec.GetParam(2)->Value(), fits ? 6.5 : 3.0) << size;
  }
}

TEST(Vst3StateStream, ControllerStateIsEmpty) {
  MemoryStream out("HDR", 3);
  EXPECT_EQ(iplug::WriteControllerStateToStream(&out), kResultOk);
  EXPECT_EQ(out.Content(), "HDR");
  EXPECT_EQ(out.writes, 0);
  MemoryStream in("anything at all");
  EXPECT_EQ(iplug::ReadControllerStateFromStream(&in), kResultOk);
  EXPECT_TRUE(in.reads.empty());
  MemoryStream empty;
  EXPECT_EQ(iplug::ReadControllerStateFromStream(&empty), kResultOk);
  EXPECT_EQ(iplug::WriteControllerStateToStream(nullptr), kInvalidArgument);
  EXPECT_EQ(iplug::ReadControllerStateFromStream(nullptr), kInvalidArgument);
}

// What a host like Ardour does with a single-component effect: one stream holds its own header,
// the component state and the controller state; on load the component gets its part, the stream
// is rewound for the controller's component-state sync, then the controller gets its part.
TEST(Vst3StateStream, SaveAndReloadThroughTheComponentAndControllerInterfaces) {
  auto saved = MakeVorlak();
  auto* savedComponent = static_cast<Vst::IComponent*>(saved.get());
  auto* savedController = static_cast<Vst::IEditController*>(saved.get());
  ASSERT_EQ(savedController->setParamNormalized(ParamIndex::Attack, 0.25), kResultOk);
  ASSERT_EQ(savedController->setParamNormalized(ParamIndex::Ratio, 0.5), kResultOk);
  ASSERT_EQ(savedController->setParamNormalized(ParamIndex::DryWet, 0.3), kResultOk);

  const std::string header = "<host-header/>";
  MemoryStream project(header, static_cast<int64>(header.size()));
  ASSERT_EQ(savedComponent->getState(&project), kResultOk);
  const int64 componentEnd = project.Position();
  ASSERT_EQ(savedController->getControllerState(&project), kResultOk);
  EXPECT_EQ(project.Position(), componentEnd);

  auto loaded = MakeVorlak();
  auto* component = static_cast<Vst::IComponent*>(loaded.get());
  auto* controller = static_cast<Vst::IEditController*>(loaded.get());
  MemoryStream componentPart(project.Content(), static_cast<int64>(header.size()));
  EXPECT_EQ(component->setState(&componentPart), kResultOk);
  componentPart.seek(static_cast<int64>(header.size()), kIBSeekSet, nullptr);
  EXPECT_EQ(controller->setComponentState(&componentPart), kResultOk);
  MemoryStream controllerPart(project.Content(), componentEnd);
  EXPECT_EQ(controller->setControllerState(&controllerPart), kResultOk);

  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(loaded->GetParam(i)->Value(), saved->GetParam(i)->Value()) << i;
    EXPECT_EQ(controller->getParamNormalized(static_cast<uint32>(i)),
              savedController->getParamNormalized(static_cast<uint32>(i)))
        << i;
  }
  EXPECT_EQ(loaded->GetParam(ParamIndex::Attack)->Value(), 2.5);

  // Saved again, the state is the same bytes.
  MemoryStream resaved;
  ASSERT_EQ(component->getState(&resaved), kResultOk);
  EXPECT_EQ(resaved.Content(),
            project.Content().substr(header.size(), static_cast<size_t>(componentEnd) - header.size()));
}

TEST(Vst3StateStream, ARestoredBypassWordSetsTheHostSideBypassAndTheProcessing) {
  auto source = MakeVorlak();
  const std::string state = StreamStateOf(*source, true);
  auto plugin = MakeVorlak();
  MemoryStream s(state);
  EXPECT_EQ(static_cast<Vst::IComponent*>(plugin.get())->setState(&s), kResultOk);
  EXPECT_EQ(static_cast<Vst::IEditController*>(plugin.get())->getParamNormalized(kBypassId), 1.0);
  // Processing follows at once: the restored state sounds, and is saved again, as it was saved.
  EXPECT_TRUE(plugin->ProcessingBypassed());
}

}  // namespace
