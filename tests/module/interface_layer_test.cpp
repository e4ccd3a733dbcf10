// The interface declarations themselves: identifiers, record layouts and the text helpers that
// fill fixed-width fields.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/vst3/Strings.h"
#include "platform/vst3/Vst3.h"

namespace {

using namespace Steinberg;

std::string Hex(const FUID& id) {
  std::string s;
  char b[4];
  for (auto byte : id.Bytes()) {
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
  for (const auto& c : cases) EXPECT_EQ(Hex(c.iid), c.bytes) << c.name;
}

TEST(InterfaceIds, ComOrderIsTheGuidImage) {
  // The same words in both orders: Windows hosts see the GUID memory image.
  const FUID com = FUID::FromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, FUID::ByteOrder::ComGuid);
  EXPECT_EQ(Hex(com), "31FF31E8D5F20143928EBBEE25697802");
  EXPECT_TRUE(Vst::IComponent::iid.Equals(Vst::IComponent::iid.Raw()));
  EXPECT_FALSE(Vst::IComponent::iid.Equals(com.Raw()));
  EXPECT_FALSE(Vst::IComponent::iid.Equals(nullptr));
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
      {"Gr\xC3\xB6\xC3\x9F" "e", u"Gr\u00F6\u00DFe"},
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
  Text::Utf8ToUtf16("a\x80" "b\xE2\x82" "\xC0\xAF", buf);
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
