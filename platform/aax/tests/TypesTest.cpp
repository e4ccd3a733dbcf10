// Four-character codes, result codes and stem formats: the values hosts store and compare.

#include <gtest/gtest.h>

#include <string>

#include "platform/aax/AAX.h"

namespace {

// One case for both tests below: four characters and the 32-bit value they must pack into.
struct FourCCCase {
  const char* text;
  AAX_CTypeID value;
};

class FourCCTest : public testing::TestWithParam<FourCCCase> {};

TEST_P(FourCCTest, FirstCharacterIsTheMostSignificantByte) {
  const FourCCCase& c = GetParam();
  // A zeroed five-byte array with exactly four bytes copied in gives AAX_FourCC a terminated
  // four-character string. For "VrLk", 'V' (0x56) must land in the top byte and 'k' (0x6B) in the
  // lowest, giving 0x56724C6B.
  char code[5] = {};
  std::copy_n(c.text, 4, code);
  EXPECT_EQ(AAX_FourCC(code), c.value);
}

TEST_P(FourCCTest, TextComesBackFromTheValue) {
  const FourCCCase& c = GetParam();
  // The text is read back through data() as a zero-terminated string and compared with exactly
  // four bytes of the case, so the round trip holds only if AAX_FourCCText terminates what it
  // returns.
  EXPECT_EQ(std::string(AAX_FourCCText(c.value).data()), std::string(c.text, 4));
}

// Each case runs through both tests above, packing and unpacking.
INSTANTIATE_TEST_SUITE_P(Codes, FourCCTest,
                         testing::Values(FourCCCase{"VrLk", 0x56724C6B}, FourCCCase{"Vuda", 0x56756461},
                                         FourCCCase{"IEF1", 0x49454631}, FourCCCase{"IEF2", 0x49454632},
                                         FourCCCase{"IEA1", 0x49454131}, FourCCCase{"IEA2", 0x49454132},
                                         FourCCCase{"AXtn", 0x4158746E}, FourCCCase{"elck", 0x656C636B},
                                         FourCCCase{"none", 0x6E6F6E65},
                                         // Bytes above 0x7F must not sign-extend into the bytes above them.
                                         FourCCCase{"\xFF\x80\x7F\x01", 0xFF807F01}));

// The static_asserts check at compile time that AAX_FourCC works in constant expressions and that
// the named constants equal their codes. SUCCEED only records the pass, since nothing is left to
// check at run time.
TEST(FourCC, UsableAtCompileTime) {
  static_assert(AAX_FourCC("Vuda") == 0x56756461);
  static_assert(AAX_eNotificationEvent_TrackNameChanged == AAX_FourCC("AXtn"));
  static_assert(AAX_cDefaultControlsChunkID == AAX_FourCC("elck"));
  SUCCEED();
}

struct ResultCase {
  AAX_Result code;
  AAX_Result value;
};

class ResultCodeTest : public testing::TestWithParam<ResultCase> {};

// Each named result constant is compared with the literal number it must keep.
TEST_P(ResultCodeTest, HasTheValueHostsKnow) { EXPECT_EQ(GetParam().code, GetParam().value); }

INSTANTIATE_TEST_SUITE_P(Codes, ResultCodeTest,
                         testing::Values(ResultCase{AAX_SUCCESS, 0}, ResultCase{AAX_ERROR_INVALID_PARAMETER_ID, -20001},
                                         ResultCase{AAX_ERROR_NULL_OBJECT, -20004},
                                         ResultCase{AAX_ERROR_INVALID_CHUNK_INDEX, -20006},
                                         ResultCase{AAX_ERROR_INVALID_CHUNK_ID, -20007},
                                         ResultCase{AAX_ERROR_UNIMPLEMENTED, -20009},
                                         ResultCase{AAX_ERROR_UNKNOWN_EXCEPTION, -20042}));

// A layout and a channel count, and the 32-bit format code they must compose into.
struct StemCase {
  std::uint16_t layout;
  std::uint16_t channels;
  std::uint32_t code;
};

class StemFormatTest : public testing::TestWithParam<StemCase> {};

TEST_P(StemFormatTest, LayoutInTheUpperHalfChannelsInTheLower) {
  const StemCase& c = GetParam();
  // AAX_StemFormat puts the layout in the upper 16 bits and the count in the lower: layout 0x0013
  // with 16 channels gives 0x00130010. AAX_StemFormatChannelCount must recover the count from the
  // lower half.
  const AAX_EStemFormat format = AAX_StemFormat(c.layout, c.channels);
  EXPECT_EQ(static_cast<std::uint32_t>(format), c.code);
  EXPECT_EQ(AAX_StemFormatChannelCount(format), c.channels);
}

// The last case has zero channels; NamedFormats below shows that this code is
// AAX_eStemFormat_None.
INSTANTIATE_TEST_SUITE_P(Codes, StemFormatTest,
                         testing::Values(StemCase{0x0000, 1, 0x00000001}, StemCase{0x0001, 2, 0x00010002},
                                         StemCase{0x0002, 3, 0x00020003}, StemCase{0x000E, 4, 0x000E0004},
                                         StemCase{0x000C, 8, 0x000C0008}, StemCase{0x0013, 16, 0x00130010},
                                         StemCase{0xFF9C, 0, 0xFF9C0000}));

TEST(StemFormat, NamedFormats) {
  EXPECT_EQ(static_cast<std::uint32_t>(AAX_eStemFormat_Mono), 0x00000001u);
  EXPECT_EQ(static_cast<std::uint32_t>(AAX_eStemFormat_Stereo), 0x00010002u);
  EXPECT_EQ(static_cast<std::uint32_t>(AAX_eStemFormat_None), 0xFF9C0000u);
  EXPECT_EQ(AAX_StemFormatChannelCount(AAX_eStemFormat_Stereo), 2);
  EXPECT_EQ(AAX_StemFormatChannelCount(AAX_eStemFormat_None), 0);
}

struct PropertyCase {
  AAX_EProperty property;
  std::int32_t id;
};

class PropertyIdTest : public testing::TestWithParam<PropertyCase> {};

// The enumerator's underlying value is compared as a 32-bit signed number.
TEST_P(PropertyIdTest, HasItsNumber) { EXPECT_EQ(static_cast<std::int32_t>(GetParam().property), GetParam().id); }

INSTANTIATE_TEST_SUITE_P(
    Ids, PropertyIdTest,
    testing::Values(PropertyCase{AAX_eProperty_ManufacturerID, 11}, PropertyCase{AAX_eProperty_ProductID, 12},
                    PropertyCase{AAX_eProperty_PlugInID_Native, 13},
                    PropertyCase{AAX_eProperty_PlugInID_AudioSuite, 14},
                    PropertyCase{AAX_eProperty_InputStemFormat, 51}, PropertyCase{AAX_eProperty_OutputStemFormat, 52},
                    PropertyCase{AAX_eProperty_LatencyContribution, 56}, PropertyCase{AAX_eProperty_CanBypass, 60},
                    PropertyCase{AAX_eProperty_Id300, 300}, PropertyCase{AAX_eProperty_UsesTransport, 306},
                    PropertyCase{AAX_eProperty_Id151, 151}, PropertyCase{AAX_eProperty_Id304, 304},
                    PropertyCase{AAX_eProperty_Id90, 90}, PropertyCase{AAX_eProperty_Id91, 91},
                    PropertyCase{AAX_eProperty_Id116, 116}));

// Category and procedure-pointer enumerators must keep the numbers given here.
TEST(DescriptionConstants, CategoryAndCreateProcedures) {
  EXPECT_EQ(static_cast<std::uint32_t>(AAX_ePlugInCategory_Dynamics), 2u);
  EXPECT_EQ(static_cast<std::int32_t>(AAX_eProcPtrID_Create_EffectParameters), 0);
  EXPECT_EQ(static_cast<std::int32_t>(AAX_eProcPtrID_Create_EffectGUI), 1);
}

}  // namespace
