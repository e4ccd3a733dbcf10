// States as hosts keep and hand them back: round trips that give the same bytes, states inside a
// host's own larger stream, and every way a stream can be damaged (cut anywhere, failing part-way,
// reads that fail while filling partly, tell failing, counts that overstate). A restore is all or
// nothing: either every value the state holds is in force and the call says kResultOk, or the call
// says kResultFalse and every value (as getParamNormalized reports it) is as it was.

#include <gtest/gtest.h>

#include <functional>

#include "StrictHost.h"
#include "support/DamagedCopies.h"
#include "support/MemoryStream.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using test::MemoryStream;

// Values far from the defaults, so that a restore that applies anything is seen.
const std::vector<std::pair<ParamID, double>> kSaved = {
    {Id::Input, 0.3},          {Id::Output, 0.85},
    {Id::Ratio, 0.75},         {Id::Attack, 0.9},
    {Id::Release, 0.1},        {Id::Hiss, 0.0},
    {Id::TargetGR, 0.2},       {Id::InputTrim, 0.7},
    {Id::AutoGainTarget, 1.0}, {Id::Oversampling, 2.0 / 3.0},
    {Id::DryWet, 0.42},        {Id::PluginBypass, 1.0},
};
// What the instance that is restored into holds before: other values again.
const std::vector<std::pair<ParamID, double>> kBefore = {
    {Id::Input, 0.9}, {Id::Ratio, 0.25}, {Id::Release, 0.6}, {Id::DryWet, 0.8}, {Id::Analog, 0.0}, {Id::Bypass, 0.0},
};

// Where two byte strings first differ, with a little of each around it; empty when they are equal.
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  const size_t from = at > 24 ? at - 24 : 0;
  auto printable = [](std::string t) {
    for (char& ch : t)
      if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ch = '.';
    return t;
  };
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(at) + ": got \"" + printable(got.substr(from, 48)) +
         "\", expected \"" + printable(expected.substr(from, 48)) + "\"";
}

class State : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }

  static void Apply(Plug& p, const std::vector<std::pair<ParamID, double>>& values) {
    for (const auto& [id, v] : values) ASSERT_EQ(p.Controller().setParamNormalized(id, v), kResultOk);
  }

  // The state of an instance holding `values`, with the framework bypass on in its processing when
  // `bypass` (the host sent it in a block), as getState writes it after what the host wrote first.
  std::string Save(const std::vector<std::pair<ParamID, double>>& values, bool bypass,
                   std::vector<double>* reported = nullptr, const std::string& header = "") {
    Plug p(module);
    EXPECT_TRUE(p.Ok());
    Apply(p, values);
    EXPECT_TRUE(p.Start(48000, 64));
    AudioIO<float> io(2, 64);
    FixedChanges changes(p.Codes());
    changes.Add(Id::Bypass, 0, bypass ? 1.0 : 0.0);
    ProcessData data = io.Data(64, &changes);
    EXPECT_EQ(p.Processor().process(&data), kResultOk);
    p.Stop();
    MemoryStream s(header, static_cast<int64>(header.size()));
    EXPECT_EQ(p.Component().getState(&s), kResultOk);
    if (reported) *reported = p.Values();
    return s.Content();
  }
  std::string SavedState(std::vector<double>* reported = nullptr) { return Save(kSaved, true, reported); }

  // A fresh instance holding kBefore.
  std::unique_ptr<Plug> Victim() {
    auto p = std::make_unique<Plug>(module);
    EXPECT_TRUE(p->Ok());
    Apply(*p, kBefore);
    return p;
  }

  LoadedModule module{GetParam()};
};

TEST_P(State, RoundTripGivesTheSameBytes) {
  struct Case {
    const char* what;
    std::vector<std::pair<ParamID, double>> values;
    bool bypass;
  };
  const Case cases[] = {
      {"defaults", {}, false},
      {"many values", kSaved, false},
      {"the automatic modes and makeup gain on",
       {{Id::AutoGain, 1.0}, {Id::AutoGR, 1.0}, {Id::AutoAttRel, 1.0}, {Id::MakeupGain, 1.0}, {Id::Input, 0.2}},
       false},
      // The framework bypass travels as the word after the chunk: a restored word is written back.
      {"the framework bypass on", kSaved, true},
  };
  for (const Case& c : cases) {
    std::vector<double> savedValues;
    const std::string a = Save(c.values, c.bypass, &savedValues);
    ASSERT_GT(a.size(), 8u);
    for (bool processing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (processing ? ", into a processing instance" : ", into a fresh instance"));
      auto p = Victim();
      if (processing) {
        ASSERT_TRUE(p->Start(44100, 128));
      }
      MemoryStream in(a);
      ASSERT_EQ(p->Component().setState(&in), kResultOk);
      EXPECT_EQ(p->Values(), savedValues);
      MemoryStream out;
      ASSERT_EQ(p->Component().getState(&out), kResultOk);
      EXPECT_EQ(Difference(out.Content(), a), "") << "getState after setState gives other bytes";
      // And once more from those bytes.
      MemoryStream again(out.Content());
      ASSERT_EQ(p->Component().setState(&again), kResultOk);
      MemoryStream third;
      ASSERT_EQ(p->Component().getState(&third), kResultOk);
      EXPECT_EQ(Difference(third.Content(), out.Content()), "");
    }
  }
}

// A restore stores every value and then runs every parameter's rules in index order, as a preset
// recall does: values that a dependent rule did not make (trims set before their link was switched
// on, an output set by hand under makeup gain) follow the rule after the restore. From then on the
// state is stable: the next round trip gives the same bytes.
TEST_P(State, ARestoreRunsTheDependentRulesAndIsStableAfterwards) {
  struct Case {
    const char* what;
    std::vector<std::pair<ParamID, double>> values;
    ParamID follower;
    double expected;  // normalised value of `follower` after the restore
  };
  // Output trim spans -30..15 dB: input trim +1.5 dB (0.7) links it to -1.5 dB.
  // Makeup gain in mode "4": output = -29 n(input) + 1.45 + 3 dB = -12.95 dB at the default input.
  const Case cases[] = {
      {"link I/O switched on after the trims were set",
       {{Id::InputTrim, 0.7}, {Id::LinkIO, 1.0}},
       Id::OutputTrim,
       (-1.5 + 30.0) / 45.0},
      {"makeup gain switched on, output then set by hand",
       {{Id::MakeupGain, 1.0}, {Id::Output, 0.95}},
       Id::Output,
       (-12.95 + 60.0) / 60.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string saved = Save(c.values, false, nullptr);
    auto p = Victim();
    MemoryStream in(saved);
    ASSERT_EQ(p->Component().setState(&in), kResultOk);
    EXPECT_NEAR(p->Controller().getParamNormalized(c.follower), c.expected, 1e-9);
    MemoryStream out;
    ASSERT_EQ(p->Component().getState(&out), kResultOk);
    MemoryStream again(out.Content());
    ASSERT_EQ(p->Component().setState(&again), kResultOk);
    MemoryStream third;
    ASSERT_EQ(p->Component().getState(&third), kResultOk);
    EXPECT_EQ(Difference(third.Content(), out.Content()), "");
  }
}

// Ardour writes its own header first and more after; older versions hand over the whole blob
// positioned at the state. The plug-in writes and reads from where the stream stands.
TEST_P(State, InsideAHostStreamWithHeaderAndTrailer) {
  std::vector<double> savedValues;
  const std::string state = SavedState(&savedValues);
  struct Case {
    const char* what;
    std::string header, trailer;
  } cases[] = {
      {"header only", "VST3 host header\x01\x02", ""},
      {"header and trailer", "HDR!", std::string("controller chunk follows\0\xFF\xFF\xFF\xFF", 29)},
      {"trailer only", "", "trailing host data"},
      {"long header", std::string(5000, 'h'), "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Save: the state goes after what the host wrote, which is left alone.
    ASSERT_EQ(Difference(Save(kSaved, true, nullptr, c.header), c.header + state), "");
    // Load: the blob with its trailer, positioned at the state.
    auto p = Victim();
    MemoryStream blob(c.header + state + c.trailer, static_cast<int64>(c.header.size()));
    ASSERT_EQ(p->Component().setState(&blob), kResultOk);
    EXPECT_EQ(p->Values(), savedValues);
    MemoryStream sub(c.header + state + c.trailer, static_cast<int64>(c.header.size()));
    auto q = Victim();
    ASSERT_EQ(q->Controller().setComponentState(&sub), kResultOk);
    EXPECT_EQ(q->Values(), savedValues);
  }
}

// The restore routes a host has: the component's setState, and the controller's
// setComponentState given the component state alone.
using Restore = std::function<tresult(Plug&, IBStream*)>;
struct Route {
  const char* what;
  Restore restore;
};
const Route kRoutes[] = {
    {"setState", [](Plug& p, IBStream* s) { return p.Component().setState(s); }},
    {"setComponentState", [](Plug& p, IBStream* s) { return p.Controller().setComponentState(s); }},
};

// The word after the chunk is written as 0 or 1; a state whose word holds anything else (another
// writer's) still restores its values on both routes, and the framework bypass holds the word in 0..1.
TEST_P(State, AnyWholeBypassWordRestoresTheValues) {
  std::vector<double> savedValues;
  const std::string state = Save(kSaved, false, &savedValues);
  const size_t wordAt = state.size() - 4;
  for (const std::int32_t word : {2, -1, 0x7FFFFFFF}) {
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(std::string(route.what) + ", word " + std::to_string(word));
      auto p = Victim();
      MemoryStream s(test::WithLittleEndian32(state, wordAt, word));
      EXPECT_EQ(route.restore(*p, &s), kResultOk);
      std::vector<double> expected = savedValues;
      expected.back() = word > 0 ? 1.0 : 0.0;  // the framework bypass, reported last
      EXPECT_EQ(p->Values(), expected);
    }
  }
}

// Every cut changes nothing, but one: the whole chunk without the word after it is a state written
// without its word, read as bypass off (states from elsewhere, a preset's chunk, come that way).
TEST_P(State, EveryCutOfARealStateChangesNothing) {
  std::vector<double> savedValues;
  const std::string state = SavedState(&savedValues);
  const size_t chunkOnly = state.size() - 4;
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.what);
    std::string accepted, changed;
    for (size_t cut = 0; cut < state.size(); ++cut) {
      auto p = Victim();
      const std::vector<double> before = p->Values();
      MemoryStream s(state.substr(0, cut));
      const tresult result = route.restore(*p, &s);
      if (cut == chunkOnly) {
        EXPECT_EQ(result, kResultOk) << "the chunk without its word";
        std::vector<double> withoutWord = savedValues;
        withoutWord.back() = 0.0;  // the framework bypass, reported last
        EXPECT_EQ(p->Values(), withoutWord);
        EXPECT_EQ(p->Controller().getParamNormalized(Id::Bypass), 0.0);
        continue;
      }
      if (result != kResultFalse) accepted += " " + std::to_string(cut);
      if (p->Values() != before) changed += " " + std::to_string(cut);
    }
    EXPECT_EQ(accepted, "") << "cuts of the " << state.size() << "-byte state not refused";
    EXPECT_EQ(changed, "") << "cuts of the " << state.size() << "-byte state that changed values";
  }
}

// Every damaged copy of a saved state (each byte replaced by '#', each cut, the length field made
// negative, zero, too small or too large) is refused with nothing changed, or restores the saved
// values. Damage inside a string of the text (a name, a key) leaves text the reader still takes;
// the values it no longer names keep theirs. The chunk without the word after it restores with the
// framework bypass off, as a state written without its word.
TEST_P(State, EveryDamagedCopyIsRefusedOrRestoresTheSavedValues) {
  for (bool bypass : {false, true}) {
    std::vector<double> savedValues;
    const std::string state = Save(kSaved, bypass, &savedValues);
    const std::vector<test::DamagedCopy> copies = test::DamagedCopies(state, 0);
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(std::string(route.what) + (bypass ? ", bypass on" : ", bypass off"));
      std::string wrong;
      int restored = 0;
      for (const test::DamagedCopy& copy : copies) {
        auto p = Victim();
        const std::vector<double> before = p->Values();
        MemoryStream s(copy.bytes);
        const tresult result = route.restore(*p, &s);
        const std::vector<double> after = p->Values();
        if (result != kResultOk) {
          if (after != before) wrong += "\n  " + copy.what + ": refused, but values changed";
          continue;
        }
        ++restored;
        std::vector<double> expected = savedValues;
        if (copy.endsAfterTheChunk) expected.back() = 0.0;  // the framework bypass, reported last
        // Damage to the word alone leaves a whole word: the values stand, and the framework bypass
        // holds the word in 0..1.
        const size_t wordAt = state.size() - 4;
        if (copy.replacedAt >= static_cast<long>(wordAt))
          expected.back() = test::ReadLittleEndian32(copy.bytes, wordAt) > 0 ? 1.0 : 0.0;
        const bool mayKeep = copy.replacedAt >= 0 && test::InsideJsonString(state, 0, static_cast<size_t>(copy.replacedAt));
        const std::string notRestored = test::ValuesNotRestored(after, expected, before, mayKeep);
        if (!notRestored.empty()) wrong += "\n  " + copy.what + ": restored " + notRestored;
      }
      EXPECT_EQ(wrong, "") << "of " << copies.size() << " damaged copies of the " << state.size() << "-byte state";
      EXPECT_GT(restored, 0) << "damage to names only still restores";
    }
  }
}

// Streams that misbehave: each case arranges a stream over a whole, good state. Some must fail the
// restore, some must restore it (everything is there, only delivered in an unusual way); the others
// may succeed, but only whole.
enum class Outcome { Refused, Restored, Either };
struct StreamCase {
  const char* what;
  std::function<void(MemoryStream&, size_t stateSize)> arrange;
  Outcome outcome;
  size_t cutBy = 0;  // bytes missing at the state's end
};

const StreamCase kStreamCases[] = {
    {"the first read fails", [](MemoryStream& s, size_t) { s.failFromReadNumber = 0; }, Outcome::Refused},
    {"fails from the second read on", [](MemoryStream& s, size_t) { s.failFromReadNumber = 1; }, Outcome::Refused},
    {"fails from the fourth read on", [](MemoryStream& s, size_t) { s.failFromReadNumber = 3; }, Outcome::Refused},
    {"the fifth read fails and delivers nothing", [](MemoryStream& s, size_t) { s.failReadNumber = 4; }, Outcome::Refused},
    {"reads of 100 bytes, the third fails while filling",
     [](MemoryStream& s, size_t) {
       s.maxPerRead = 100;
       s.failReadNumber = 2;
       s.failedReadDelivers = true;
     },
     Outcome::Refused},
    {"reads of 7 bytes, every read from the tenth fails while filling",
     [](MemoryStream& s, size_t) {
       s.maxPerRead = 7;
       s.failFromReadNumber = 9;
       s.failedReadDelivers = true;
     },
     Outcome::Refused},
    {"every read fails while filling",
     [](MemoryStream& s, size_t) {
       s.failFromReadNumber = 0;
       s.failedReadDelivers = true;
     },
     Outcome::Refused},
    {"a read at the end reports failure", [](MemoryStream& s, size_t) { s.failPastEnd = true; }, Outcome::Either},
    // A stream may deliver fewer bytes than asked on any read, the word after the chunk included.
    {"short reads of 1 byte", [](MemoryStream& s, size_t) { s.maxPerRead = 1; }, Outcome::Restored},
    {"short reads of 2 bytes", [](MemoryStream& s, size_t) { s.maxPerRead = 2; }, Outcome::Restored},
    {"short reads of 3 bytes", [](MemoryStream& s, size_t) { s.maxPerRead = 3; }, Outcome::Restored},
    {"short reads of 33 bytes", [](MemoryStream& s, size_t) { s.maxPerRead = 33; }, Outcome::Restored},
    {"short reads of 3 bytes, a read at the end reporting failure",
     [](MemoryStream& s, size_t) {
       s.maxPerRead = 3;
       s.failPastEnd = true;
     },
     Outcome::Restored},
    {"tell fails", [](MemoryStream& s, size_t) { s.tellFails = true; }, Outcome::Either},
    // A count above what a read delivered: where every byte was delivered after all the restore may
    // succeed; where the count hides bytes that are missing it must not.
    {"counts overstated by 1", [](MemoryStream& s, size_t) { s.overstateCount = 1; }, Outcome::Either},
    {"counts overstated by 1000", [](MemoryStream& s, size_t) { s.overstateCount = 1000; }, Outcome::Either},
    {"a state 10 bytes short, its last read claiming them", [](MemoryStream& s, size_t) { s.overstateCount = 10; },
     Outcome::Refused, 10},
    // The chunk is whole; the word's missing bytes are claimed by a stream that never delivered
    // them, which no reader can tell from one that did. The values restored are the saved ones.
    {"a state 3 bytes short, its last read claiming 3 more", [](MemoryStream& s, size_t) { s.overstateCount = 3; },
     Outcome::Either, 3},
    {"a state 300 bytes short, reads claiming 100 more", [](MemoryStream& s, size_t) { s.overstateCount = 100; }, Outcome::Refused,
     300},
    {"short reads with overstated counts",
     [](MemoryStream& s, size_t) {
       s.maxPerRead = 50;
       s.overstateCount = 60;
     },
     Outcome::Refused},
    {"negative counts", [](MemoryStream& s, size_t) { s.countNegative = true; }, Outcome::Refused},
};

TEST_P(State, DamagedStreamsRestoreWholeOrNothing) {
  std::vector<double> savedValues;
  const std::string state = SavedState(&savedValues);
  for (const Route& route : kRoutes) {
    for (const StreamCase& c : kStreamCases) {
      // At the stream's start, and after a host header (where a failing tell matters most).
      for (const std::string& header : {std::string(), std::string("HOST-HEADER-1234")}) {
        SCOPED_TRACE(std::string(route.what) + ": " + c.what + (header.empty() ? "" : ", after a header"));
        auto p = Victim();
        const std::vector<double> before = p->Values();
        MemoryStream s(header + state.substr(0, state.size() - c.cutBy), static_cast<int64>(header.size()));
        c.arrange(s, state.size());
        const tresult result = route.restore(*p, &s);
        const std::vector<double> after = p->Values();
        if (c.outcome == Outcome::Refused) {
          EXPECT_EQ(result, kResultFalse);
        }
        if (c.outcome == Outcome::Restored) {
          EXPECT_EQ(result, kResultOk);
        }
        if (result == kResultOk) {
          EXPECT_EQ(after, savedValues) << "reported as restored, but the values are not the saved ones";
        } else {
          EXPECT_EQ(result, kResultFalse);
          EXPECT_EQ(after, before) << "refused, but values changed";
        }
      }
    }
  }
}

// Bytes that are no state of this plug-in at all.
TEST_P(State, ForeignBytesChangeNothing) {
  const std::string state = SavedState();
  std::string flipped = state;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
  const std::string cases[] = {
      "",
      std::string(4, '\0'),
      std::string(160, '\0'),
      std::string(8 * 20 + 4, '\xFF'),  // the size of a raw block of 20 doubles and a word, all NaN
      "{\"params\":[]}",
      "{\"params\":[{\"name\":\"input\",\"value\":1e999}]}",
      "{\"params\":[{\"name\":\"input\",\"value\":\"nan\"}]}",
      flipped,
      state.substr(4),
  };
  for (const Route& route : kRoutes) {
    for (const std::string& bytes : cases) {
      SCOPED_TRACE(std::string(route.what) + ", " + std::to_string(bytes.size()) + " bytes");
      auto p = Victim();
      const std::vector<double> before = p->Values();
      MemoryStream s(bytes);
      const tresult result = route.restore(*p, &s);
      const std::vector<double> after = p->Values();
      for (double v : after) EXPECT_TRUE(v >= 0.0 && v <= 1.0) << v;
      if (result != kResultOk) {
        EXPECT_EQ(after, before);
      }
    }
  }
  // A null stream.
  auto p = Victim();
  EXPECT_EQ(p->Component().setState(nullptr), p->Codes().invalidArgument);
  EXPECT_EQ(p->Controller().setComponentState(nullptr), p->Codes().invalidArgument);
  EXPECT_EQ(p->Component().getState(nullptr), p->Codes().invalidArgument);
}

// A host that loads a project into the controller side alone (or first): setComponentState brings
// every value the controller reports to the state given, and the component writes that state back.
TEST_P(State, SetComponentStateAloneBringsTheControllerToTheState) {
  std::vector<double> savedValues;
  const std::string state = SavedState(&savedValues);
  struct Case {
    const char* what;
    bool active;
  } cases[] = {{"inactive", false}, {"processing", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Victim();
    if (c.active) {
      ASSERT_TRUE(p->Start(48000, 256));
    }
    MemoryStream s(state);
    ASSERT_EQ(p->Controller().setComponentState(&s), kResultOk);
    const std::vector<double> after = p->Values();
    const std::vector<ParamID> ids = AllParamIds();
    for (size_t i = 0; i < ids.size(); ++i)
      EXPECT_DOUBLE_EQ(after[i], savedValues[i]) << "parameter " << ids[i] << " keeps its old value";
    MemoryStream out;
    ASSERT_EQ(p->Component().getState(&out), kResultOk);
    EXPECT_EQ(Difference(out.Content(), state), "");
    // The host then reads every value and sends the changed ones to processing: nothing changes.
    if (c.active) {
      AudioIO<float> io(2, 256);
      io.Fill(Drums(48000, 0.01), 0, 256);
      FixedChanges changes(p->Codes());
      for (size_t i = 0; i < ids.size(); ++i) changes.Add(ids[i], 0, after[i]);
      ProcessData data = io.Data(256, &changes);
      ASSERT_EQ(p->Processor().process(&data), kResultOk);
      EXPECT_EQ(p->Values(), after);
    }
  }
}

// The sequence of a project load: setState(A), setComponentState(A), then the controller's own
// chunk; controller state written empty and accepted whatever it holds.
TEST_P(State, ProjectLoadSequence) {
  std::vector<double> savedValues;
  const std::string state = SavedState(&savedValues);
  auto p = Victim();
  MemoryStream a(state);
  ASSERT_EQ(p->Component().setState(&a), kResultOk);
  MemoryStream again(state);
  ASSERT_EQ(p->Controller().setComponentState(&again), kResultOk);
  MemoryStream controllerChunk;
  ASSERT_EQ(p->Controller().getControllerState(&controllerChunk), kResultOk);
  MemoryStream b(controllerChunk.Content());
  EXPECT_EQ(p->Controller().setControllerState(&b), kResultOk);
  EXPECT_EQ(p->Values(), savedValues);
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, State, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
