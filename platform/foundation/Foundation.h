#pragma once

// Foundation's search for the standard folders of a domain, for the one folder the plug-in asks for:
// the user's Application Support folder. Shapes follow Foundation's own call: an array of strings
// back, each string's UTF-8 text on request.
//
// On this machine the user's home folder is, in this order: the folder a test has set, the
// CFFIXED_USER_HOME environment variable (as on macOS), HOME, or the account's entry. The lookup
// creates nothing.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

using NSUInteger = unsigned long;

enum NSSearchPathDirectory : NSUInteger { NSApplicationSupportDirectory = 14 };
enum NSSearchPathDomainMask : NSUInteger { NSUserDomainMask = 1 };

class NSString;

// The root of Foundation's objects as far as this system uses it: every object describes itself,
// which is what NSLog's %@ prints.
class NSObject {
 public:
  virtual ~NSObject() = default;
  virtual NSString description() const;
};

class NSString : public NSObject {
 public:
  explicit NSString(std::string text) : text(std::move(text)) {}
  // Nil (empty) for a null pointer or text that is not valid UTF-8, as Foundation gives nil.
  static std::optional<NSString> stringWithUTF8String(const char* utf8);
  // The text as zero-terminated UTF-8; valid as long as the string lives.
  const char* UTF8String() const { return text.c_str(); }
  NSString description() const override { return *this; }

 private:
  std::string text;
};

// A failure as Foundation and WebKit report it: a domain, a code and a sentence for people.
class NSError : public NSObject {
 public:
  NSError(std::string domain, long code, std::string localizedDescription)
      : domainText(std::move(domain)), codeValue(code), localized(std::move(localizedDescription)) {}
  const std::string& domain() const { return domainText; }
  long code() const { return codeValue; }
  const std::string& localizedDescription() const { return localized; }
  // Error Domain=<domain> Code=<code> "<localized description>"
  NSString description() const override;

 private:
  std::string domainText;
  long codeValue;
  std::string localized;
};

// An object as Objective-C code holds it through `id`, for the kinds that pass between a page and
// the plug-in: nil, NSNull, NSNumber (a boolean or a number), NSString, NSArray and NSDictionary of
// these. Immutable; copies share.
class Value {
 public:
  enum class Kind { Nil, Null, Boolean, Number, String, Array, Dictionary };

  Value() = default;  // nil
  // What WebKit makes of a value the page posted, given as its JSON text: objects become
  // dictionaries, arrays arrays, strings strings, numbers and booleans numbers, null NSNull. Text
  // that is not JSON gives nil.
  static Value FromJSONText(std::string_view json);

  // NSNumber numberWithBool:
  static Value numberWithBool(bool value);

  Kind kind() const;
  bool isNil() const { return kind() == Kind::Nil; }

  // An array's elements or a dictionary's entries (NSArray and NSDictionary count); 0 for the
  // other kinds.
  NSUInteger count() const;
  // NSArray objectAtIndex:; nil beyond the end and for any other kind (Foundation raises an
  // exception there).
  Value objectAtIndex(NSUInteger index) const;
  // NSDictionary allValues, in the order of the sorted keys; empty for any other kind.
  std::vector<Value> allValues() const;

 private:
  friend class NSJSONSerialization;
  struct Node;
  std::shared_ptr<const Node> node;
};

enum NSJSONWritingOptions : NSUInteger {
  NSJSONWritingPrettyPrinted = 1u << 0,
  NSJSONWritingSortedKeys = 1u << 1,
  NSJSONWritingFragmentsAllowed = 1u << 2,
};

class NSJSONSerialization {
 public:
  // Whether `object` can be written as JSON: an array or a dictionary at the top, holding only
  // strings, numbers, booleans, nulls, arrays and dictionaries (with string keys).
  static bool isValidJSONObject(const Value& object);
  // The JSON text (what NSData would hold) of `object`. With NSJSONWritingFragmentsAllowed a string,
  // number, boolean or null may stand alone too, and nil is written as null. Foundation raises an exception for an
  // object that isValidJSONObject refuses; the stand-in gives nothing and sets `error` instead. The stand-in writes the
  // keys of a dictionary sorted, whatever the options, and "/" as "\/", as Foundation does; pretty-printed text is
  // indented by two spaces, one member or element a line. The stand-in's checking and writing need no stack for the
  // value's depth (Foundation's own do: callers keep what they hand over shallow).
  static std::optional<std::string> dataWithJSONObject(const Value& object, NSUInteger options,
                                                       std::optional<NSError>* error = nullptr);
};

// Writes one line to standard error: the time, the process's name and ids, then the message
// formatted printf-style, where %@ takes a `const NSObject*` and prints its description ("(null)"
// for nil).
void NSLog(const char* format, ...);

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
