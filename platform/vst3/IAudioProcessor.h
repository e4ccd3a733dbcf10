/*
 * Declares the processing interfaces and the plain structs passed through them, each struct pinned
 * by static_asserts to the size, alignment and field offsets the binary interface fixes. A host
 * describes its set-up in ProcessSetup, then hands IAudioProcessor::process a ProcessData per
 * block; that struct points at the bus buffers, the parameter-change and event lists, and a
 * ProcessContext. Parameter automation arrives as one IParamValueQueue per parameter, reached by
 * index through IParameterChanges.
 */
#pragma once
// The processing side: set-up, per-block data, parameter automation queues and events.

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Vst {

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
// Three int32 fields fill 12 bytes, so 4 bytes of padding put the 8-byte sampleRate at offset 16
// and the total at 24; reordering the fields would move it.
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8);
static_assert(offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16);

// The union holds one pointer to an array of channel pointers; which member is valid follows the
// block's symbolicSampleSize, and reading the other reinterprets the buffers. After the int32
// numChannels, 4 bytes of padding align silenceFlags to offset 8.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
static_assert(sizeof(AudioBusBuffers) == 24 && alignof(AudioBusBuffers) == 8);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8 && offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct FrameRate {
  enum FrameRateFlags : uint32 { kPullDownRate = 1 << 0, kDropRate = 1 << 1 };
  uint32 framesPerSecond;
  uint32 flags;
};
static_assert(sizeof(FrameRate) == 8 && alignof(FrameRate) == 4);

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};
static_assert(sizeof(Chord) == 4 && alignof(Chord) == 2);

// The Valid bits in state tell which fields carry meaning for the block. The asserted offsets show
// the padding: 4 bytes after state put sampleRate at 8, chord takes bytes 88 to 91, and 4 trailing
// bytes after samplesToNextClock at 104 round the size up to 112.
struct ProcessContext {
  enum StatesAndFlags : uint32 {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };

  uint32 state;
  SampleRate sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;  // spelled as hosts know it
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};
static_assert(sizeof(ProcessContext) == 112 && alignof(ProcessContext) == 8);
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16 &&
              offsetof(ProcessContext, systemTime) == 24 && offsetof(ProcessContext, continousTimeSamples) == 32 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
              offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
              offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);

// Host-side queue of one parameter's automation points within a block. Borrowed: never released.
class IParamValueQueue : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

  virtual ParamID getParameterId() = 0;                                               // 3
  virtual int32 getPointCount() = 0;                                                  // 4
  // Each point comes back through the two out pointers; index counts from 0 up to below
  // getPointCount().
  virtual tresult getPoint(int32 index, int32* sampleOffset, ParamValue* value) = 0;  // 5
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32* index) = 0;   // 6
};

class IParameterChanges : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

  virtual int32 getParameterCount() = 0;                                            // 3
  virtual IParamValueQueue* getParameterData(int32 index) = 0;                      // 4
  // The parameter ID is passed by pointer; the queue for it is returned and its position written
  // to index, so later calls can fetch it again with getParameterData.
  virtual IParamValueQueue* addParameterData(const ParamID* id, int32* index) = 0;  // 5
};

// An effect without event buses never looks inside an event.
struct Event;

// getEvent only takes a pointer, so the incomplete Event is enough to declare this interface; code
// that calls it has to complete Event first to supply the storage.
class IEventList : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

  virtual int32 getEventCount() = 0;                    // 3
  virtual tresult getEvent(int32 index, Event* e) = 0;  // 4
  virtual tresult addEvent(Event* e) = 0;               // 5
};

// Five int32 counts fill 20 bytes, so padding puts the inputs pointer at 24; numInputs and
// numOutputs give the lengths of the inputs and outputs arrays.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
static_assert(sizeof(ProcessData) == 80 && alignof(ProcessData) == 8);
static_assert(offsetof(ProcessData, numOutputs) == 16 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
              offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72);

// Derives straight from FUnknown, so its slots start at 3; canProcessSampleSize takes the same
// kind of symbolic sample size that ProcessSetup and ProcessData carry.
class IAudioProcessor : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                     int32 numOuts) = 0;                                          // 3
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) = 0;  // 4
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;                             // 5
  virtual uint32 getLatencySamples() = 0;                                                         // 6
  virtual tresult setupProcessing(ProcessSetup* setup) = 0;                                       // 7
  virtual tresult setProcessing(TBool state) = 0;                                                 // 8
  virtual tresult process(ProcessData* data) = 0;                                                 // 9
  virtual uint32 getTailSamples() = 0;                                                            // 10
};

class IProcessContextRequirements : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

  // These bits are ORed into the value getProcessContextRequirements returns. They are not the
  // ProcessContext state bits: kNeedTempo is 1 << 6 while kTempoValid is 1 << 10, so one set
  // cannot be copied into the other.
  enum Flags : uint32 {
    kNeedSystemTime = 1 << 0,
    kNeedContinousTimeSamples = 1 << 1,
    kNeedProjectTimeMusic = 1 << 2,
    kNeedBarPositionMusic = 1 << 3,
    kNeedCycleMusic = 1 << 4,
    kNeedSamplesToNextClock = 1 << 5,
    kNeedTempo = 1 << 6,
    kNeedTimeSignature = 1 << 7,
    kNeedChord = 1 << 8,
    kNeedFrameRate = 1 << 9,
    kNeedTransportState = 1 << 10,
  };

  virtual uint32 getProcessContextRequirements() = 0;  // 3
};

}  // namespace Steinberg::Vst
