#pragma once
// Primitive types, result codes and constants of the VST 3 binary interface.
//
// These are our own declarations, written to be binary compatible with what VST 3 hosts
// expect on x86-64. Only sizes, signedness and register classes matter to the ABI; the
// names follow the published documentation so the code reads like any other VST 3 code.
//
// Where the published interface passes an argument by reference, these declarations take a
// pointer: the two are the same on the wire, and a pointer can be checked for null before it
// is used, which a reference from a faulty host cannot.
//
// The result codes that mean success or a plain no are the same on every platform and live
// here. The error codes differ between Windows (COM's HRESULTs) and everyone else; they come
// with the byte order of identifiers in Conventions.h, chosen per binary at link time.

#include <cstdint>

namespace Steinberg {

using int8 = char;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;

using tresult = int32;
// One byte on the wire; a C++ bool would be too, but hosts may pass any non-zero value.
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using TSize = int64;
using UCoord = int32;

// Success and the plain no of yes/no questions: the same values on every platform, so they stay
// compile-time constants (usable in switch labels and static_asserts).
enum : tresult {
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
};

enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

namespace Vst {

// The published interface also names the string types inside Vst.
using TChar = Steinberg::TChar;
using String128 = Steinberg::String128;

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using KnobMode = int32;
using AttrID = const char8*;

inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr ParamID kMinParamId = 0;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFFu;
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum ComponentFlags : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };
enum KnobModes : int32 { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

enum RestartFlags : int32 {
  kReloadComponent = 0x001,
  kIoChanged = 0x002,
  kParamValuesChanged = 0x004,
  kLatencyChanged = 0x008,
  kParamTitlesChanged = 0x010,
  kMidiCCAssignmentChanged = 0x020,
  kNoteExpressionChanged = 0x040,
  kIoTitlesChanged = 0x080,
  kPrefetchableSupportChanged = 0x100,
  kRoutingInfoChanged = 0x200,
  kKeyswitchChanged = 0x400,
  kParamIDMappingChanged = 0x800,
};

namespace SpeakerArr {
inline constexpr Speaker kSpeakerL = 1ull << 0;
inline constexpr Speaker kSpeakerR = 1ull << 1;
inline constexpr Speaker kSpeakerC = 1ull << 2;
inline constexpr Speaker kSpeakerLfe = 1ull << 3;
inline constexpr Speaker kSpeakerLs = 1ull << 4;
inline constexpr Speaker kSpeakerRs = 1ull << 5;
inline constexpr Speaker kSpeakerM = 1ull << 19;

inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// Hosts do not agree on the bits for mono (Ardour sends bit 0 instead of kSpeakerM), so an
// arrangement is judged by how many speakers it holds.
constexpr int32 getChannelCount(SpeakerArrangement arr) {
  int32 n = 0;
  for (; arr != 0; arr &= arr - 1) ++n;
  return n;
}
}  // namespace SpeakerArr

}  // namespace Vst
}  // namespace Steinberg
