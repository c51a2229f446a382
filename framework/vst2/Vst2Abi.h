#pragma once

// The VST 2.4 binary interface, declared from its published facts: the effect record that a
// plug-in hands to its host, the request numbers in both directions, the flags and the few
// structures that our wrapper and our offline host exchange. Both sides of the interface
// include this one file so that a mistake here shows up as a mismatch against third-party
// plug-ins in the offline host's tests.
//
// Only x86-64 is declared (the layout checks at the end hold there); all functions use the
// platform's default C calling convention.

#include <cstddef>
#include <cstdint>

namespace velquin::vst2 {

// Tags are four characters packed first-character-highest, e.g. 'VstP' == 0x56737450.
constexpr std::int32_t FourCharCode(const char (&text)[5]) noexcept
{
  return static_cast<std::int32_t>((std::uint32_t(std::uint8_t(text[0])) << 24) |
                                   (std::uint32_t(std::uint8_t(text[1])) << 16) |
                                   (std::uint32_t(std::uint8_t(text[2])) << 8) |
                                   std::uint32_t(std::uint8_t(text[3])));
}

inline constexpr std::int32_t kEffectMagic = FourCharCode("VstP");
inline constexpr std::int32_t kInterfaceVersion = 2400; // answer to "which version" in both directions

struct Effect;

// Both directions share one request signature: opcode, index, value, pointer, float option.
using DispatcherFunction = std::intptr_t (*)(Effect* effect, std::int32_t opcode, std::int32_t index,
                                             std::intptr_t value, void* ptr, float opt);
using HostCallback = DispatcherFunction;
using ProcessFunction = void (*)(Effect* effect, float** inputs, float** outputs, std::int32_t frames);
using ProcessDoubleFunction = void (*)(Effect* effect, double** inputs, double** outputs,
                                       std::int32_t frames);
using SetParameterFunction = void (*)(Effect* effect, std::int32_t index, float normalized);
using GetParameterFunction = float (*)(Effect* effect, std::int32_t index);

// The exported entry point ("VSTPluginMain", and "main" for old hosts) creates one instance.
using EntryFunction = Effect* (*)(HostCallback host);

// The effect record. The plug-in owns it; the host reads it and calls through it.
struct Effect
{
  std::int32_t magic;                       // kEffectMagic
  DispatcherFunction dispatcher;
  ProcessFunction processAccumulating;      // long deprecated; hosts call processReplacing
  SetParameterFunction setParameter;
  GetParameterFunction getParameter;
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t numInputs;
  std::int32_t numOutputs;
  std::int32_t flags;                       // EffectFlags
  std::intptr_t hostReserved;               // belongs to the host; a plug-in leaves it 0
  std::intptr_t reserved2;
  std::int32_t initialDelay;                // latency in samples
  std::int32_t realQualities;               // unused
  std::int32_t offQualities;                // unused
  float ioRatio;                            // unused
  void* object;                             // belongs to the plug-in
  void* user;                               // belongs to the plug-in
  std::int32_t uniqueId;
  std::int32_t version;
  ProcessFunction processReplacing;
  ProcessDoubleFunction processDoubleReplacing;
  char future[56];
};

namespace EffectFlags {
inline constexpr std::int32_t kHasEditor = 1 << 0;
inline constexpr std::int32_t kCanReplacing = 1 << 4;
inline constexpr std::int32_t kProgramChunks = 1 << 5;
inline constexpr std::int32_t kIsSynth = 1 << 8;
inline constexpr std::int32_t kNoSoundInStop = 1 << 9;
inline constexpr std::int32_t kCanDoubleReplacing = 1 << 12;
} // namespace EffectFlags

// Requests from the host to the plug-in (the dispatcher's opcode).
enum class EffectOpcode : std::int32_t
{
  Open = 0,
  Close = 1,
  SetProgram = 2,
  GetProgram = 3,
  SetProgramName = 4,
  GetProgramName = 5,
  GetParamLabel = 6,
  GetParamDisplay = 7,
  GetParamName = 8,
  SetSampleRate = 10,         // opt: rate
  SetBlockSize = 11,          // value: largest block the host will send
  MainsChanged = 12,          // value: 0 suspend, 1 resume
  EditGetRect = 13,           // ptr: EditorRect**
  EditOpen = 14,              // ptr: native parent window
  EditClose = 15,
  EditIdle = 19,
  GetChunk = 23,              // index: 0 bank, 1 program; ptr: void** (plug-in keeps the bytes)
  SetChunk = 24,              // index: 0 bank, 1 program; value: size; ptr: bytes
  ProcessEvents = 25,         // ptr: EventList*
  CanBeAutomated = 26,
  String2Parameter = 27,      // ptr: text, or null to ask whether conversion is offered
  GetProgramNameIndexed = 29,
  GetInputProperties = 33,    // ptr: PinProperties*
  GetOutputProperties = 34,
  GetPlugCategory = 35,
  SetSpeakerArrangement = 42, // value: SpeakerArrangement* input; ptr: SpeakerArrangement* output
  SetBypass = 44,
  GetEffectName = 45,
  GetVendorString = 47,
  GetProductString = 48,
  GetVendorVersion = 49,
  VendorSpecific = 50,
  CanDo = 51,                 // ptr: text; answer 1 yes, -1 no, 0 don't know
  GetTailSize = 52,
  Idle = 53,
  GetVstVersion = 58,
  EditKeyDown = 59,
  EditKeyUp = 60,
  BeginSetProgram = 67,
  EndSetProgram = 68,
  GetSpeakerArrangement = 69, // value: SpeakerArrangement** input; ptr: SpeakerArrangement** output
  StartProcess = 71,
  StopProcess = 72,
  SetProcessPrecision = 77,   // value: ProcessPrecision
  GetNumMidiInputChannels = 78,
  GetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host (the host callback's opcode).
enum class HostOpcode : std::int32_t
{
  Automate = 0,                 // index: parameter; opt: normalised value
  Version = 1,
  CurrentId = 2,
  Idle = 3,
  GetTime = 7,
  ProcessEvents = 8,
  IoChanged = 13,               // numInputs, numOutputs or initialDelay changed
  NeedIdle = 14,                // asks for Idle requests on the host's UI thread (old but honoured)
  SizeWindow = 15,              // index: width; value: height
  GetSampleRate = 16,
  GetBlockSize = 17,
  GetInputLatency = 18,
  GetOutputLatency = 19,
  GetCurrentProcessLevel = 23,
  GetAutomationState = 24,
  GetVendorString = 32,         // ptr: 64-byte buffer
  GetProductString = 33,        // ptr: 64-byte buffer
  GetVendorVersion = 34,
  VendorSpecific = 35,
  CanDo = 37,
  GetLanguage = 38,
  UpdateDisplay = 42,
  BeginEdit = 43,               // index: parameter
  EndEdit = 44,                 // index: parameter
};

enum class PlugCategory : std::int32_t
{
  Unknown = 0,
  Effect = 1,
  Synth = 2,
  Analysis = 3,
  Mastering = 4,
  Spacializer = 5,
  RoomFx = 6,
  SurroundFx = 7,
  Restoration = 8,
  OfflineProcess = 9,
  Shell = 10,
  Generator = 11,
};

enum class ProcessPrecision : std::int32_t
{
  Single = 0,
  Double = 1,
};

enum class ProcessLevel : std::int32_t
{
  Unknown = 0,
  User = 1,
  Realtime = 2,
  Prefetch = 3,
  Offline = 4,
};

// can-do answers
inline constexpr std::intptr_t kCanDoYes = 1;
inline constexpr std::intptr_t kCanDoNo = -1;
inline constexpr std::intptr_t kCanDoUnknown = 0;

// Text buffer sizes, terminating zero included. Hosts in practice hand out larger buffers
// than the historical 8 bytes for parameter texts; 32 is what they all accept.
inline constexpr std::size_t kProgramNameSize = 24;
inline constexpr std::size_t kParamTextSize = 32;
inline constexpr std::size_t kEffectNameSize = 32;
inline constexpr std::size_t kVendorStringSize = 64;
inline constexpr std::size_t kProductStringSize = 64;
inline constexpr std::size_t kPinLabelSize = 64;
inline constexpr std::size_t kPinShortLabelSize = 8;

struct PinProperties
{
  char label[kPinLabelSize];
  std::int32_t flags;                 // PinFlags
  std::int32_t arrangementType;       // SpeakerArrangementType
  char shortLabel[kPinShortLabelSize];
  char future[48];
};

namespace PinFlags {
inline constexpr std::int32_t kIsActive = 1 << 0;
inline constexpr std::int32_t kIsStereo = 1 << 1;   // first pin of a stereo pair
inline constexpr std::int32_t kUseSpeaker = 1 << 2; // arrangementType is valid
} // namespace PinFlags

enum class SpeakerArrangementType : std::int32_t
{
  UserDefined = -2,
  Empty = -1,
  Mono = 0,
  Stereo = 1,
};

enum class SpeakerType : std::int32_t
{
  Mono = 0,
  Left = 1,
  Right = 2,
};

struct SpeakerProperties
{
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  std::int32_t type; // SpeakerType
  char future[28];
};

// Declared with room for eight speakers; hosts may allocate more behind it.
struct SpeakerArrangement
{
  std::int32_t type; // SpeakerArrangementType
  std::int32_t numChannels;
  SpeakerProperties speakers[8];
};

struct EditorRect
{
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};

// Event list handed with ProcessEvents; only its header is read here (we take no MIDI).
struct Event
{
  std::int32_t type;
  std::int32_t byteSize;
  std::int32_t deltaFrames;
  std::int32_t flags;
  char data[16];
};

struct EventList
{
  std::int32_t numEvents;
  std::intptr_t reserved;
  Event* events[2]; // numEvents entries in practice
};

// Vendor-specific request that gain-reduction-aware hosts poll: index 'PreS', value 'GRdB',
// ptr: float that receives the current gain reduction in dB.
inline constexpr std::int32_t kGainReductionVendor = FourCharCode("PreS");
inline constexpr std::intptr_t kGainReductionQuery = FourCharCode("GRdB");

// REAPER's extension protocol answers its can-do texts with this value instead of 1.
inline constexpr std::intptr_t kCockosExtensionsAnswer = static_cast<std::intptr_t>(0xbeef0000);

// Preset files (.fxp/.fxb): big-endian header words.
namespace PresetFile {
inline constexpr std::int32_t kChunkMagic = FourCharCode("CcnK");
inline constexpr std::int32_t kOpaqueProgram = FourCharCode("FPCh"); // program held as a plug-in chunk
inline constexpr std::int32_t kOpaqueBank = FourCharCode("FBCh");    // bank held as a plug-in chunk
inline constexpr std::size_t kProgramNameSize = 28;
// magic, byte size, kind, format version, plug-in id, plug-in version, program count,
// program name, chunk size: the chunk bytes follow.
inline constexpr std::size_t kOpaqueProgramHeaderSize = 7 * 4 + kProgramNameSize + 4;
} // namespace PresetFile

// The layout is the contract: check it where it is declared.
static_assert(sizeof(void*) == 8, "declared for 64-bit hosts");
static_assert(offsetof(Effect, magic) == 0);
static_assert(offsetof(Effect, dispatcher) == 8);
static_assert(offsetof(Effect, processAccumulating) == 16);
static_assert(offsetof(Effect, setParameter) == 24);
static_assert(offsetof(Effect, getParameter) == 32);
static_assert(offsetof(Effect, numPrograms) == 40);
static_assert(offsetof(Effect, numParams) == 44);
static_assert(offsetof(Effect, numInputs) == 48);
static_assert(offsetof(Effect, numOutputs) == 52);
static_assert(offsetof(Effect, flags) == 56);
static_assert(offsetof(Effect, hostReserved) == 64);
static_assert(offsetof(Effect, reserved2) == 72);
static_assert(offsetof(Effect, initialDelay) == 80);
static_assert(offsetof(Effect, ioRatio) == 92);
static_assert(offsetof(Effect, object) == 96);
static_assert(offsetof(Effect, user) == 104);
static_assert(offsetof(Effect, uniqueId) == 112);
static_assert(offsetof(Effect, version) == 116);
static_assert(offsetof(Effect, processReplacing) == 120);
static_assert(offsetof(Effect, processDoubleReplacing) == 128);
static_assert(sizeof(Effect) == 192);
static_assert(sizeof(PinProperties) == 128);
static_assert(sizeof(SpeakerProperties) == 112);
static_assert(sizeof(SpeakerArrangement) == 8 + 8 * 112);
static_assert(sizeof(EditorRect) == 8);
static_assert(sizeof(Event) == 32);
static_assert(offsetof(EventList, events) == 16);
static_assert(kEffectMagic == 0x56737450);
static_assert(kGainReductionVendor == 0x50726553 && kGainReductionQuery == 0x47526442);
static_assert(PresetFile::kOpaqueProgramHeaderSize == 60);

} // namespace velquin::vst2
