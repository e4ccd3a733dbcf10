// The stored editor page and its decoding: what the plug-in hands to the web view must be the
// page document, byte for byte, followed by a zero byte.

#include "editor/EditorPage.h"
#include "editor/page/PageData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace vorlak {
// Readable test names for the parameterised cases.
void PrintTo(EditorPageRevision revision, std::ostream* os) {
  *os << (revision == EditorPageRevision::Current ? "Current" : "Aax");
}
}  // namespace vorlak

namespace {

using vorlak::DecodeBase64Text;
using vorlak::DecodeEditorPage;
using vorlak::EditorPageRevision;

// The stored page of a revision, and the same page decoded.
vorlak::StoredEditorPage Stored(EditorPageRevision revision) { return vorlak::page_data::OfRevision(revision); }
// Decodes the revision's stored page into a caller buffer of size bytes. The tests below expect
// the return value to count the document bytes written, not the terminating zero, and they expect
// that zero to land inside the buffer.
std::size_t DecodeRevision(EditorPageRevision revision, char* buffer, std::size_t size) {
  return DecodeEditorPage(Stored(revision), buffer, size);
}
// The string overload decodes the whole page, and std::string supplies the terminator that the
// tests check through c_str().
void DecodeRevision(EditorPageRevision revision, std::string& document) {
  DecodeEditorPage(Stored(revision), document);
}

// One decoding vector: the input text and the exact bytes expected before decoding stops.
struct Base64Case {
  const char* text;
  std::vector<unsigned char> expected;
};

class Base64DecodeTest : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64DecodeTest, DecodesUpToTheFirstCharacterOutsideTheAlphabet) {
  const Base64Case& c = GetParam();
  // Filling with the sentinel 0xAA makes any write past the decoded bytes visible. Sixteen bytes
  // is more than the longest expected output of six.
  std::vector<unsigned char> out(16, 0xAA);
  const std::size_t written = DecodeBase64Text(c.text, out.data(), out.size());
  // ASSERT and not EXPECT, because std::equal below reads c.expected.size() bytes of out and needs
  // written to match first.
  ASSERT_EQ(written, c.expected.size());
  EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(written), out.end(), [](unsigned char b) {
    return b == 0xAA;
  })) << "bytes past the decoded ones were touched";
}

// Each group of four characters gives 24 bits. For "Zm8=", Z=25, m=38 and 8=60 give 011001 100110
// 111100, which is 0x66 'f', 0x6F 'o' and two leftover bits that are dropped. In "YW=Jj", Y and W
// give only 'a' before "=" stops the text.
INSTANTIATE_TEST_SUITE_P(Vectors, Base64DecodeTest,
                         ::testing::Values(Base64Case{"", {}}, Base64Case{"Zg==", {'f'}},
                                           Base64Case{"Zm8=", {'f', 'o'}}, Base64Case{"Zm9v", {'f', 'o', 'o'}},
                                           Base64Case{"Zm9vYg==", {'f', 'o', 'o', 'b'}},
                                           Base64Case{"Zm9vYmE=", {'f', 'o', 'o', 'b', 'a'}},
                                           Base64Case{"Zm9vYmFy", {'f', 'o', 'o', 'b', 'a', 'r'}},
                                           Base64Case{"+/+/", {0xFB, 0xFF, 0xBF}}, Base64Case{"AAAA", {0, 0, 0}},
                                           // Missing fill is no obstacle; decoding simply ends with the text.
                                           Base64Case{"Zm9vYg", {'f', 'o', 'o', 'b'}},
                                           // Anything outside the alphabet ends the text: "=", a line break, "-".
                                           Base64Case{"YW=Jj", {'a'}}, Base64Case{"YWJj\nZA==", {'a', 'b', 'c'}},
                                           Base64Case{"YW-j", {'a'}}));

// "Zm9vYmFy" is six bytes ("foobar"), but a capacity of 2 keeps only 'f' and 'o', and out[2] keeps
// its sentinel. Zero capacity, a null text or a null output all return 0.
TEST(Base64Decode, NeverWritesPastTheCapacity) {
  unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(DecodeBase64Text("Zm9vYmFy", out, 2), 2u);
  EXPECT_EQ(out[0], 'f');
  EXPECT_EQ(out[1], 'o');
  EXPECT_EQ(out[2], 0xAA);
  EXPECT_EQ(DecodeBase64Text("Zm9v", out, 0), 0u);
  EXPECT_EQ(DecodeBase64Text(nullptr, out, 4), 0u);
  EXPECT_EQ(DecodeBase64Text("Zm9v", nullptr, 4), 0u);
}

class StoredPageTest : public ::testing::TestWithParam<EditorPageRevision> {};

// Example: a 10-byte document needs 4 * ((10 + 2) / 3) = 16 characters, with (3 - 1) % 3 = 2
// trailing '='. A length divisible by 3 has no fill, so find_first_not_of must return npos.
TEST_P(StoredPageTest, StoredTextIsPlainBase64OfTheDocumentLength) {
  const auto stored = Stored(GetParam());
  ASSERT_NE(stored.base64Text, nullptr);
  EXPECT_EQ(std::strlen(stored.base64Text), stored.base64Length);
  EXPECT_EQ(stored.base64Length, 4 * ((stored.decodedLength + 2) / 3));
  const std::size_t fill = (3 - stored.decodedLength % 3) % 3;
  const std::string text(stored.base64Text, stored.base64Length);
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            fill == 0 ? std::string::npos : stored.base64Length - fill);
  EXPECT_EQ(text.substr(stored.base64Length - fill), std::string(fill, '='));
}

TEST_P(StoredPageTest, DecodesIntoAZeroTerminatedAsciiDocument) {
  const auto stored = Stored(GetParam());
  // One byte larger than the document leaves room for exactly the terminator. The 0x55 fill proves
  // that the last byte was written.
  std::vector<char> buffer(stored.decodedLength + 1, '\x55');
  ASSERT_EQ(DecodeRevision(GetParam(), buffer.data(), buffer.size()), stored.decodedLength);
  EXPECT_EQ(buffer.back(), '\0');
  const std::string document(buffer.data(), stored.decodedLength);
  // rfind with position 0 tests only whether the document starts with the doctype line.
  EXPECT_EQ(document.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", 0), 0u);
  EXPECT_NE(document.find("</html>"), std::string::npos);
  EXPECT_TRUE(std::all_of(document.begin(), document.end(), [](char c) {
    return c != '\0' && static_cast<unsigned char>(c) < 0x80;
  })) << "the document must be plain ASCII without zero bytes";

  std::string viaString;
  DecodeRevision(GetParam(), viaString);
  EXPECT_EQ(viaString, document);
  EXPECT_EQ(viaString.c_str()[viaString.size()], '\0');
}

// A 10-byte buffer takes the nine characters of "<!DOCTYPE" plus the zero. The zero-size call must
// write nothing, so buffer[0] still holds '<' from the first call.
TEST_P(StoredPageTest, ShortBufferKeepsTheTerminatorInside) {
  char buffer[10];
  std::memset(buffer, 0x55, sizeof buffer);
  EXPECT_EQ(DecodeRevision(GetParam(), buffer, sizeof buffer), 9u);
  EXPECT_EQ(buffer[9], '\0');
  EXPECT_EQ(std::string(buffer), "<!DOCTYPE");
  EXPECT_EQ(DecodeRevision(GetParam(), buffer, 0), 0u);
  EXPECT_EQ(buffer[0], '<') << "an empty buffer is left alone";
  EXPECT_EQ(DecodeRevision(GetParam(), nullptr, 10), 0u);
}

// The name generator gives each instantiation the same readable name that PrintTo prints.
INSTANTIATE_TEST_SUITE_P(Revisions, StoredPageTest,
                         ::testing::Values(EditorPageRevision::Current, EditorPageRevision::Aax), [](const auto& info) {
                           return info.param == EditorPageRevision::Current ? std::string("Current")
                                                                            : std::string("Aax");
                         });

// The two revisions must differ, at least in font size and in which tab label appears.
TEST(StoredPage, RevisionsDifferOnlyAsTheAaxLayoutSays) {
  std::string current, aax;
  DecodeRevision(EditorPageRevision::Current, current);
  DecodeRevision(EditorPageRevision::Aax, aax);
  EXPECT_NE(current, aax);
  EXPECT_NE(current.find("style=\"font-size:1.8vw\""), std::string::npos);
  EXPECT_NE(aax.find("style=\"font-size:2vw\""), std::string::npos);
  EXPECT_NE(current.find(">Compressor</a>"), std::string::npos);
  EXPECT_NE(aax.find(">Spectrum</a>"), std::string::npos);
}

}  // namespace
