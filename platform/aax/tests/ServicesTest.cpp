// Trace and assertion services, the registration routine and the entry-point declarations.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <type_traits>

#include "platform/aax/AAX.h"
#include "platform/aax/RecordingCollection.h"
#include "platform/aax/RecordingServices.h"

namespace {

using vorlak::aaxhost::RecordingCollection;
using vorlak::aaxhost::RecordingHostServices;

// The recorder takes over trace and assertion reports while it exists.
TEST(Assert, ReportsTheConditionTextAndCarriesOn) {
  RecordingHostServices services;
  const AAX_Result err = AAX_ERROR_NULL_OBJECT;
  int after = 0;
  // This condition is false, so it is recorded, and execution carries on to the increment instead
  // of stopping.
  AAX_ASSERT(err == AAX_SUCCESS);
  ++after;
  AAX_ASSERT(err != AAX_SUCCESS);
  EXPECT_EQ(after, 1);
  ASSERT_EQ(services.AssertedConditions(), std::vector<std::string>{"err == AAX_SUCCESS"});
  const auto report = services.Assertions().front();
  // The report carries this source file's path and a positive line for the failing assertion.
  EXPECT_NE(report.file.find("ServicesTest.cpp"), std::string::npos);
  EXPECT_GT(report.line, 0);
}

TEST(Assert, EvaluatesTheConditionOnce) {
  RecordingHostServices services;
  int evaluations = 0;
  // The first condition is false with evaluations at 1 and the second true at 2; a count of 2
  // proves neither condition ran twice.
  AAX_ASSERT(++evaluations == 0);
  AAX_ASSERT(++evaluations == 2);
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(services.Assertions().size(), 1u);
}

TEST(Trace, FormatsWithItsPriority) {
  RecordingHostServices services;
  // The macro and the function both format printf-style and keep the priority they are given.
  AAX_TRACE(AAX_eTracePriority_High, "value %d of %s", 7, "seven");
  AAX_Trace(AAX_eTracePriority_Low, "plain");
  const auto traces = services.Traces();
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0].priority, AAX_eTracePriority_High);
  EXPECT_EQ(traces[0].text, "value 7 of seven");
  EXPECT_EQ(traces[1].priority, AAX_eTracePriority_Low);
  EXPECT_EQ(traces[1].text, "plain");
}

TEST(Trace, LongTextIsNotCut) {
  RecordingHostServices services;
  const std::string longText(5000, 'x');
  // The formatted text is 5001 characters and must come back whole.
  AAX_Trace(AAX_eTracePriority_Normal, "%s|", longText.c_str());
  EXPECT_EQ(services.Traces().at(0).text, longText + "|");
}

TEST(Services, DefaultsWriteOneLineEachToStderr) {
  // No recorder exists here, so the default services write to stderr, one line per report, as the
  // expected string shows.
  testing::internal::CaptureStderr();
  AAX_Trace(AAX_eTracePriority_Critical, "disk %s", "full");
  AAX_ReportAssertion("x == 1", "file.cpp", 12);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "AAX trace [critical] disk full\nAAX assertion failed: x == 1 (file.cpp:12)\n");
}

TEST(Services, RecordersNestAndRestore) {
  RecordingHostServices outer;
  {
    // The inner recorder takes the reports while it lives; on destruction the outer one is current
    // again, so "inner" never reaches it.
    RecordingHostServices inner;
    AAX_Trace(AAX_eTracePriority_Normal, "inner");
    EXPECT_EQ(inner.Traces().size(), 1u);
  }
  AAX_Trace(AAX_eTracePriority_Normal, "outer");
  ASSERT_EQ(outer.Traces().size(), 1u);
  EXPECT_EQ(outer.Traces()[0].text, "outer");
}

// Registration

AAX_Result DescribeNamesOnly(AAX_ICollection& collection) {
  collection.AddPackageName("Pkg");
  // Returned untouched so Register can be checked to pass the combined bits through.
  return AAX_ERROR_INVALID_CHUNK_ID | AAX_ERROR_NULL_OBJECT;  // what the describer ORed together
}

AAX_Result DescribeThrowsStd(AAX_ICollection& collection) {
  collection.AddPackageName("Pkg");
  // Throws after a recorded call, so the partial work stays in the collection.
  throw std::runtime_error("no memory for descriptor");
}

// Throws a non-std exception, which reaches the "unknown" trace.
AAX_Result DescribeThrowsOther(AAX_ICollection&) { throw 42; }

TEST(Register, PassesTheDescribeResultThrough) {
  RecordingHostServices services;
  RecordingCollection collection;
  // The describer's result comes back exactly, and no trace is written when nothing throws.
  EXPECT_EQ(AAX_RegisterPlugIn(&collection, DescribeNamesOnly), AAX_ERROR_INVALID_CHUNK_ID | AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"Pkg"});
  EXPECT_TRUE(services.Traces().empty());
}

struct ThrowCase {
  const char* what;
  AAX_CDescribeProc describe;
  const char* trace;
};

class RegisterThrowTest : public testing::TestWithParam<ThrowCase> {};

TEST_P(RegisterThrowTest, ExceptionBecomesUnknownExceptionAndATrace) {
  RecordingHostServices services;
  RecordingCollection collection;
  // Both exception kinds become AAX_ERROR_UNKNOWN_EXCEPTION and a single trace, holding what() for
  // std exceptions and "unknown" otherwise.
  EXPECT_EQ(AAX_RegisterPlugIn(&collection, GetParam().describe), AAX_ERROR_UNKNOWN_EXCEPTION);
  const auto traces = services.Traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_EQ(traces[0].text, GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, RegisterThrowTest,
    testing::Values(ThrowCase{"Std", DescribeThrowsStd, "AAXRegisterPlugin exception caught: no memory for descriptor"},
                    ThrowCase{"Other", DescribeThrowsOther, "AAXRegisterPlugin exception caught: unknown"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Register, NothingToRegisterWith) {
  RecordingCollection collection;
  // A null collection or a null describer is refused before the describer runs, so no call is
  // recorded.
  EXPECT_EQ(AAX_RegisterPlugIn(nullptr, DescribeNamesOnly), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(AAX_RegisterPlugIn(&collection, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(collection.Calls().empty());
}

// Entry points: declared with the types a host looks them up as.

static_assert(std::is_same_v<decltype(&ACFRegisterPlugin), AAX_ACFRegisterPluginProc>);
static_assert(std::is_same_v<decltype(&ACFRegisterComponent), AAX_ACFRegisterComponentProc>);
static_assert(std::is_same_v<decltype(&ACFGetClassFactory), AAX_ACFGetClassFactoryProc>);
static_assert(std::is_same_v<decltype(&ACFCanUnloadNow), AAX_ACFCanUnloadNowProc>);
static_assert(std::is_same_v<decltype(&ACFStartup), AAX_ACFStartupProc>);
static_assert(std::is_same_v<decltype(&ACFShutdown), AAX_ACFShutdownProc>);
static_assert(std::is_same_v<decltype(&ACFGetSDKVersion), AAX_ACFGetSDKVersionProc>);

TEST(EntryPoints, SevenDistinctNames) {
  // The set drops duplicates, so the size check below is what rules out a repeated name.
  const std::set<std::string> names(std::begin(AAX_cACFEntryPointNames), std::end(AAX_cACFEntryPointNames));
  EXPECT_EQ(names, (std::set<std::string>{"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                          "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"}));
  EXPECT_EQ(std::size(AAX_cACFEntryPointNames), 7u);
}

TEST(EntryPoints, StartupTakesTheHostServices) {
  static_assert(std::is_same_v<AAX_ACFStartupProc, AAX_Result (*)(AAX_IHostServices*)>);
  // The upper 32 bits of the SDK version hold 2.
  EXPECT_EQ(AAX_cSDKVersion >> 32, 2u);
}

}  // namespace
