#pragma once

// Foundation's search for the standard folders of a domain, for the one folder the plug-in asks for:
// the user's Application Support folder. Shapes follow Foundation's own call: an array of strings
// back, each string's UTF-8 text on request.
//
// On this machine the user's home folder is, in this order: the folder a test has set, the
// CFFIXED_USER_HOME environment variable (as on macOS), HOME, or the account's entry. The lookup
// creates nothing.

#include <string>
#include <utility>
#include <vector>

namespace foundation {

using NSUInteger = unsigned long;

enum NSSearchPathDirectory : NSUInteger { NSApplicationSupportDirectory = 14 };
enum NSSearchPathDomainMask : NSUInteger { NSUserDomainMask = 1 };

class NSString {
 public:
  explicit NSString(std::string text) : text(std::move(text)) {}
  // The text as zero-terminated UTF-8; valid as long as the string lives.
  const char* UTF8String() const { return text.c_str(); }

 private:
  std::string text;
};

class NSArray {
 public:
  NSArray() = default;
  explicit NSArray(std::vector<NSString> items) : items(std::move(items)) {}
  NSUInteger count() const { return items.size(); }
  // Foundation raises an exception for an index beyond the end; the stand-in gives null.
  const NSString* objectAtIndex(NSUInteger index) const { return index < items.size() ? &items[index] : nullptr; }

 private:
  std::vector<NSString> items;
};

// The folders of `directory` in the domains of `domainMask`, the user domain first. With
// `expandTilde` the home folder is written out; without it the path begins with "~". Folders the
// stand-in does not know give an empty array, as does a user without a home folder.
NSArray NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                            bool expandTilde);

// The user's home folder (empty when there is none).
NSString NSHomeDirectory();

// Test override of the home folder (UTF-8); null returns to the usual answer.
void SetHomeDirectory(const char* pathUtf8);

}  // namespace foundation
