// The built AAX module, loaded through its seven entry points only: registration against a
// recording collection, the failure paths of registration, instances made through the registered
// create procedure, parameters by identifier, processing through the described callback, chunks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "AaxModuleSupport.h"
#include "platform/loop/LoopPump.h"

namespace {

using vorlak::aaxhost::AaxModule;
using vorlak::aaxhost::DescribeCall;
using vorlak::aaxhost::FieldKind;
using vorlak::aaxhost::NoDescriptorCollection;
using vorlak::aaxhost::RecordingCollection;
using vorlak::aaxhost::RecordingHostServices;
using vorlak::aaxtest::AaxModuleTest;
using vorlak::aaxtest::ChunkText;
using vorlak::aaxtest::kVuda;

// Entry points.

TEST(AaxModuleFile, ExportsExactlyTheSevenEntryPoints) {
  // ExportedSymbols reports failure through the out string instead of throwing, so an empty error
  // is checked first before the symbol list is trusted to be the module's whole export table.
  std::string error;
  const auto symbols = vorlak::aaxhost::ExportedSymbols(VORLAK_AAX_MODULE, error);
  ASSERT_TRUE(error.empty()) << error;
  // Comparing as sets ignores the order of the exports; the size check below then catches a name
  // exported twice, which the set would fold into one.
  const std::set<std::string> exported(symbols.begin(), symbols.end());
  // The expected names come from the SDK's own table of entry point names, so the test follows
  // that table instead of a hand-written list.
  const std::set<std::string> expected(std::begin(AAX_cACFEntryPointNames), std::end(AAX_cACFEntryPointNames));
  EXPECT_EQ(exported, expected);
  EXPECT_EQ(symbols.size(), 7u);
}

// A path that does not exist must fail in both ways: loading it and listing its symbols each leave
// a non-empty error text.
TEST(AaxModuleFile, AFileThatIsNoModuleIsRefused) {
  AaxModule missing("/nonexistent/VorlakK52_aax.so");
  EXPECT_FALSE(missing.Loaded());
  EXPECT_FALSE(missing.Error().empty());
  std::string error;
  EXPECT_TRUE(vorlak::aaxhost::ExportedSymbols("/nonexistent", error).empty());
  EXPECT_FALSE(error.empty());
}

TEST_F(AaxModuleTest, OtherEntryPoints) {
  // The out pointer starts as a non-null dummy, the fixture's own address, so the check below
  // proves the module wrote null into it and did not just leave it alone.
  AAX_IObject* factory = reinterpret_cast<AAX_IObject*>(this);
  EXPECT_EQ(module.GetClassFactory(kVuda, &factory), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(factory, nullptr);
  // With a null out pointer the call must still return unimplemented and not write through it.
  EXPECT_EQ(module.GetClassFactory(kVuda, nullptr), AAX_ERROR_UNIMPLEMENTED);
  AAX_IObject* component = reinterpret_cast<AAX_IObject*>(this);
  // Registering a component succeeds but hands back no object; the dummy start value again shows
  // that null was written.
  EXPECT_EQ(module.RegisterComponent(0, &component), AAX_SUCCESS);
  EXPECT_EQ(component, nullptr);
  std::uint64_t version = 0;
  EXPECT_EQ(module.GetSDKVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_cSDKVersion);
  // Unlike GetClassFactory, GetSDKVersion reports a null out pointer as a null object.
  EXPECT_EQ(module.GetSDKVersion(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(module.CanUnloadNow(), AAX_SUCCESS);
  // SetUp has already registered once; a null collection is still refused afterwards.
  EXPECT_EQ(module.RegisterPlugin(nullptr), AAX_ERROR_NULL_OBJECT);
}

// Registration.

struct ComponentCase {
  // The stem format expected for both the input and the output stem property of the component.
  AAX_EStemFormat stem;
  // The expected value of the component's native plug-in ID property.
  AAX_CTypeID native;
  // The expected value of the component's AudioSuite plug-in ID property.
  AAX_CTypeID audioSuite;
};

TEST_F(AaxModuleTest, DescribesOneEffectWithTwoComponents) {
  EXPECT_EQ(collection.Effects()[0].effectID, "com.Vorlak.aax.VorlakK52");
  EXPECT_EQ(collection.DescriptorCount(), 1u);
  EXPECT_EQ(effect->Names(), std::vector<std::string>{"VorlakK52"});
  EXPECT_EQ(effect->Categories(), std::vector<std::uint32_t>{AAX_ePlugInCategory_Dynamics});
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"VorlakK52"});
  EXPECT_EQ(collection.ManufacturerName(), "Vorlak");
  EXPECT_EQ(collection.PackageVersion(), 0x00010000u);
  // Exactly two create procedures are registered, one for the effect parameters and one for the
  // GUI.
  EXPECT_NE(effect->CreateProc(AAX_eProcPtrID_Create_EffectParameters), nullptr);
  EXPECT_NE(effect->CreateProc(AAX_eProcPtrID_Create_EffectGUI), nullptr);
  EXPECT_EQ(effect->CreateProcs().size(), 2u);
  // A successful registration leaves no assertion and no trace in the host services.
  EXPECT_TRUE(services.Assertions().empty());
  EXPECT_TRUE(services.Traces().empty());

  // Row 0 is the mono component and row 1 the stereo one, the same indices the fixture's Create
  // uses.
  const ComponentCase expected[] = {
      {AAX_eStemFormat_Mono, AAX_FourCC("IEF1"), AAX_FourCC("IEA1")},
      {AAX_eStemFormat_Stereo, AAX_FourCC("IEF2"), AAX_FourCC("IEA2")},
  };
  for (size_t i = 0; i < 2; ++i) {
    // SCOPED_TRACE labels every failure in this pass with the component index.
    SCOPED_TRACE("component " + std::to_string(i));
    const auto& component = *effect->Components()[i];
    std::vector<FieldKind> kinds;
    for (const auto& field : component.Fields()) kinds.push_back(field.kind);
    // The field order itself is checked, not only which kinds are present.
    EXPECT_EQ(kinds, (std::vector<FieldKind>{FieldKind::AudioIn, FieldKind::AudioOut, FieldKind::AudioBufferLength,
                                             FieldKind::MIDINode, FieldKind::EffectInstance}));
    // Field 3 is the MIDI node, which must be a transport node named "Transport".
    EXPECT_EQ(component.Fields()[3].nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(component.Fields()[3].name, "Transport");
    ASSERT_EQ(component.ProcessProcs().size(), 1u);
    ASSERT_NE(component.ProcessProcs()[0].proc, nullptr);
    const auto& c = expected[i];
    // code casts raw 32-bit values, such as stem formats and four-character codes, to the property
    // value type so they compare with what was recorded.
    auto code = [](std::uint32_t bits) { return static_cast<AAX_CPropertyValue>(bits); };
    // The whole property list is compared as one vector, so order, count and every value must
    // match: zero latency, bypass allowed, transport used, and the per-component stems and IDs.
    const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> properties = {
        {AAX_eProperty_LatencyContribution, 0},
        {AAX_eProperty_InputStemFormat, code(c.stem)},
        {AAX_eProperty_OutputStemFormat, code(c.stem)},
        {AAX_eProperty_CanBypass, 1},
        {AAX_eProperty_Id300, 1},
        {AAX_eProperty_UsesTransport, 1},
        {AAX_eProperty_ManufacturerID, code(0x56724C6B)},
        {AAX_eProperty_ProductID, code(0x56756461)},
        {AAX_eProperty_PlugInID_Native, code(c.native)},
        {AAX_eProperty_PlugInID_AudioSuite, code(c.audioSuite)},
    };
    EXPECT_EQ(component.Properties()->Properties(), properties);
  }
  // Both components run the one processing callback.
  EXPECT_EQ(effect->Components()[0]->ProcessProcs()[0].proc, effect->Components()[1]->ProcessProcs()[0].proc);
}

// A collection whose NewDescriptor returns null stops registration with a null object after that
// single call, and raises no assertion.
TEST_F(AaxModuleTest, ACollectionWithoutDescriptorsGivesNullObject) {
  NoDescriptorCollection empty;
  EXPECT_EQ(module.RegisterPlugin(&empty), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(empty.CallLog(), std::vector<std::string>{"collection NewDescriptor() -> null"});
  EXPECT_TRUE(services.Assertions().empty());
}

// A second registration into a fresh collection must make exactly the same sequence of describe
// calls as the one SetUp made.
TEST_F(AaxModuleTest, RegisteringAgainDescribesTheSame) {
  RecordingCollection again;
  EXPECT_EQ(module.RegisterPlugin(&again), AAX_SUCCESS);
  EXPECT_EQ(again.CallLog(), collection.CallLog());
}

// With AddProperty forced to fail, registration returns that same error and adds no effect, and
// the host's assertion service receives the same condition text three times.
TEST_F(AaxModuleTest, AFailingStepReachesTheHostsAssertionService) {
  RecordingCollection refusing;
  refusing.SetResult(DescribeCall::AddProperty, AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(module.RegisterPlugin(&refusing), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_TRUE(refusing.Effects().empty());
  EXPECT_EQ(services.AssertedConditions(), std::vector<std::string>(3, "err == AAX_SUCCESS"));
}

// A host whose collection throws while the module describes itself.
class ThrowingCollection final : public RecordingCollection {
 public:
  // standard picks between throwing a std::exception subclass and a plain int, so both kinds of
  // exception the registration entry point can meet are exercised.
  explicit ThrowingCollection(bool standard) : standard(standard) {}
  AAX_Result AddPackageName(const char*) override {
    // This message text reappears inside the expected trace of the Standard case.
    if (standard) throw std::runtime_error("package list full");
    throw 52;
  }

 private:
  bool standard;
};

struct ThrowCase {
  const char* what;
  bool standard;
  const char* trace;
};

// Each ThrowCase runs the whole fixture SetUp first, then registers again into a throwing
// collection.
class AaxModuleThrowTest : public AaxModuleTest, public testing::WithParamInterface<ThrowCase> {};

// Any exception thrown while the module describes itself becomes AAX_ERROR_UNKNOWN_EXCEPTION plus
// exactly one trace: a std::exception contributes its what() text, anything else the word
// "unknown".
TEST_P(AaxModuleThrowTest, AnExceptionBecomesUnknownExceptionAndATrace) {
  ThrowingCollection throwing(GetParam().standard);
  EXPECT_EQ(module.RegisterPlugin(&throwing), AAX_ERROR_UNKNOWN_EXCEPTION);
  const auto traces = services.Traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].text, GetParam().trace);
  EXPECT_TRUE(throwing.Effects().empty());
}

// The name generator uses ThrowCase::what as the test name suffix, so the two cases show up as
// Standard and Other.
INSTANTIATE_TEST_SUITE_P(Exceptions, AaxModuleThrowTest,
                         testing::Values(ThrowCase{"Standard", true,
                                                   "AAXRegisterPlugin exception caught: package list full"},
                                         ThrowCase{"Other", false, "AAXRegisterPlugin exception caught: unknown"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Startup is counted: after two startups and one shutdown the services still receive the trace,
// and only after the second shutdown does the report go to standard error instead.
TEST(AaxModuleServices, AfterShutdownTheModuleNoLongerReportsToTheHost) {
  RecordingHostServices services;
  AaxModule module(VORLAK_AAX_MODULE);
  ASSERT_TRUE(module.Loaded()) << module.Error();
  ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);
  // The second Startup nests, so the Shutdown that follows only undoes this one.
  ASSERT_EQ(module.Startup(&services), AAX_SUCCESS);  // nested
  ASSERT_EQ(module.Shutdown(), AAX_SUCCESS);
  ThrowingCollection throwing(true);
  // The result is not checked here; the trace count below is what matters.
  module.RegisterPlugin(&throwing);
  EXPECT_EQ(services.Traces().size(), 1u);
  ASSERT_EQ(module.Shutdown(), AAX_SUCCESS);
  // Standard error is captured because, once the services are shut down, that is where the
  // exception report is expected to go.
  testing::internal::CaptureStderr();
  ThrowingCollection again(true);
  EXPECT_EQ(module.RegisterPlugin(&again), AAX_ERROR_UNKNOWN_EXCEPTION);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  // Still a single trace: the second exception never reached the shut-down services.
  EXPECT_EQ(services.Traces().size(), 1u);
  EXPECT_NE(stderrText.find("AAXRegisterPlugin exception caught: package list full"), std::string::npos);
}

// Instances.

TEST_F(AaxModuleTest, InstancesComeFromTheRegisteredCreateProcedure) {
  // Create defaults to the stereo component at 48 kHz.
  auto& instance = Create();
  std::int32_t count = 0;
  ASSERT_EQ(instance.Effect().GetNumberOfParameters(&count), AAX_SUCCESS);
  // 21 parameters: the master bypass at index 0 and twenty plug-in parameters after it.
  ASSERT_EQ(count, 21);
  EXPECT_EQ(instance.Effect().GetParameter(0)->Identifier(), "MasterBypassID");
  std::string text;
  instance.Effect().GetParameter(0)->ValueToText(0.0, &text);
  EXPECT_EQ(text, "bypass");
  instance.Effect().GetParameter(0)->ValueToText(1.0, &text);
  EXPECT_EQ(text, "on");
  // The plug-in parameters use the decimal strings "1" to "20" as identifiers, the same as their
  // indices.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(instance.Effect().GetParameter(i)->Identifier(), std::to_string(i));
  EXPECT_EQ(instance.Effect().GetParameter(1)->Name(), "input");
  EXPECT_EQ(instance.Effect().GetParameter(20)->Name(), "Dry/Wet");
  EXPECT_NE(instance.Gui(), nullptr);
  // The stereo component gives the instance two input channels.
  EXPECT_EQ(instance.InputChannels(), 2);
}

TEST_F(AaxModuleTest, InstancesAreIndependent) {
  auto& first = Create();
  // The second instance is the mono component; its parameter "3" must stay at the default of 0.0.
  auto& second = Create(0);
  ASSERT_EQ(first.SetParameter("3", 1.0), AAX_SUCCESS);
  EXPECT_EQ(first.Parameter("3"), 1.0);
  EXPECT_EQ(second.Parameter("3"), 0.0);
  EXPECT_NE(ChunkText(first.SaveChunk().data), ChunkText(second.SaveChunk().data));
}

TEST_F(AaxModuleTest, InstancesMadeOnSeveralThreadsAtOnceAreAllWhole) {
  // The creation lock puts the constructions one after the other; each instance lives on the thread
  // that made it, as its timer belongs to that thread's loop.
  std::vector<std::thread> threads;
  // Four threads increment this counter, so it is atomic; it counts the instances that came out
  // whole.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each thread makes both its controller and its instance on its own stack, so both are
      // destroyed at the end of the lambda, on the thread that created them.
      vorlak::aaxhost::RecordingController controller;
      vorlak::aaxhost::AaxInstance instance(*effect, *effect->Components()[1], &controller);
      std::int32_t count = 0;
      // 687 bytes is the size of the default chunk checked in
      // DefaultChunkIsTheStateWithVersion100, so every instance must start from the default state.
      if (instance.Ok() && instance.Effect().GetNumberOfParameters(&count) == AAX_SUCCESS && count == 21 &&
          instance.SaveChunk().data.size() == 687)
        ++good;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 4);
}

// Parameters by identifier.

TEST_F(AaxModuleTest, ParametersDrivenByIdentifierReachTheState) {
  auto& instance = Create();
  // The values passed are normalised; the chunk text below holds the plain values they lead to.
  ASSERT_EQ(instance.SetParameter("3", 0.5), AAX_SUCCESS);    // ratio "12"
  ASSERT_EQ(instance.SetParameter("4", 1.0), AAX_SUCCESS);    // attack 7
  ASSERT_EQ(instance.SetParameter("20", 0.25), AAX_SUCCESS);  // Dry/Wet 25 %
  // "21" and "0" lie outside the identifiers "1" to "20", and "0" is not MasterBypassID, so both
  // are rejected.
  EXPECT_EQ(instance.SetParameter("21", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(instance.SetParameter("0", 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  const std::string text = ChunkText(instance.SaveChunk().data);
  EXPECT_NE(text.find("{\"name\":\"ratio\",\"value\":2.0}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"name\":\"attack\",\"value\":7.0}"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"name\":\"Dry/Wet\",\"value\":25.0}"), std::string::npos) << text;
  // Only the three accepted sets are counted as changes; the two rejected ones add nothing.
  std::int32_t changes = 0;
  instance.Effect().GetNumberOfChanges(&changes);
  EXPECT_EQ(changes, 3);
}

TEST_F(AaxModuleTest, TheModulesOwnChangesReachTheHostOnTheUiThread) {
  auto& instance = Create();
  // The set is made on another thread, and the module's own resulting change to parameter "2" is
  // what the host must later receive.
  std::thread hostThread([&] { EXPECT_EQ(instance.SetParameter("15", 1.0), AAX_SUCCESS); });  // makeup gain
  hostThread.join();
  auto& controller = ControllerOf(0);
  // Nothing has been reported yet, because the report waits for this thread's loop to run.
  EXPECT_TRUE(controller.ParameterSets().empty());
  // PumpUntil runs this thread's loop until the predicate holds, giving up after two seconds.
  ASSERT_TRUE(
      vorlak::loop::PumpUntil([&] { return !controller.ParameterSets().empty(); }, std::chrono::milliseconds(2000)));
  EXPECT_EQ(controller.ParameterSets().front().first, "2");
  // The host was told on this thread, the one that pumped the loop, and not on the thread that
  // made the set.
  EXPECT_EQ(controller.ParameterSetThreads().front(), std::this_thread::get_id());
  EXPECT_EQ(instance.Parameter("2"), controller.ParameterSets().front().second);
}

// Processing.

struct Buffers {
  // Each input channel gets seeded Gaussian noise with standard deviation 0.1 and each output
  // channel is zeroed, so a given seed always gives the same buffers.
  Buffers(int channels, int frames, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    for (int c = 0; c < channels; ++c) {
      in.emplace_back(static_cast<size_t>(frames));
      for (float& x : in.back()) x = noise(random);
      out.emplace_back(static_cast<size_t>(frames), 0.0f);
    }
    // The pointer tables are filled only after in and out hold all their channels, and neither
    // grows afterwards.
    for (int c = 0; c < channels; ++c) {
      inPointers.push_back(in[static_cast<size_t>(c)].data());
      outPointers.push_back(out[static_cast<size_t>(c)].data());
    }
  }
  // Gives the largest absolute output-minus-input difference over every channel and frame; it is 0
  // only when the output equals the input.
  double MaxDifference() const {
    double d = 0.0;
    for (size_t c = 0; c < in.size(); ++c)
      for (size_t k = 0; k < in[c].size(); ++k) d = std::max(d, static_cast<double>(std::fabs(out[c][k] - in[c][k])));
    return d;
  }
  // Returns false at the first NaN or infinity in any output channel.
  bool AllFinite() const {
    for (const auto& channel : out)
      for (float y : channel)
        if (!std::isfinite(y)) return false;
    return true;
  }
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
};

struct ProcessCase {
  const char* what;
  int component;
  int channels;
};

class AaxModuleProcessTest : public AaxModuleTest, public testing::WithParamInterface<ProcessCase> {};

// Four 512-frame blocks cover the 2048-frame buffers, with each block's pointers offset into the
// same channel arrays.
TEST_P(AaxModuleProcessTest, TheChainRunsAndTheMasterBypassPassesAudioThrough) {
  auto& instance = Create(GetParam().component);
  ASSERT_EQ(instance.InputChannels(), GetParam().channels);
  instance.SetTransportPlaying(true);
  Buffers processed(GetParam().channels, 2048, 3);
  for (int block = 0; block < 4; ++block) {
    const int offset = block * 512;
    std::vector<const float*> in;
    std::vector<float*> out;
    for (int c = 0; c < GetParam().channels; ++c) {
      in.push_back(processed.inPointers[static_cast<size_t>(c)] + offset);
      out.push_back(processed.outPointers[static_cast<size_t>(c)] + offset);
    }
    instance.Process(in.data(), out.data(), 512);
  }
  EXPECT_TRUE(processed.AllFinite());
  // Processing must change the audio by more than 1e-3 somewhere, so a plain copy would fail.
  EXPECT_GT(processed.MaxDifference(), 1e-3);

  // With the master bypass on, the output must be a bit-exact copy of the input, even for 4000
  // frames in a single call.
  ASSERT_EQ(instance.SetParameter("MasterBypassID", 1.0), AAX_SUCCESS);
  Buffers bypassed(GetParam().channels, 4000, 4);
  instance.Process(bypassed.inPointers.data(), bypassed.outPointers.data(), 4000);
  EXPECT_EQ(bypassed.out, bypassed.in);
}

INSTANTIATE_TEST_SUITE_P(Components, AaxModuleProcessTest,
                         testing::Values(ProcessCase{"Mono", 0, 1}, ProcessCase{"Stereo", 1, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

// Parameter "18" is the plug-in's own bypass; with it on, the output equals the input exactly, as
// it does with the master bypass.
TEST_F(AaxModuleTest, ThePluginsOwnBypassParameterIsAPlainCopyToo) {
  auto& instance = Create();
  ASSERT_EQ(instance.SetParameter("18", 1.0), AAX_SUCCESS);  // the plug-in's "Bypass"
  Buffers buffers(2, 1024, 5);
  instance.Process(buffers.inPointers.data(), buffers.outPointers.data(), 1024);
  EXPECT_EQ(buffers.out, buffers.in);
}

// Chunks.

TEST_F(AaxModuleTest, DefaultChunkIsTheStateWithVersion100) {
  auto& instance = Create();
  const auto saved = instance.SaveChunk();
  ASSERT_EQ(saved.result, AAX_SUCCESS);
  // The save holds one chunk, of type kVuda.
  EXPECT_EQ(saved.chunkCount, 1);
  EXPECT_EQ(saved.chunkID, kVuda);
  // The size reported to the host equals the number of bytes actually written.
  EXPECT_EQ(saved.reportedSize, 687);
  ASSERT_EQ(saved.data.size(), 687u);
  const std::string text = ChunkText(saved.data);
  // 683 is 687 minus the 4 length bytes that ChunkText skips.
  EXPECT_EQ(text.size(), 683u);
  // rfind with position 0 can only match at the start, so this checks that the text begins with
  // the params list, with input at its default of -24.
  EXPECT_EQ(text.rfind("{\"params\":[{\"name\":\"input\",\"value\":-24.0},", 0), 0u);
  // The last 20 characters close the params list and carry the version string.
  EXPECT_EQ(text.substr(text.size() - 20), "],\"version\":\"1.0.0\"}");
}

TEST_F(AaxModuleTest, AChunkSavedInOneInstanceRestoresAnother) {
  auto& source = Create();
  source.SetParameter("3", 0.75);
  source.SetParameter("5", 0.1);
  source.SetParameter("13", 0.9);
  source.SetParameter("19", 1.0);
  const auto saved = source.SaveChunk();
  ASSERT_EQ(saved.result, AAX_SUCCESS);

  auto& target = Create();
  bool equal = true;
  // Before the restore, the target's default state differs from the saved chunk.
  ASSERT_EQ(target.CompareChunk(kVuda, saved.data, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);
  ASSERT_EQ(target.RestoreChunk(kVuda, saved.data), AAX_SUCCESS);
  ASSERT_EQ(target.CompareChunk(kVuda, saved.data, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
  // After the restore, the target saves a chunk byte-identical to the source's.
  EXPECT_EQ(target.SaveChunk().data, saved.data);
  // The host side gets the values back through their plain form: equal up to rounding.
  for (int i = 1; i <= 20; ++i) {
    const std::string id = std::to_string(i);
    // The normalised host values are rebuilt from the plain values, so they can differ from the
    // source's by rounding; 1e-12 bounds that.
    EXPECT_NEAR(target.Parameter(id.c_str()), source.Parameter(id.c_str()), 1e-12) << id;
  }
  // The restore told the host all twenty values.
  EXPECT_EQ(ControllerOf(1).ParameterSets().size(), 20u);

  // A chunk of another ID changes nothing and compares equal.
  EXPECT_EQ(target.RestoreChunk(AAX_FourCC("elck"), {}), AAX_ERROR_INVALID_CHUNK_ID);
  // Comparing against a foreign chunk ID succeeds and reports equal, whatever its bytes are.
  ASSERT_EQ(target.CompareChunk(AAX_FourCC("elck"), {1, 2, 3}, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

}  // namespace
