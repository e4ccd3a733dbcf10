/*
 * Checks iplug::StateBuffer, a growable byte buffer whose sizes and positions are int32. The tests
 * cover how capacity grows from empty, and how Resize, Clear, copies and moves treat the bytes.
 * They also check that Append writes values little-endian with no padding, and that Read,
 * ReadBytes and ReadText return the position just past what they read, or -1 when the data ends or
 * a position or length is out of range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "framework/StateBuffer.h"

using iplug::StateBuffer;

namespace {

// With granularity 4096 the recorded capacities rise by 4096 from 4000 up to 20384, then by 8192
// to 28576 and by 12288 to 40864.
TEST(StateBuffer, GrowsByTheWorkedCapacitiesWhenAppendedToFromEmpty) {
  StateBuffer b(4096);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.Data(), nullptr);
  std::vector<int32_t> seen;
  const uint8_t byte = 0x5A;
  while (b.Size() < 40000) {
    ASSERT_TRUE(b.AppendBytes(&byte, 1));
    // Only a changed capacity is pushed, so one that holds across many one-byte appends is
    // recorded once.
    if (seen.empty() || seen.back() != b.Capacity()) seen.push_back(b.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{4000, 8096, 12192, 16288, 20384, 28576, 40864}));
  // The capacity changes exactly when the size passes the old one.
  StateBuffer c(4096);
  std::vector<uint8_t> block(3999, 1);
  ASSERT_TRUE(c.AppendBytes(block.data(), 3999));
  ASSERT_TRUE(c.AppendBytes(&byte, 1));
  // A size of 4000 still fits the first capacity of 4000, and the 4001st byte forces the next one,
  // 8096.
  EXPECT_EQ(c.Capacity(), 4000);
  ASSERT_TRUE(c.AppendBytes(&byte, 1));
  EXPECT_EQ(c.Capacity(), 8096);
}

TEST(StateBuffer, GrowthRuleForSingleRequests) {
  struct Case {
    int32_t granularity;
    int32_t newSize;
    int32_t capacity;
  };
  const Case cases[] = {
      {4096, 1, 4000},
      {4096, 4000, 8096},  // a first request of exactly 4000 bytes
      {4096, 4001, 8096},
      {4096, 16289, 20384},
      {4096, 9 * 1024 * 1024, 9 * 1024 * 1024 + 4194304 - 96},  // the step is capped at 4 MiB
      {100, 50, 150},                                           // below 4096 the step is simply added
      {100, 1000, 1500},
  };
  // Each case starts from an empty buffer, so a single Resize alone decides the capacity.
  for (const Case& c : cases) {
    StateBuffer b(c.granularity);
    ASSERT_TRUE(b.Resize(c.newSize)) << c.newSize;
    EXPECT_EQ(b.Size(), c.newSize);
    EXPECT_EQ(b.Capacity(), c.capacity) << "granularity " << c.granularity << ", size " << c.newSize;
  }
}

TEST(StateBuffer, ResizeKeepsBytesNegativeSizeIsZeroAndClearReleases) {
  StateBuffer b;
  const char text[] = "abcdef";
  b.AppendBytes(text, 6);
  ASSERT_TRUE(b.Resize(3));
  EXPECT_EQ(b.Capacity(), 4000);  // never shrinks
  ASSERT_TRUE(b.Resize(5000));
  // Growing from 3 to 5000 bytes keeps the first three, and only those are checked, since the new
  // tail's content is not asserted.
  EXPECT_EQ(std::memcmp(b.Data(), "abc", 3), 0);
  ASSERT_TRUE(b.Resize(-7));
  EXPECT_EQ(b.Size(), 0);
  // Unlike a resize to zero, Clear also gives back the storage.
  b.Clear();
  EXPECT_EQ(b.Size(), 0);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.Data(), nullptr);
}

TEST(StateBuffer, AppendsLittleEndianWithoutAlignment) {
  StateBuffer b;
  b.AppendBytes("x", 1);
  b.Append(int32_t{0x01020304});
  b.Append(1.0f);
  b.Append(-2.5);
  // The offsets are "x" at 0, the int32 at 1 to 4, 1.0f (0x3F800000) at 5 to 8 and -2.5
  // (0xC004000000000000) at 9 to 16, so the double starts unaligned.
  const std::string expected = std::string("x") + std::string("\x04\x03\x02\x01", 4) +
                               std::string("\x00\x00\x80\x3F", 4) + std::string("\x00\x00\x00\x00\x00\x00\x04\xC0", 8);
  ASSERT_EQ(b.Size(), 17);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), 17), expected);

  int32_t i = 0;
  double d = 0;
  // Read returns the position just past the value: the int32 at 1 ends at 5, and the double at 9
  // ends at 17.
  EXPECT_EQ(b.Read(i, 1), 5);
  EXPECT_EQ(i, 0x01020304);
  EXPECT_EQ(b.Read(d, 9), 17);
  EXPECT_EQ(d, -2.5);
}

TEST(StateBuffer, AppendRefusesWhatCannotBeHadAndKeepsTheBuffer) {
  StateBuffer b;
  b.AppendBytes("ab", 2);
  EXPECT_TRUE(b.AppendBytes(nullptr, 0));
  // A null source with a nonzero count is refused, while null with count zero succeeds and appends
  // nothing.
  EXPECT_FALSE(b.AppendBytes(nullptr, 4));
  EXPECT_FALSE(b.AppendBytes("x", -1));
  EXPECT_FALSE(b.AppendBytes("x", INT_MAX));  // the size would pass the largest int32
  // After the refused appends, the size and bytes are still the two written first.
  EXPECT_EQ(b.Size(), 2);
  EXPECT_EQ(std::memcmp(b.Data(), "ab", 2), 0);
}

TEST(StateBuffer, ReadsReturnMinusOneAndLeaveTheOutputWhenTheDataEnds) {
  StateBuffer b;
  for (int k = 0; k < 3; ++k) b.Append(int32_t{7 + k});  // 12 bytes
  struct Case {
    int32_t pos;
    int32_t intResult;
    int32_t doubleResult;
  };
  // With 12 bytes, an int32 at 8 ends exactly at 12 and fits, while a double there would need 16.
  // Position 9 fails for both.
  const Case cases[] = {
      {0, 4, 8}, {4, 8, 12}, {8, 12, -1}, {9, -1, -1}, {12, -1, -1}, {-1, -1, -1}, {INT_MIN, -1, -1}, {INT_MAX, -1, -1},
  };
  for (const Case& c : cases) {
    int32_t i = -99;
    double d = -99.0;
    EXPECT_EQ(b.Read(i, c.pos), c.intResult) << c.pos;
    // A failed read leaves the output holding its sentinel, -99.
    if (c.intResult < 0) {
      EXPECT_EQ(i, -99) << c.pos;
    }
    EXPECT_EQ(b.Read(d, c.pos), c.doubleResult) << c.pos;
    if (c.doubleResult < 0) {
      EXPECT_EQ(d, -99.0) << c.pos;
    }
  }
  char run[12] = {};
  EXPECT_EQ(b.ReadBytes(run, 12, 0), 12);
  EXPECT_EQ(b.ReadBytes(run, 13, 0), -1);
  EXPECT_EQ(b.ReadBytes(run, -1, 0), -1);
  EXPECT_EQ(b.ReadBytes(run, INT_MAX, 4), -1);  // pos + count must not wrap around
  // Reading zero bytes at the very end succeeds and returns the end position, 12.
  EXPECT_EQ(b.ReadBytes(run, 0, 12), 12);

  StateBuffer empty;
  int32_t i = 5;
  EXPECT_EQ(empty.Read(i, 0), -1);
  EXPECT_EQ(i, 5);
}

TEST(StateBuffer, ReadTextChecksTheLengthWithoutOverflow) {
  auto withLength = [](int32_t length, const std::string& body) {
    StateBuffer b;
    b.Append(length);
    b.AppendBytes(body.data(), static_cast<int32_t>(body.size()));
    return b;
  };
  struct Case {
    const char* what;
    StateBuffer buffer;
    int32_t pos;
    int32_t result;
    std::string text;
  };
  std::vector<Case> cases;
  // The result is pos + 4 + length, so "abc" at 0 gives 0 + 4 + 3 = 7.
  cases.push_back({"exact fit", withLength(3, "abc"), 0, 7, "abc"});
  cases.push_back({"bytes after the text", withLength(2, "abc"), 0, 6, "ab"});
  cases.push_back({"empty text", withLength(0, ""), 0, 4, ""});
  // The result counts all five stored bytes, giving 9, though the text stops at the zero byte.
  cases.push_back({"ends at a zero byte", withLength(5, std::string("ab\0cd", 5)), 0, 9, "ab"});
  // Every failing case expects the output emptied rather than left as "previous".
  cases.push_back({"one byte short", withLength(4, "abc"), 0, -1, ""});
  cases.push_back({"negative length", withLength(-1, "abc"), 0, -1, ""});
  cases.push_back({"length that would wrap", withLength(INT_MAX, "abc"), 0, -1, ""});
  cases.push_back({"length field cut off", StateBuffer(), 0, -1, ""});
  cases.push_back({"negative position", withLength(3, "abc"), -4, -1, ""});
  cases.push_back({"position past the end", withLength(3, "abc"), 6, -1, ""});
  for (Case& c : cases) {
    std::string text = "previous";
    EXPECT_EQ(c.buffer.ReadText(text, c.pos), c.result) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
  }
  // A position inside the buffer: the chunk that starts there.
  StateBuffer b;
  b.AppendBytes("hdr", 3);
  b.Append(int32_t{2});
  b.AppendBytes("hi", 2);
  std::string text;
  // The length field sits at 3 to 6 and "hi" at 7 and 8, so the result is 9.
  EXPECT_EQ(b.ReadText(text, 3), 9);
  EXPECT_EQ(text, "hi");
}

TEST(StateBuffer, CopiesAndMovesOwnTheirBytes) {
  StateBuffer a;
  a.AppendBytes("state", 5);
  StateBuffer copy(a);
  StateBuffer assigned;
  assigned = a;
  // Clearing and refilling the source shows that the copy and the assigned buffer hold bytes of
  // their own.
  a.Clear();
  a.AppendBytes("other", 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.Data()), 5), "state");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(assigned.Data()), 5), "state");
  StateBuffer moved(std::move(copy));
  EXPECT_EQ(moved.Size(), 5);
  EXPECT_EQ(copy.Size(), 0);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  EXPECT_EQ(copy.Data(), nullptr);
}

}  // namespace
