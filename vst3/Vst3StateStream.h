#pragma once

// The plug-in's state in a VST 3 host stream: the JSON state chunk followed by a 32-bit
// little-endian word that holds the framework's processing bypass (1 on, 0 off). The plug-in's
// own "Bypass" parameter travels inside the chunk like any other parameter.
//
// Hosts hand the plug-in a stream positioned where its state begins, which need not be the
// stream's start (Ardour writes its own header first), so every position here counts from the
// place the plug-in's state began.

#include <functional>

#include "framework/IPluginBase.h"
#include "platform/vst3/FUnknown.h"
#include "vst3/BypassParam.h"

namespace iplug {

// Sets the controller's host-side parameter object for `id` (a parameter index, or the id of the
// framework's bypass parameter) to a normalised value. The callee skips ids it has no object for.
using HostParameterSetter = std::function<void(Steinberg::uint32 id, double normalised)>;

namespace vst3state {

// Size of each read while a restore copies the stream.
inline constexpr Steinberg::int32 kReadBlockSize = 128;
// A restore copies at most this many bytes from where the state begins. A state is a few hundred
// bytes: a host that hands over its whole project blob still gets the part that matters, a state
// that does not fit is refused, and a stream that never ends costs neither time nor memory.
inline constexpr Steinberg::int32 kMaxCopiedBytes = 1 << 20;
// The host whose streams report errors together with good data: for it, delivered bytes are kept
// whatever the read's result.
inline constexpr HostKind kHostKeepsFailedReads = HostKind::WaveLab;

}  // namespace vst3state

// getState: writes the chunk and then the bypass word. kResultOk when both were written,
// kResultFalse when the state writer reported nothing (then nothing is written) or the stream
// refused a write, kInvalidArgument for a null stream.
Steinberg::tresult WriteStateToStream(const IPluginBase& plugin, bool processingBypassed, Steinberg::IBStream* stream);

// setState: copies the stream into a buffer in reads of 128 bytes, checks that it holds a whole state
// followed by a whole bypass word (whatever it holds), or by nothing at all, and only then stores the
// values, runs the hooks, brings the controller up to date and runs StateRestored. Anything less
// changes nothing and reports failure.
bool RestoreStateFromStream(IPluginBase& plugin, Steinberg::IBStream* stream,
                            const HostParameterSetter& setHostParameter);
// The same with the host result code: kResultOk, kResultFalse, or kInvalidArgument for a null stream.
Steinberg::tresult SetStateFromStream(IPluginBase& plugin, Steinberg::IBStream* stream,
                                      const HostParameterSetter& setHostParameter);

// Gives every parameter's host-side object its current normalised value (snapped, clamped), then
// the bypass parameter object the bypass word, limited to 0..1. Tells the host nothing.
void SyncControllerParameters(const IPluginBase& plugin, Steinberg::int32 bypassWord,
                              const HostParameterSetter& setHostParameter);

// The controller side of a single-component effect. Component and controller are one object and
// share the parameter values, so the component state the host hands the controller (the bytes it
// has just given setState, or just got from getState) is not applied a second time. A whole state
// that differs from the values in force is applied, all or nothing, as setState would; then the
// controller's objects are brought up to date. kResultOk when the stream held a whole state and its
// bypass word, kResultFalse otherwise (nothing changed), kInvalidArgument for a null stream.
Steinberg::tresult SetComponentStateFromStream(IPluginBase& plugin, Steinberg::IBStream* stream,
                                               const HostParameterSetter& setHostParameter);

// Controller state: everything lives in the component state, so the controller writes nothing and
// accepts any stream without reading it.
Steinberg::tresult WriteControllerStateToStream(Steinberg::IBStream* stream);
Steinberg::tresult ReadControllerStateFromStream(Steinberg::IBStream* stream);

}  // namespace iplug
