// The interface declarations themselves: identifiers, record layouts and the text helpers that
// fill fixed-width fields.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/vst3/Strings.h"
#include "platform/vst3/Vst3.h"

namespace {

using namespace Steinberg;

std::string Hex(const FUID& id, FUID::ByteOrder order = FUID::ByteOrder::BigEndianWords) {
  std::string s;
  char b[4];
  for (auto byte : id.Bytes(order)) {
    std::snprintf(b, sizeof b, "%02X", byte);
    s += b;
  }
  return s;
}

struct IidCase {
  const char* name;
  FUID iid;
  const char* bytes;  // in memory, as Linux hosts compare them
};

constexpr auto kNonCom = FUID::ByteOrder::BigEndianWords;
constexpr auto kCom = FUID::ByteOrder::ComGuid;

// A wrong word in any ID makes hosts find no interface: check them against the published bytes.
TEST(InterfaceIds, MatchThePublishedBytes) {
  const IidCase cases[] = {
      {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
      {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
      {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
      {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
      {"IPluginFactory3", IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
      {"IComponent", Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
      {"IAudioProcessor", Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
      {"IEditController", Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
      {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid, "2A654303EF764E3D95B5FE83730EF6D0"},
      {"IComponentHandler", Vst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
      {"IHostApplication", Vst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
      {"IBStream", IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
      {"IParameterChanges", Vst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
      {"IParamValueQueue", Vst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
      {"IConnectionPoint", Vst::IConnectionPoint::iid, "70A4156F6E6E4026989148BFAA60D8D1"},
      {"IInfoListener", Vst::ChannelContext::IInfoListener::iid, "0F1947818D984ADABBA0C1EFC011D8D0"},
      {"IPlugView", IPlugView::iid, "5BC32507D06049EAA6151B522B755B29"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(c.iid, kNonCom), c.bytes) << c.name;
}

// Both columns of the published table: the bytes of Linux and macOS hosts, and the GUID memory
// image Windows hosts compare.
TEST(InterfaceIds, BothPlatformsBytes) {
  const struct {
    const char* name;
    FUID iid;
    const char* nonCom;
    const char* com;
  } cases[] = {
      {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046", "0000000000000000C000000000000046"},
      {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625", "DB8D88226E15AE458358B34808190625"},
      {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F", "1C814D7A11521F4AAED9D2EE0B43BF9F"},
      {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB", "50B607004BF20B4CA464EDB9F00B2ABB"},
      {"IPluginFactory3", IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931", "ABA2554523C1574E9B12291036878931"},
      {"IComponent", Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802", "31FF31E8D5F20143928EBBEE25697802"},
      {"IAudioProcessor", Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D",
       "993F0442DAB73C45A569E79D9AAEC33D"},
      {"IEditController", Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E",
       "E3BBD7DC42778D44A874AACC979C759E"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.iid, kNonCom), c.nonCom) << c.name;
    EXPECT_EQ(Hex(c.iid, kCom), c.com) << c.name;
    // Read back from either image, the identifier is the same four words.
    for (auto order : {kNonCom, kCom})
      EXPECT_EQ(FUID::FromRaw(c.iid.Raw(order), order).Words(), c.iid.Words()) << c.name;
  }
}

TEST(InterfaceIds, ComOrderIsTheGuidImage) {
  // The same words in both orders: Windows hosts see the GUID memory image.
  const FUID com = FUID::FromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, FUID::ByteOrder::ComGuid);
  EXPECT_EQ(Hex(com, kCom), "31FF31E8D5F20143928EBBEE25697802");
  // An identifier fixed in one order gives that order whatever the program's conventions.
  EXPECT_EQ(Hex(com, com.Order()), "31FF31E8D5F20143928EBBEE25697802");
  EXPECT_EQ(std::memcmp(com.Raw(), com.Bytes(kCom).data(), 16), 0);
  EXPECT_TRUE(Vst::IComponent::iid.Equals(Vst::IComponent::iid.Raw()));
  // This program speaks non-COM: the COM image is another identifier to it, but not to a COM party.
  EXPECT_FALSE(Vst::IComponent::iid.Equals(com.Raw()));
  EXPECT_TRUE(Vst::IComponent::iid.Equals(com.Raw(), kCom));
  EXPECT_FALSE(Vst::IComponent::iid.Equals(Vst::IComponent::iid.Raw(kNonCom), kCom));
  EXPECT_FALSE(Vst::IComponent::iid.Equals(nullptr));
  EXPECT_FALSE(Vst::IComponent::iid.Equals(nullptr, kCom));
  TUID copy;
  Vst::IComponent::iid.CopyTo(copy, kCom);
  EXPECT_TRUE(com.Equals(copy));
}

// The codes that differ between the platforms, as published: COM's HRESULTs on Windows, small
// integers on Linux and macOS. Success and the plain no are the same everywhere.
TEST(Conventions, PublishedValues) {
  struct Case {
    const char* name;
    ConventionalResult code;
    std::uint32_t com;
    tresult nonCom;
  } cases[] = {
      {"kNoInterface", kNoInterface, 0x80004002u, -1},      {"kInvalidArgument", kInvalidArgument, 0x80070057u, 2},
      {"kNotImplemented", kNotImplemented, 0x80004001u, 3}, {"kInternalError", kInternalError, 0x80004005u, 4},
      {"kNotInitialized", kNotInitialized, 0x8000FFFFu, 5}, {"kOutOfMemory", kOutOfMemory, 0x8007000Eu, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.code.In(kComConventions), static_cast<tresult>(c.com)) << c.name;
    EXPECT_EQ(c.code.In(kNonComConventions), c.nonCom) << c.name;
    // Used as a plain value, a code is the program's own: this program speaks non-COM.
    const tresult own = c.code;
    EXPECT_EQ(own, c.nonCom) << c.name;
    EXPECT_TRUE(own == c.code && c.code == own) << c.name;
  }
  EXPECT_EQ(kComConventions.iidOrder, kCom);
  EXPECT_EQ(kNonComConventions.iidOrder, kNonCom);
  EXPECT_EQ(PlatformConventions(), kNonComConventions);
  static_assert(kResultOk == 0 && kResultTrue == 0 && kResultFalse == 1);
}

// The records also carry static_asserts in their headers; these restate the sizes hosts rely on
// so a layout change shows up as a failing test and not only as a build error elsewhere.
TEST(RecordLayout, SizesAndKeyOffsets) {
  EXPECT_EQ(sizeof(PFactoryInfo), 452u);
  EXPECT_EQ(sizeof(PClassInfo), 116u);
  EXPECT_EQ(sizeof(PClassInfo2), 440u);
  EXPECT_EQ(sizeof(PClassInfoW), 696u);
  EXPECT_EQ(offsetof(PClassInfoW, sdkVersion), 568u);
  EXPECT_EQ(sizeof(Vst::BusInfo), 276u);
  EXPECT_EQ(sizeof(Vst::ParameterInfo), 792u);
  EXPECT_EQ(offsetof(Vst::ParameterInfo, defaultNormalizedValue), 776u);
  EXPECT_EQ(sizeof(Vst::ProcessSetup), 24u);
  EXPECT_EQ(sizeof(Vst::AudioBusBuffers), 24u);
  EXPECT_EQ(sizeof(Vst::ProcessData), 80u);
  EXPECT_EQ(offsetof(Vst::ProcessData, processContext), 72u);
  EXPECT_EQ(sizeof(Vst::ProcessContext), 112u);
  EXPECT_EQ(sizeof(TBool), 1u);
}

TEST(SpeakerArrangements, CountedBySpeakers) {
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::SpeakerArr::kMono), 1);
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(0x1), 1);  // Ardour's mono
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::SpeakerArr::kStereo), 2);
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::SpeakerArr::kEmpty), 0);
}

TEST(FieldText, EightBitFieldsAreTruncatedTerminatedAndZeroFilled) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  Text::CopyField(field, "abc");
  EXPECT_STREQ(field, "abc");
  for (size_t i = 3; i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << i;
  Text::CopyField(field, "abcdefghijk");
  EXPECT_STREQ(field, "abcdefg");
}

TEST(FieldText, Utf16Conversions) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"-24.0", u"-24.0"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       u"Gr\u00F6\u00DFe"},
      {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {"", u""},
  };
  for (const auto& c : cases) {
    TChar buf[128];
    Text::Utf8ToUtf16(c.utf8, buf);
    EXPECT_EQ(std::u16string(buf), c.utf16) << c.utf8;
    EXPECT_EQ(Text::Utf16ToUtf8(buf, 128), c.utf8);
  }
}

TEST(FieldText, BadInputNeverOverrunsOrStops) {
  // Invalid UTF-8 (a lone continuation byte, a truncated sequence, an overlong form) becomes U+FFFD.
  TChar buf[16];
  Text::Utf8ToUtf16(
      "a\x80"
      "b\xE2\x82"
      "\xC0\xAF",
      buf);
  EXPECT_EQ(std::u16string(buf), u"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD");

  // A full field keeps its terminator and never splits a surrogate pair.
  TChar small[4];
  Text::Utf8ToUtf16("ab\xF0\x9F\x8E\xB5", small);
  EXPECT_EQ(std::u16string(small), u"ab");

  // An unterminated UTF-16 field is read only up to its size; a lone surrogate becomes U+FFFD.
  const TChar unterminated[3] = {u'o', u'k', 0xD800};
  EXPECT_EQ(Text::Utf16ToUtf8(unterminated, 3), "ok\xEF\xBF\xBD");
  EXPECT_EQ(Text::Utf16ToUtf8(nullptr, 3), "");
}

}  // namespace
