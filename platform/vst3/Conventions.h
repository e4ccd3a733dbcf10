#pragma once
// The two conventions of the VST 3 binary interface: how the four words of an identifier become
// its 16 bytes, and the values of the error codes. Windows speaks COM (the GUID memory image,
// HRESULTs); Linux and macOS store the words big-endian and use small integers.
//
// Which one a binary speaks is decided when it is linked, not when it is compiled: the shared
// code (the vst3 wrapper, the product, the test fakes) is compiled once and asks
// PlatformConventions(), which each binary defines exactly once: a module in its platform
// profile's folder (win/, mac/), a host or test program in its own sources. Nothing in a header
// changes meaning between translation units, so one compiled object serves every binary.
//
// A host that loads modules of either platform does not rely on its own answer: it reads the
// conventions of each module it talks to and uses them explicitly (Raw(order), In(conventions)).

#include "platform/vst3/Types.h"

namespace Steinberg {

// How an identifier's four words become its 16 bytes (see Uid.h).
enum class UidByteOrder : uint8 {
  BigEndianWords,  // Linux, macOS: each word big-endian, words in order
  ComGuid,         // Windows: the memory image of a GUID
};

struct Conventions {
  UidByteOrder iidOrder;
  // The result codes whose values differ between the platforms.
  tresult noInterface;
  tresult invalidArgument;
  tresult notImplemented;
  tresult internalError;
  tresult notInitialized;
  tresult outOfMemory;

  constexpr bool operator==(const Conventions&) const = default;
};

// Windows: COM's HRESULTs (negative when read as a signed 32-bit value).
inline constexpr Conventions kComConventions{
    UidByteOrder::ComGuid,
    static_cast<tresult>(0x80004002u),  // E_NOINTERFACE
    static_cast<tresult>(0x80070057u),  // E_INVALIDARG
    static_cast<tresult>(0x80004001u),  // E_NOTIMPL
    static_cast<tresult>(0x80004005u),  // E_FAIL
    static_cast<tresult>(0x8000FFFFu),  // E_UNEXPECTED
    static_cast<tresult>(0x8007000Eu),  // E_OUTOFMEMORY
};

// Linux and macOS.
inline constexpr Conventions kNonComConventions{
    UidByteOrder::BigEndianWords, -1, 2, 3, 4, 5, 6,
};

// The conventions of the binary this code is linked into. Defined once per binary, never inline:
// an inline definition would let two translation units disagree.
const Conventions& PlatformConventions();

// One of the codes that differ between the platforms. It converts to the value of the binary's
// own conventions wherever a tresult is wanted (`return kNoInterface;`, `r == kNotImplemented`);
// In() gives the value another party's conventions use. It is no constant expression on
// purpose: a switch label or static_assert on it would freeze one platform's value into code
// that is compiled once for both.
class ConventionalResult {
 public:
  explicit constexpr ConventionalResult(tresult Conventions::*which) : code(which) {}

  operator tresult() const { return PlatformConventions().*code; }
  constexpr tresult In(const Conventions& conventions) const { return conventions.*code; }

 private:
  tresult Conventions::*code;
};

inline constexpr ConventionalResult kNoInterface{&Conventions::noInterface};
inline constexpr ConventionalResult kInvalidArgument{&Conventions::invalidArgument};
inline constexpr ConventionalResult kNotImplemented{&Conventions::notImplemented};
inline constexpr ConventionalResult kInternalError{&Conventions::internalError};
inline constexpr ConventionalResult kNotInitialized{&Conventions::notInitialized};
inline constexpr ConventionalResult kOutOfMemory{&Conventions::outOfMemory};

}  // namespace Steinberg
