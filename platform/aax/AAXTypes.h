#pragma once
// Primitive types, result codes, four-character codes and stem formats of our AAX stand-in.
//
// AAX modules only run inside AAX hosts on Windows and macOS; on this machine the module and the
// test host that loads it are both ours, so nothing here has to match a vendor binary layout.
// The names follow the SDK's habits (AAX_ prefix, AAX_e enumerators, AAX_C types) so the
// plug-in's AAX wrapper reads like any other AAX code; the numeric values are the ones AAX hosts
// see and store, and those must not change.

#include <array>
#include <cstdint>

// What every AAX call answers: 0 for success, a negative code otherwise. Several describe steps
// are ORed together into one result, so a caller tests for "not 0" rather than for one code.
using AAX_Result = std::int32_t;

enum AAX_EError : AAX_Result {
  AAX_SUCCESS = 0,
  // Set-by-identifier with an identifier the effect does not know.
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  // A call that needed an object got none (a collection without descriptors, a null pointer).
  AAX_ERROR_NULL_OBJECT = -20004,
  // A chunk index beyond the effect's chunk count.
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  // A chunk ID the effect does not own, or a chunk that could not be produced.
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  // A hook nobody filled in; also the answer behind the module's class-factory entry.
  AAX_ERROR_UNIMPLEMENTED = -20009,
  // An argument the call cannot take, such as a view size that names no window.
  AAX_ERROR_INVALID_ARGUMENT = -20011,
  // A chunk of the effect's own ID whose data the effect cannot read (cut short, damaged, empty).
  AAX_ERROR_MALFORMED_CHUNK = -20026,
  // An exception escaped the plug-in's describe entry and was caught by the registration.
  AAX_ERROR_UNKNOWN_EXCEPTION = -20042,
};

// Four-character codes (manufacturer, product, plug-in type, chunk and notification IDs) are
// 32-bit values with the first character in the most significant byte, so 'VrLk' is 0x56724C6B
// whatever the byte order of the machine.
using AAX_CTypeID = std::uint32_t;

constexpr AAX_CTypeID AAX_FourCC(const char (&code)[5]) {
  return (AAX_CTypeID(static_cast<unsigned char>(code[0])) << 24) |
         (AAX_CTypeID(static_cast<unsigned char>(code[1])) << 16) |
         (AAX_CTypeID(static_cast<unsigned char>(code[2])) << 8) | AAX_CTypeID(static_cast<unsigned char>(code[3]));
}

// The four characters back as text, for logs and recorded calls.
constexpr std::array<char, 5> AAX_FourCCText(AAX_CTypeID id) {
  return {static_cast<char>((id >> 24) & 0xFF), static_cast<char>((id >> 16) & 0xFF),
          static_cast<char>((id >> 8) & 0xFF), static_cast<char>(id & 0xFF), '\0'};
}

// Parameter identifiers are NUL-terminated texts ("MasterBypassID", "1" ... "20"); hosts store
// automation and settings under them, so they outlive any index.
using AAX_CParamID = const char*;

// The effect identifier under which a collection lists an effect ("com.Vorlak.aax.VorlakK52").
using AAX_CEffectID = const char*;

// A slot number in a processing context (see AAXDescription.h).
using AAX_CFieldIndex = std::int32_t;

// Value of one component property. Four-character codes and stem formats are stored as their
// 32-bit pattern.
using AAX_CPropertyValue = std::int32_t;

// A stem format carries a layout index in its upper 16 bits and the channel count in its lower
// 16 bits. Only the formats this plug-in's buses need are named; the other codes hosts know are
// composed with AAX_StemFormat by whoever needs them.
enum AAX_EStemFormat : std::uint32_t {
  AAX_eStemFormat_Mono = 0x00000001,
  AAX_eStemFormat_Stereo = 0x00010002,
  // No format: a bus whose channel count has no code.
  AAX_eStemFormat_None = 0xFF9C0000,
};

constexpr AAX_EStemFormat AAX_StemFormat(std::uint16_t layoutIndex, std::uint16_t channelCount) {
  return static_cast<AAX_EStemFormat>((std::uint32_t(layoutIndex) << 16) | channelCount);
}

constexpr int AAX_StemFormatChannelCount(AAX_EStemFormat format) { return static_cast<int>(format & 0xFFFFu); }

static_assert(AAX_StemFormat(0, 1) == AAX_eStemFormat_Mono && AAX_StemFormat(1, 2) == AAX_eStemFormat_Stereo);
static_assert(AAX_StemFormatChannelCount(AAX_eStemFormat_None) == 0);

// Effect categories a descriptor can be filed under. A compressor is a dynamics effect.
enum AAX_EPlugInCategory : std::uint32_t {
  AAX_ePlugInCategory_Dynamics = 2,
};

// Notifications a host sends to an effect instance, identified by four-character codes.
enum AAX_ENotificationEvent : AAX_CTypeID {
  // The instance's track got a (new) name. The payload is the name's text: size bytes of UTF-8,
  // with or without a terminating NUL.
  AAX_eNotificationEvent_TrackNameChanged = AAX_FourCC("AXtn"),
};
static_assert(AAX_eNotificationEvent_TrackNameChanged == 0x4158746E);

// Root of every object a module hands to the host. The host deletes what it was given through
// this base, so the destructor is virtual; the host tells the kinds apart with dynamic_cast.
class AAX_IObject {
 public:
  virtual ~AAX_IObject() = default;
};
