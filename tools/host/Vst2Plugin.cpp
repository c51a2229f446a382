/*
 * Loads a VST2 library, calls its VSTPluginMain with a host callback, checks the instance record
 * it returns, and from then on drives the plug-in only through that record's dispatcher and
 * function pointers. The host callback finds its Vst2Plugin through the record's hostReserved
 * field. While the entry point is still running, it uses a thread-local pointer instead. Activate
 * must come before either Process overload, and the set-up it stores also answers the plug-in's
 * questions about sample rate and block size. Atomic fields hold what the plug-in reports through
 * the callback, and Close undoes construction in reverse, unloading the library last.
 */
#include "tools/host/Vst2Plugin.h"

#include "tools/host/ProgramFile.h"

#include "framework/platform/Module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace velquin::host {
namespace {

using vst2::EffectOpcode;
using vst2::HostOpcode;

// A plug-in may call back while its entry point is still building the record, before the
// host could tag that record with its owner; calls on this thread then belong to this one.
thread_local Vst2Plugin* tPluginBeingCreated = nullptr;

// Sanity bounds for what a record declares; anything beyond is a broken plug-in.
constexpr std::int32_t kMaxChannels = 256;
// Up to 1 << 20, that is 1048576 parameters; a larger or negative count rejects the record in the
// constructor.
constexpr std::int32_t kMaxParameters = 1 << 20;

// Hosts hand the plug-in generously sized text buffers; so do we.
constexpr std::size_t kTextBufferSize = 256;

// Copies at most capacity - 1 bytes and always terminates: with capacity 8, "abcdefghij" becomes
// "abcdefg" followed by a NUL. A null destination or a zero capacity writes nothing.
void CopyText(const std::string& text, void* destination, std::size_t capacity)
{
  if (!destination || capacity == 0)
    return;
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(destination, text.data(), length);
  static_cast<char*>(destination)[length] = '\0';
}

} // namespace

// Each failure before the instance is kept closes the library here, because a constructor that
// throws never reaches the destructor's Close.
Vst2Plugin::Vst2Plugin(const std::string& libraryPath, const HostIdentity& identity)
  : mIdentity(identity)
{
  platform::LoadedModule loaded = platform::OpenModule(libraryPath);
  if (!loaded.handle)
    throw HostError("cannot load " + libraryPath + ": " + loaded.error);
  mLibrary = loaded.handle;

  auto entry = reinterpret_cast<vst2::EntryFunction>(platform::ModuleSymbol(mLibrary, "VSTPluginMain"));
  if (!entry)
  {
    platform::CloseModule(mLibrary);
    throw HostError(libraryPath + " exports no VSTPluginMain: not a VST2 plug-in");
  }

  // Set only around the entry call, so callbacks made while the record is built reach this object,
  // and cleared at once so later calls on this thread cannot land here.
  tPluginBeingCreated = this;
  vst2::Effect* effect = entry(&Vst2Plugin::HostCallbackEntry);
  tPluginBeingCreated = nullptr;

  std::string problem;
  // The checks run in order and only the first failure is reported; a null record is never
  // dereferenced because the magic test comes after the null test.
  if (!effect)
    problem = "its entry point created no instance";
  else if (effect->magic != vst2::kEffectMagic)
    problem = "its instance record lacks the 'VstP' magic";
  else if (effect->numInputs < 0 || effect->numInputs > kMaxChannels || effect->numOutputs < 0 ||
           effect->numOutputs > kMaxChannels || effect->numParams < 0 || effect->numParams > kMaxParameters ||
           !effect->dispatcher || !effect->getParameter || !effect->setParameter)
    problem = "its instance record is malformed";
  if (!problem.empty())
  {
    // A record that failed these checks cannot be trusted with a close request either.
    platform::CloseModule(mLibrary);
    throw HostError(libraryPath + ": " + problem);
  }

  mEffect = effect;
  mFlagsAtCreation = effect->flags;
  // From here on the callback finds this object through the record rather than through the
  // thread-local pointer.
  mEffect->hostReserved = reinterpret_cast<std::intptr_t>(this);
  mLatencySamples.store(effect->initialDelay);

  // Open is sent only after hostReserved is set, so callbacks it triggers reach OnHostRequest with
  // mEffect already valid.
  Dispatch(EffectOpcode::Open);
  mOpened = true;
}

Vst2Plugin::~Vst2Plugin()
{
  Close();
}

// A second call does nothing, since mEffect and mLibrary are nulled as they are released. The
// editor closes and processing stops before the close request, and the library is unloaded only
// after it, because the plug-in's code must still be mapped while it handles Close.
void Vst2Plugin::Close() noexcept
{
  if (mEffect)
  {
    CloseEditor();
    if (mActive)
    {
      Dispatch(EffectOpcode::StopProcess);
      Dispatch(EffectOpcode::MainsChanged, 0, 0);
      mActive = false;
    }
    // The plug-in frees its record while handling the close request.
    Dispatch(EffectOpcode::Close);
    mEffect = nullptr;
  }
  if (mLibrary)
  {
    platform::CloseModule(mLibrary);
    mLibrary = nullptr;
  }
}

// Callers must hold a valid mEffect; no null check is made here.
std::intptr_t Vst2Plugin::Dispatch(EffectOpcode opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float opt)
{
  return mEffect->dispatcher(mEffect, static_cast<std::int32_t>(opcode), index, value, ptr, opt);
}

std::intptr_t Vst2Plugin::CanDo(const char* text)
{
  return Dispatch(EffectOpcode::CanDo, 0, 0, const_cast<char*>(text));
}

std::string Vst2Plugin::TextRequest(EffectOpcode opcode, std::int32_t index)
{
  // Zero-filled and forcibly terminated at its last byte, so a plug-in that writes nothing gives
  // an empty string, and one that writes without a terminator gives at most 255 characters.
  char text[kTextBufferSize] = {};
  Dispatch(opcode, index, 0, text);
  text[kTextBufferSize - 1] = '\0';
  return text;
}

PluginDescription Vst2Plugin::Describe()
{
  PluginDescription description;
  description.effectName = TextRequest(EffectOpcode::GetEffectName);
  description.vendor = TextRequest(EffectOpcode::GetVendorString);
  description.product = TextRequest(EffectOpcode::GetProductString);
  description.vendorVersion = static_cast<std::int32_t>(Dispatch(EffectOpcode::GetVendorVersion));
  description.uniqueId = mEffect->uniqueId;
  description.numInputs = mEffect->numInputs;
  description.numOutputs = mEffect->numOutputs;
  return description;
}

int Vst2Plugin::NumInputs() const
{
  return mEffect->numInputs;
}

int Vst2Plugin::NumOutputs() const
{
  return mEffect->numOutputs;
}

int Vst2Plugin::NumParameters() const
{
  return mEffect->numParams;
}

ParameterInfo Vst2Plugin::Parameter(int index)
{
  // Out-of-range indices throw before anything reaches the plug-in; the same check guards each
  // per-parameter method below.
  if (index < 0 || index >= NumParameters())
    throw HostError("no parameter " + std::to_string(index));
  ParameterInfo info;
  info.name = TextRequest(EffectOpcode::GetParamName, index);
  info.display = TextRequest(EffectOpcode::GetParamDisplay, index);
  info.label = TextRequest(EffectOpcode::GetParamLabel, index);
  info.automatable = Dispatch(EffectOpcode::CanBeAutomated, index) != 0;
  return info;
}

double Vst2Plugin::ParameterValue(int index)
{
  if (index < 0 || index >= NumParameters())
    throw HostError("no parameter " + std::to_string(index));
  return mEffect->getParameter(mEffect, index);
}

void Vst2Plugin::SetParameterValue(int index, double normalized)
{
  if (index < 0 || index >= NumParameters())
    throw HostError("no parameter " + std::to_string(index));
  // Values are clamped into the normalised range, so 1.3 becomes 1.0 and -0.2 becomes 0.0, then
  // narrowed to the float the record's setter takes.
  mEffect->setParameter(mEffect, index, static_cast<float>(std::clamp(normalized, 0.0, 1.0)));
}

bool Vst2Plugin::SetParameterFromText(int index, const std::string& text)
{
  if (index < 0 || index >= NumParameters())
    throw HostError("no parameter " + std::to_string(index));
  // The request takes a mutable pointer, so the text is copied into a NUL-terminated buffer; a
  // nonzero answer means the plug-in took the text.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  return Dispatch(EffectOpcode::String2Parameter, index, 0, buffer.data()) != 0;
}

bool Vst2Plugin::SupportsPrecision(SamplePrecision precision) const
{
  // Reads the live flags rather than mFlagsAtCreation, and needs both the flag and a non-null
  // function pointer.
  const std::int32_t flags = mEffect->flags;
  if (precision == SamplePrecision::Float64)
    return (flags & vst2::EffectFlags::kCanDoubleReplacing) && mEffect->processDoubleReplacing;
  return (flags & vst2::EffectFlags::kCanReplacing) && mEffect->processReplacing;
}

void Vst2Plugin::Activate(const ProcessSetup& setup)
{
  // All checks run before any state changes, so a rejected set-up leaves an active plug-in running
  // with its old one.
  if (!(setup.sampleRate > 0.0) || setup.maxBlockFrames <= 0)
    throw HostError("sample rate and block size must be positive");
  if (!SupportsPrecision(setup.precision))
    throw HostError(setup.precision == SamplePrecision::Float64 ? "plug-in offers no 64-bit processing"
                                                                 : "plug-in offers no 32-bit processing");
  if (mActive)
    Deactivate();

  // Stored before the requests go out, so GetSampleRate and GetBlockSize callbacks made during
  // them already answer the new values.
  mSetup = setup;
  Dispatch(EffectOpcode::SetSampleRate, 0, 0, nullptr, static_cast<float>(setup.sampleRate));
  Dispatch(EffectOpcode::SetBlockSize, 0, setup.maxBlockFrames);
  const auto precision = setup.precision == SamplePrecision::Float64 ? vst2::ProcessPrecision::Double
                                                                     : vst2::ProcessPrecision::Single;
  Dispatch(EffectOpcode::SetProcessPrecision, 0, static_cast<std::intptr_t>(precision));
  // Mains on comes before start-process, the reverse of the order Deactivate uses.
  Dispatch(EffectOpcode::MainsChanged, 0, 1);
  Dispatch(EffectOpcode::StartProcess);
  mActive = true;
  // Hosts read the declared latency again after resuming: plug-ins may settle it there.
  mLatencySamples.store(mEffect->initialDelay);
}

void Vst2Plugin::Deactivate()
{
  if (!mActive)
    return;
  Dispatch(EffectOpcode::StopProcess);
  Dispatch(EffectOpcode::MainsChanged, 0, 0);
  mActive = false;
}

void Vst2Plugin::Process(float* const* inputs, float* const* outputs, int frames)
{
  // A block longer than the announced maximum, or of the other precision, throws instead of
  // reaching the plug-in.
  if (!mActive || frames < 0 || frames > mSetup.maxBlockFrames ||
      mSetup.precision != SamplePrecision::Float32)
    throw HostError("32-bit block outside the announced set-up");
  // True only during the call, so GetCurrentProcessLevel answers realtime exactly while the
  // plug-in is inside processReplacing.
  mInProcess.store(true);
  mEffect->processReplacing(mEffect, const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
  mInProcess.store(false);
}

void Vst2Plugin::Process(double* const* inputs, double* const* outputs, int frames)
{
  if (!mActive || frames < 0 || frames > mSetup.maxBlockFrames ||
      mSetup.precision != SamplePrecision::Float64)
    throw HostError("64-bit block outside the announced set-up");
  mInProcess.store(true);
  mEffect->processDoubleReplacing(mEffect, const_cast<double**>(inputs), const_cast<double**>(outputs),
                                  frames);
  mInProcess.store(false);
}

void Vst2Plugin::Idle()
{
  // As hosts do: only plug-ins that asked get idle requests.
  if (mWantsIdle.load())
    Dispatch(EffectOpcode::Idle);
}

bool Vst2Plugin::EditorSize(int& width, int& height)
{
  if (!mEffect || !(mEffect->flags & vst2::EffectFlags::kHasEditor))
    return false;
  vst2::EditorRect* rect = nullptr;
  // The plug-in fills rect with a pointer to its rectangle; a zero answer or a null pointer means
  // no size. Width is right minus left, so a rect from 0 to 640 gives 640.
  if (!Dispatch(EffectOpcode::EditGetRect, 0, 0, &rect) || !rect)
    return false;
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  return width > 0 && height > 0;
}

bool Vst2Plugin::OpenEditor(void* parentWindow)
{
  if (!mEffect || mEditorOpen || !(mEffect->flags & vst2::EffectFlags::kHasEditor))
    return false;
  // Marked open only if the plug-in answered nonzero; a failed open leaves the editor closed, so a
  // later attempt is allowed.
  mEditorOpen = Dispatch(EffectOpcode::EditOpen, 0, 0, parentWindow) != 0;
  return mEditorOpen;
}

void Vst2Plugin::CloseEditor()
{
  if (!mEffect || !mEditorOpen)
    return;
  Dispatch(EffectOpcode::EditClose);
  mEditorOpen = false;
}

void Vst2Plugin::EditorIdle()
{
  // The watch is taken before EditIdle, since a listener reached from it may delete this object;
  // Idle then runs only if the object still exists.
  const LifetimeWatch alive = mLifetime.Watch();
  if (mEffect && mEditorOpen)
    Dispatch(EffectOpcode::EditIdle);
  if (alive.Alive())
    Idle();
}

bool Vst2Plugin::SupportsGainReductionReport()
{
  // Only an explicit yes counts; unknown and no both give false.
  return CanDo("supportsGainReductionInfo") == vst2::kCanDoYes;
}

std::optional<float> Vst2Plugin::GainReductionDb()
{
  // Starts as NaN, so a nonzero answer with no value written still reads as no report.
  float reductionDb = std::numeric_limits<float>::quiet_NaN();
  const std::intptr_t answer = Dispatch(EffectOpcode::VendorSpecific, vst2::kGainReductionVendor,
                                        vst2::kGainReductionQuery, &reductionDb);
  if (answer == 0 || std::isnan(reductionDb))
    return std::nullopt;
  return reductionDb;
}

std::vector<std::uint8_t> Vst2Plugin::GetChunk(bool programForm)
{
  if (!(mEffect->flags & vst2::EffectFlags::kProgramChunks))
    throw HostError("plug-in keeps no state chunk");
  void* data = nullptr;
  // Index 1 asks for the current program only and 0 for the whole bank. The answer is the byte
  // count, and the bytes the plug-in points data at are copied into the returned vector.
  const std::intptr_t size = Dispatch(EffectOpcode::GetChunk, programForm ? 1 : 0, 0, &data);
  if (size <= 0 || !data)
    throw HostError("plug-in returned no state chunk");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

bool Vst2Plugin::SetChunk(std::span<const std::uint8_t> chunk, bool programForm)
{
  if (!(mEffect->flags & vst2::EffectFlags::kProgramChunks))
    throw HostError("plug-in keeps no state chunk");
  // The request takes a mutable pointer; the plug-in gets its own copy to look at.
  std::vector<std::uint8_t> copy(chunk.begin(), chunk.end());
  // The index selects program or bank form as in GetChunk, and value carries the byte count.
  return Dispatch(EffectOpcode::SetChunk, programForm ? 1 : 0, static_cast<std::intptr_t>(copy.size()),
                  copy.data()) != 0;
}

std::vector<std::uint8_t> Vst2Plugin::SaveState()
{
  // Save and restore both use the program form, so a state from SaveState restores the current
  // program.
  return GetChunk(true);
}

bool Vst2Plugin::RestoreState(std::span<const std::uint8_t> state)
{
  return SetChunk(state, true);
}

std::vector<std::uint8_t> Vst2Plugin::SaveStateFile()
{
  // Wraps the program-form chunk with the plug-in's id, its version and the current program name.
  OpaqueProgram program;
  program.pluginId = mEffect->uniqueId;
  program.pluginVersion = mEffect->version;
  program.name = TextRequest(EffectOpcode::GetProgramName);
  program.chunk = SaveState();
  return EncodeOpaqueProgram(program);
}

void Vst2Plugin::RestoreStateFile(std::span<const std::uint8_t> file)
{
  const OpaqueProgram program = DecodeOpaqueProgram(file);
  // Only the id is compared; the stored version is not checked before the chunk is handed over.
  if (program.pluginId != mEffect->uniqueId)
    throw HostError("the program file belongs to another plug-in (id " + std::to_string(program.pluginId) +
                    ", this one is " + std::to_string(mEffect->uniqueId) + ")");
  if (!RestoreState(program.chunk))
    throw HostError("the plug-in refused the state in the program file");
}

std::intptr_t Vst2Plugin::HostCallbackEntry(vst2::Effect* effect, std::int32_t opcode, std::int32_t index,
                                            std::intptr_t value, void* ptr, float opt)
{
  const auto request = static_cast<HostOpcode>(opcode);
  // Answered before any owner lookup, so it works even for calls that carry no record and arrive
  // outside construction.
  if (request == HostOpcode::Version)
    return vst2::kInterfaceVersion;

  Vst2Plugin* self = nullptr;
  if (effect && effect->hostReserved)
    self = reinterpret_cast<Vst2Plugin*>(effect->hostReserved);
  else
    self = tPluginBeingCreated;
  // A call with neither an owner nor a creation in progress on this thread gets 0.
  if (!self)
    return 0;
  return self->OnHostRequest(request, index, value, ptr, opt);
}

std::intptr_t Vst2Plugin::OnHostRequest(HostOpcode opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                        float opt)
{
  // Loaded once, so each request sees a single listener even if SetListener runs meanwhile.
  HostListener* listener = mListener.load();
  switch (opcode)
  {
  case HostOpcode::Automate:
    // opt carries the new normalised value; the request is acknowledged with 1 whether or not
    // anyone listens.
    if (listener)
      listener->OnParameterAutomated(index, opt);
    return 1;
  case HostOpcode::BeginEdit:
    if (listener)
      listener->OnBeginEdit(index);
    return 1;
  case HostOpcode::EndEdit:
    if (listener)
      listener->OnEndEdit(index);
    return 1;
  case HostOpcode::IoChanged:
  {
    // Callbacks made during the entry call arrive before mEffect is set and are refused here.
    if (!mEffect)
      return 0;
    const int latency = mEffect->initialDelay;
    // The listener hears only real changes: a move from 0 to 64 is reported, and a repeat of 64 is
    // not.
    if (mLatencySamples.exchange(latency) != latency && listener)
      listener->OnLatencyChanged(latency);
    return 1;
  }
  case HostOpcode::NeedIdle:
    // Never cleared again, so once the plug-in has asked, every Idle call sends it an idle
    // request.
    mWantsIdle.store(true);
    return 1;
  case HostOpcode::SizeWindow:
    // Index carries the width and value the height.
    if (listener)
      listener->OnResizeRequest(index, static_cast<int>(value));
    return 1;
  case HostOpcode::CurrentId:
    return mEffect ? mEffect->uniqueId : 0;
  case HostOpcode::Idle:
  case HostOpcode::UpdateDisplay:
    return 1;
  case HostOpcode::GetSampleRate:
    // Truncates, so 44100.0 gives 44100; before Activate it answers from the default set-up.
    return static_cast<std::intptr_t>(mSetup.sampleRate);
  case HostOpcode::GetBlockSize:
    return mSetup.maxBlockFrames;
  case HostOpcode::GetCurrentProcessLevel:
    // Rendering is offline, but the plug-in is meant to behave here as it does in a DAW.
    return static_cast<std::intptr_t>(mInProcess.load() ? vst2::ProcessLevel::Realtime
                                                        : vst2::ProcessLevel::User);
  case HostOpcode::GetVendorString:
    CopyText(mIdentity.vendor, ptr, vst2::kVendorStringSize);
    return 1;
  case HostOpcode::GetProductString:
    CopyText(mIdentity.product, ptr, vst2::kProductStringSize);
    return 1;
  case HostOpcode::GetVendorVersion:
    return mIdentity.vendorVersion;
  case HostOpcode::GetLanguage:
    return 1; // English
  case HostOpcode::CanDo:
  {
    if (!ptr)
      return 0;
    const char* text = static_cast<const char*>(ptr);
    // Only these two are answered yes; any other text gets unknown rather than no.
    for (const char* offered : {"sizeWindow", "startStopProcess"})
      if (std::strcmp(text, offered) == 0)
        return vst2::kCanDoYes;
    return vst2::kCanDoUnknown;
  }
  default:
    // No transport (GetTime), no MIDI, no vendor extensions: 0 is "not supported".
    return 0;
  }
}

} // namespace velquin::host
