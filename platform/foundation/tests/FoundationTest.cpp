// Foundation's Application Support lookup: the home folder from the test override, the macOS
// environment override or HOME; the tilde; folders the stand-in does not know.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Foundation.h"

using namespace foundation;

namespace {

// Sets an environment variable for its lifetime (unsetting it for a null value) and, when
// destroyed, puts back the earlier value or its absence.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name(name) {
    // Copied at once, because the pointer getenv returns may not survive the setenv or unsetenv
    // that follows.
    if (const char* old = std::getenv(name)) previous = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (previous)
      setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

std::string First(bool expandTilde = true) {
  const NSArray folders =
      NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, expandTilde);
  return folders.count() > 0 ? folders.objectAtIndex(0)->UTF8String() : "<none>";
}

TEST(FoundationFolders, ApplicationSupportInTheHomeFolder) {
  struct Case {
    const char* what;
    const char* fixedHome;
    const char* home;
    const char* expected;
  };
  // Each case sets both CFFIXED_USER_HOME and HOME. A null leaves that variable unset, while an
  // empty one is set but skipped by the lookup. In the root case "/" is emptied, so the suffix
  // alone gives "/Library/Application Support".
  const Case cases[] = {
      {"HOME", nullptr, "/Users/tester", "/Users/tester/Library/Application Support"},
      {"the macOS override comes first", "/tmp/fixed", "/Users/tester", "/tmp/fixed/Library/Application Support"},
      {"an empty override is passed over", "", "/Users/tester", "/Users/tester/Library/Application Support"},
      {"a trailing slash is dropped", nullptr, "/Users/tester/", "/Users/tester/Library/Application Support"},
      {"non-ASCII", nullptr, "/Users/J\xC3\xB6rg", "/Users/J\xC3\xB6rg/Library/Application Support"},
      {"the root", nullptr, "/", "/Library/Application Support"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each case's environment is restored before the next case sets
    // its own; HOME is restored first, then CFFIXED_USER_HOME.
    ScopedVariable fixed("CFFIXED_USER_HOME", c.fixedHome);
    ScopedVariable home("HOME", c.home);
    // These expectations hold only while no test override is set, since the override takes
    // precedence over both variables.
    EXPECT_EQ(First(), c.expected) << c.what;
  }
}

TEST(FoundationFolders, TestOverrideTildeAndUnknownFolders) {
  ScopedVariable home("HOME", "/Users/tester");
  // The override wins over HOME, both for the search and for NSHomeDirectory.
  SetHomeDirectory("/tmp/test-home");
  EXPECT_EQ(First(), "/tmp/test-home/Library/Application Support");
  EXPECT_EQ(std::string(NSHomeDirectory().UTF8String()), "/tmp/test-home");
  // Without expansion the home folder is not consulted at all, so the override does not appear.
  EXPECT_EQ(First(false), "~/Library/Application Support");
  // Cleared before the test ends; if left set, it would decide the home folder for every later
  // test in the process.
  SetHomeDirectory(nullptr);
  EXPECT_EQ(First(), "/Users/tester/Library/Application Support");

  const NSArray other =
      NSSearchPathForDirectoriesInDomains(static_cast<NSSearchPathDirectory>(9), NSUserDomainMask, true);
  EXPECT_EQ(other.count(), 0u);
  EXPECT_EQ(other.objectAtIndex(0), nullptr);
  const NSArray system =
      NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, static_cast<NSSearchPathDomainMask>(8), true);
  EXPECT_EQ(system.count(), 0u);
}

}  // namespace

namespace {

TEST(FoundationStrings, OnlyWellFormedUtf8MakesAString) {
  const struct {
    const char* text;
    bool made;
  } cases[] = {
      {"SPVFD(3, 0.500000)", true}, {"J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x8E\xB5", true}, {"", true},
      {"cut \xC3", false},          // a character cut short
      {"\xE9t\xE9", false},         // Latin-1
      {"\xC0\xAF", false},          // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    // Accepted text must come back byte for byte; rejected text gives no string at all.
    const auto made = NSString::stringWithUTF8String(c.text);
    EXPECT_EQ(made.has_value(), c.made) << c.text;
    if (made) {
      EXPECT_STREQ(made->UTF8String(), c.text);
    }
  }
  EXPECT_FALSE(NSString::stringWithUTF8String(nullptr));
}

TEST(FoundationJson, WritingWhatThePagePosted) {
  // In the first case the keys come out sorted (msg, paramIdx, value), though they were posted in
  // another order; in the second, "/" is written "\/". Top-level strings, numbers and null are
  // refused unless NSJSONWritingFragmentsAllowed is set. Text that is not JSON gives nil, which is
  // refused too.
  const struct {
    const char* posted;
    NSUInteger options;
    const char* written;  // null: refused
  } cases[] = {
      {R"({"value":0.5,"msg":"SPVFUI","paramIdx":3})", NSJSONWritingPrettyPrinted,
       "{\n  \"msg\": \"SPVFUI\",\n  \"paramIdx\": 3,\n  \"value\": 0.5\n}"},
      {R"({"msg":"SAMFUI","data":"a/b+"})", 0, R"({"data":"a\/b+","msg":"SAMFUI"})"},
      {R"([true,null,"x"])", NSJSONWritingPrettyPrinted, "[\n  true,\n  null,\n  \"x\"\n]"},
      {R"({})", NSJSONWritingPrettyPrinted, "{}"},
      {R"("a plain string")", NSJSONWritingPrettyPrinted, nullptr},
      {"42", 0, nullptr},
      {"null", 0, nullptr},
      {"not json", 0, nullptr},
      {R"("fragment")", NSJSONWritingFragmentsAllowed, R"("fragment")"},
      {"2.5", NSJSONWritingFragmentsAllowed, "2.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    const Value body = Value::FromJSONText(c.posted);
    std::optional<NSError> error;
    const auto data = NSJSONSerialization::dataWithJSONObject(body, c.options, &error);
    // A refused value must give no text and an error in NSCocoaErrorDomain; a written one must
    // leave the error unset.
    if (c.written) {
      ASSERT_TRUE(data);
      EXPECT_EQ(*data, c.written);
      EXPECT_FALSE(error);
    } else {
      EXPECT_FALSE(data);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    }
  }
  // Nil with fragments allowed is written as null; the error pointer is left at its default, null.
  EXPECT_EQ(NSJSONSerialization::dataWithJSONObject(Value(), NSJSONWritingFragmentsAllowed), "null");
  EXPECT_EQ(Value::numberWithBool(true).kind(), Value::Kind::Boolean);
}

// The writer walks the value with a list of its own, not with the thread's stack: a value nested a
// million deep is checked and written like any other.
TEST(FoundationJson, DeepValuesAreWrittenWithoutRecursion) {
  constexpr size_t kDepth = 1000000;
  std::string opening, closing;
  // Even steps open a dictionary with the key "k/" and odd steps open an array, so the innermost
  // container (step 999999) is an array holding 0.5.
  for (size_t i = 0; i < kDepth; ++i) opening += (i % 2 ? "[" : "{\"k/\":");
  // Closing mirrors opening from the inside out: i = 1000000 checks 999999, which is odd, and
  // closes that innermost array with "]".
  for (size_t i = kDepth; i > 0; --i) closing += ((i - 1) % 2 ? "]" : "}");
  // Only the solidus in each key differs in the compact form.
  std::string expected;
  for (char c : opening + "0.5" + closing) {
    if (c == '/') expected += '\\';
    expected += c;
  }
  const Value deep = Value::FromJSONText(opening + "0.5" + closing);
  ASSERT_EQ(deep.kind(), Value::Kind::Dictionary);
  // isValidJSONObject walks all million levels as well, before the writer does.
  EXPECT_TRUE(NSJSONSerialization::isValidJSONObject(deep));
  const auto data = NSJSONSerialization::dataWithJSONObject(deep, 0);
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, expected);
}

TEST(FoundationJson, PrettyPrintingAsFoundationLaysItOut) {
  // Empty containers stay on one line as "{}" or "[]", and each level indents two more spaces.
  // Non-ASCII text is written as UTF-8, while control characters are escaped.
  const struct {
    const char* posted;
    const char* written;
  } cases[] = {
      {R"({"a":[1,{"b":[]},{}],"c":{"d":null}})",
       "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    },\n    {}\n  ],\n  \"c\": {\n    \"d\": null\n  }\n}"},
      {R"([[["x"]],[]])", "[\n  [\n    [\n      \"x\"\n    ]\n  ],\n  []\n]"},
      {R"({"\u00e9\n":"\t\u0001"})", "{\n  \"\u00e9\\n\": \"\\t\\u0001\"\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    const auto data =
        NSJSONSerialization::dataWithJSONObject(Value::FromJSONText(c.posted), NSJSONWritingPrettyPrinted);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, c.written);
  }
}

TEST(FoundationJson, ArraysAndDictionariesOpenToTheirElements) {
  const Value v = Value::FromJSONText(R"({"b":[1,"two",null],"a":true})");
  ASSERT_EQ(v.kind(), Value::Kind::Dictionary);
  EXPECT_EQ(v.count(), 2u);
  // allValues follows the sorted keys: "a" precedes "b", so the boolean comes first even though it
  // was posted last.
  const std::vector<Value> values = v.allValues();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].kind(), Value::Kind::Boolean) << "in the order of the sorted keys";
  ASSERT_EQ(values[1].kind(), Value::Kind::Array);
  const Value array = values[1];
  EXPECT_EQ(array.count(), 3u);
  EXPECT_EQ(array.objectAtIndex(0).kind(), Value::Kind::Number);
  EXPECT_EQ(array.objectAtIndex(1).kind(), Value::Kind::String);
  EXPECT_EQ(array.objectAtIndex(2).kind(), Value::Kind::Null);
  EXPECT_TRUE(array.objectAtIndex(3).isNil()) << "beyond the end";
  EXPECT_TRUE(v.objectAtIndex(0).isNil()) << "a dictionary has no indexes";
  EXPECT_TRUE(array.allValues().empty()) << "an array has no keys";
  EXPECT_EQ(Value().count(), 0u);
  EXPECT_EQ(Value::FromJSONText("\"text\"").count(), 0u);
  // The element outlives the value it came from.
  Value kept;
  {
    // outer is destroyed at the closing brace, yet kept still holds the parsed whole it was taken
    // from.
    const Value outer = Value::FromJSONText(R"([["inner"]])");
    kept = outer.objectAtIndex(0);
  }
  EXPECT_EQ(NSJSONSerialization::dataWithJSONObject(kept, 0), R"(["inner"])");
}

TEST(FoundationLog, OneLineOnStandardErrorWithObjectsDescribed) {
  const NSError error("WKErrorDomain", 4, "A JavaScript exception occurred");
  const NSString text("words");
  testing::internal::CaptureStderr();
  NSLog("Error %@", &error);
  // %.2f gives 0.50, a null %@ gives "(null)", and "%%" gives a single percent sign.
  NSLog("%s %d %.2f %@ %@ 100%%", "mixed", -7, 0.5, &text, static_cast<const NSObject*>(nullptr));
  const std::string out = testing::internal::GetCapturedStderr();
  const auto firstEnd = out.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  const std::string first = out.substr(0, firstEnd);
  const std::string second = out.substr(firstEnd + 1);
  // The search starts from "] ", which ends the header's process and thread ids, so the check
  // ignores the time and the program name.
  EXPECT_NE(first.find("] Error Error Domain=WKErrorDomain Code=4 \"A JavaScript exception occurred\""),
            std::string::npos)
      << first;
  EXPECT_NE(second.find("] mixed -7 0.50 words (null) 100%\n"), std::string::npos) << second;
  // The only newline in the line is the one NSLog adds at the end.
  EXPECT_EQ(second.find('\n'), second.size() - 1) << "one line each";
}

}  // namespace
