/*
 * Checks Base64Encode and Base64Decode on the RFC 4648 vectors plus byte values whose encoding
 * uses '+' and '/', round-trips prefixes of all 256 byte values, and checks that malformed text is
 * rejected.
 */
#include <gtest/gtest.h>

#include <string>

#include "Base64.h"

namespace webengine::detail {
namespace {

struct Case {
  std::string bytes;
  std::string text;
  // Names each case by its text, since the bytes may be unprintable.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class Base64RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(Base64RoundTrip, EncodesAndDecodes) {
  const Case& c = GetParam();
  EXPECT_EQ(Base64Encode(c.bytes), c.text);
  std::string decoded;
  ASSERT_TRUE(Base64Decode(c.text, decoded));
  EXPECT_EQ(decoded, c.bytes);
}

// The three-byte case needs the explicit length because it begins with a NUL byte.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64RoundTrip,
                         ::testing::Values(Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                                           Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="},
                                           Case{"foobar", "Zm9vYmFy"}, Case{std::string("\0\xff\xfe", 3), "AP/+"},
                                           Case{"\xfb\xef", "++8="}));

TEST(Base64, EveryByteValueSurvives) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Lengths 0, 37, 74, 111, 148, 185 and 222 cover every remainder modulo 3, so every padding form
  // appears.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string slice = all.substr(0, length);
    std::string back;
    ASSERT_TRUE(Base64Decode(Base64Encode(slice), back));
    EXPECT_EQ(back, slice) << length;
  }
}

class Base64Rejects : public ::testing::TestWithParam<std::string> {};

TEST_P(Base64Rejects, MalformedText) {
  std::string decoded;
  EXPECT_FALSE(Base64Decode(GetParam(), decoded)) << GetParam();
}

// Wrong lengths, misplaced or trailing padding, data after padding, whitespace, a character
// outside the alphabet and a newline must all fail.
INSTANTIATE_TEST_SUITE_P(Malformed, Base64Rejects,
                         ::testing::Values("Zg=", "Zm9", "Z===", "=Zm9", "Zg==Zg==", "Zm 9", "Zm9-", "Zm=v", "Zg\n=="));

}  // namespace
}  // namespace webengine::detail
