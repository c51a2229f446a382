#include "framework/vst2/IPlugVST2.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#if VELQUIN_VST2_WITH_EDITOR
#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphics.h"
#endif

namespace velquin {
namespace {

using vst2::EffectOpcode;
using vst2::HostOpcode;

// Hosts hand out at least this much for the product text they are asked for at open.
constexpr std::size_t kHostProductBufferSize = 256;

void CopyText(void* destination, const char* text, std::size_t capacity)
{
  if (!destination || capacity == 0)
    return;
  std::snprintf(static_cast<char*>(destination), capacity, "%s", text ? text : "");
}

// The raw record functions: find the instance, forward, and never let an exception reach the
// host.

std::intptr_t RecordDispatcher(vst2::Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                               void* ptr, float opt)
{
  IPlugVST2* wrapper = IPlugVST2::FromEffect(effect);
  if (!wrapper)
    return 0;
  if (opcode == static_cast<std::int32_t>(EffectOpcode::Close))
  {
    wrapper->CloseForHost();
    return 0;
  }
  const CallHold hold(wrapper);
  if (!hold.Holds())
    return 0;
  try
  {
    return wrapper->Dispatch(opcode, index, value, ptr, opt);
  }
  catch (...)
  {
    return 0;
  }
}

void RecordSetParameter(vst2::Effect* effect, std::int32_t index, float normalized)
{
  if (IPlugVST2* wrapper = IPlugVST2::FromEffect(effect))
  {
    const CallHold hold(wrapper);
    if (!hold.Holds())
      return;
    try
    {
      wrapper->SetParameter(index, normalized);
    }
    catch (...)
    {
    }
  }
}

float RecordGetParameter(vst2::Effect* effect, std::int32_t index)
{
  const IPlugVST2* wrapper = IPlugVST2::FromEffect(effect);
  return wrapper ? wrapper->GetParameter(index) : 0.0f;
}

void RecordProcessReplacing(vst2::Effect* effect, float** inputs, float** outputs, std::int32_t frames)
{
  if (IPlugVST2* wrapper = IPlugVST2::FromEffect(effect))
    wrapper->ProcessReplacing(inputs, outputs, frames);
}

void RecordProcessDoubleReplacing(vst2::Effect* effect, double** inputs, double** outputs, std::int32_t frames)
{
  if (IPlugVST2* wrapper = IPlugVST2::FromEffect(effect))
    wrapper->ProcessDoubleReplacing(inputs, outputs, frames);
}

// The decimal vendor version a host reports (e.g. 60290 for 6.2.90) as major << 16 | minor << 8 | patch.
unsigned PackHostVersion(std::intptr_t decimal)
{
  const auto v = static_cast<unsigned long long>(std::max<std::intptr_t>(decimal, 0));
  return static_cast<unsigned>((v / 10000) << 16 | ((v % 10000) / 100) << 8 | (v % 100));
}

void FillArrangement(vst2::SpeakerArrangement& arrangement, int channels)
{
  arrangement = {};
  arrangement.numChannels = channels;
  arrangement.type = static_cast<std::int32_t>(channels == 1 ? vst2::SpeakerArrangementType::Mono
                                               : channels == 2 ? vst2::SpeakerArrangementType::Stereo
                                                               : vst2::SpeakerArrangementType::Empty);
  for (int c = 0; c < channels && c < 8; ++c)
  {
    vst2::SpeakerProperties& speaker = arrangement.speakers[c];
    const bool mono = channels == 1;
    speaker.type = static_cast<std::int32_t>(mono ? vst2::SpeakerType::Mono
                                                  : c == 0 ? vst2::SpeakerType::Left : vst2::SpeakerType::Right);
    CopyText(speaker.name, mono ? "M" : c == 0 ? "L" : "R", sizeof(speaker.name));
  }
}

} // namespace

std::mutex& InstanceCreationLock()
{
  static std::mutex lock;
  return lock;
}

IPlugVST2::IPlugVST2(std::unique_ptr<IPlugInstance> plug, vst2::HostCallback host)
  : mHost(host), mPlug(std::move(plug))
{
  mEffect.magic = vst2::kEffectMagic;
  mEffect.dispatcher = &RecordDispatcher;
  mEffect.setParameter = &RecordSetParameter;
  mEffect.getParameter = &RecordGetParameter;
  mEffect.processReplacing = &RecordProcessReplacing;
  mEffect.processDoubleReplacing = &RecordProcessDoubleReplacing;
  mEffect.numPrograms = mPlug->NPresets();
  mEffect.numParams = mPlug->NParams();
  mEffect.numInputs = mPlug->MaxNInputChannels();
  mEffect.numOutputs = mPlug->MaxNOutputChannels();
  mEffect.flags = vst2::EffectFlags::kCanReplacing | vst2::EffectFlags::kCanDoubleReplacing;
  if (mPlug->DoesStateChunks())
    mEffect.flags |= vst2::EffectFlags::kProgramChunks;
  if (mPlug->IsInstrument())
    mEffect.flags |= vst2::EffectFlags::kIsSynth;
  // From the configuration, as hosts have always seen it: a settings file that switches the
  // editor off shows from the host's first request on.
  if (mPlug->GetConfig().plugHasUI)
    mEffect.flags |= vst2::EffectFlags::kHasEditor;
  mEffect.initialDelay = mPlug->GetLatency();
  mEffect.ioRatio = 1.0f;
  mEffect.object = this;
  mEffect.uniqueId = mPlug->GetUniqueID();
  mEffect.version = mPlug->GetPluginVersion();

  mSampleRate = mPlug->GetSampleRate();
  mBlockSize = mPlug->GetBlockSize();
  mPlug->SetHostCallbacks(this);
}

IPlugVST2::~IPlugVST2()
{
  ShutDown();
  mPlug->SetHostCallbacks(nullptr);
}

void IPlugVST2::ShutDown()
{
  mIdleTimer.reset();
  CloseEditorWindow();
  mHost.store(nullptr);
  mEffect.object = nullptr;
}

void IPlugVST2::CloseForHost()
{
  // The close's own work is done before anyone may delete the wrapper.
  const CallHold hold(this);
  if (!hold.Holds())
    return;
  const std::uint32_t before = mHoldState.fetch_or(kClosedByHost);
  if (before & kClosedByHost)
    return; // closed before
  const std::lock_guard lock(InstanceCreationLock());
  // Held by more than this close: a call of ours is on the stack below the host's request, and
  // returns into the module after the host may have unloaded it.
  if ((before & kHoldCountMask) > 1)
    mModuleHold = std::make_unique<platform::ScopedModuleHold>();
  ShutDown();
}

bool IPlugVST2::AddCallHold()
{
  std::uint32_t state = mHoldState.load();
  do
  {
    if (state == kClosedByHost)
      return false; // closed, and deleted or about to be
  } while (!mHoldState.compare_exchange_weak(state, state + 1));
  return true;
}

void IPlugVST2::ReleaseCallHold()
{
  if (mHoldState.fetch_sub(1) == (kClosedByHost | 1))
    DeleteNow();
}

void IPlugVST2::DeleteNow()
{
  const std::lock_guard lock(InstanceCreationLock());
  delete this;
}

IPlugVST2* IPlugVST2::FromEffect(vst2::Effect* effect)
{
  if (!effect || effect->magic != vst2::kEffectMagic)
    return nullptr;
  return static_cast<IPlugVST2*>(effect->object);
}

std::intptr_t IPlugVST2::CallHost(HostOpcode opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
  const vst2::HostCallback host = mHost.load();
  return host ? host(&mEffect, static_cast<std::int32_t>(opcode), index, value, ptr, opt) : 0;
}

void IPlugVST2::SyncHasEditorFlag()
{
  // The settings file may switch the editor off after the record was filled in, so the
  // has-editor bit follows the setting at every request. Requests come on any thread (the
  // gain-reduction request on the audio thread), and the host reads the record whenever it
  // likes: write the flags only when they change, and whole.
  std::atomic_ref<std::int32_t> flags(mEffect.flags);
  const std::int32_t current = flags.load(std::memory_order_relaxed);
  const std::int32_t wanted = mPlug->HasUI() ? (current | vst2::EffectFlags::kHasEditor)
                                             : (current & ~vst2::EffectFlags::kHasEditor);
  if (wanted != current)
    flags.store(wanted, std::memory_order_relaxed);
}

std::intptr_t IPlugVST2::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
  SyncHasEditorFlag();

  IParam* param = mPlug->GetParam(index);
  switch (static_cast<EffectOpcode>(opcode))
  {
  case EffectOpcode::Open:
    Open();
    return 0;

  case EffectOpcode::SetProgram:
    if (value != mPlug->GetCurrentPresetIdx() && mPlug->GetPreset(static_cast<int>(value)))
    {
      // Keep what the user has set in the slot being left.
      mPlug->ModifyCurrentPreset();
      mPlug->RestorePreset(static_cast<int>(value));
    }
    return 0;
  case EffectOpcode::GetProgram:
    return mPlug->GetCurrentPresetIdx();
  case EffectOpcode::SetProgramName:
    if (IPreset* preset = mPlug->GetPreset(mPlug->GetCurrentPresetIdx()); preset && ptr)
      preset->SetName(static_cast<const char*>(ptr));
    return 0;
  case EffectOpcode::GetProgramName:
    CopyText(ptr, mPlug->GetPresetName(mPlug->GetCurrentPresetIdx()), vst2::kProgramNameSize);
    return 0;
  case EffectOpcode::GetProgramNameIndexed:
    if (!mPlug->GetPreset(index))
      return 0;
    CopyText(ptr, mPlug->GetPresetName(index), vst2::kProgramNameSize);
    return 1;

  case EffectOpcode::GetParamLabel:
    if (!param)
      return 0;
    CopyText(ptr, param->GetLabel(), vst2::kParamTextSize);
    return 1;
  case EffectOpcode::GetParamDisplay:
    if (!param)
      return 0;
    CopyText(ptr, param->GetDisplay().c_str(), vst2::kParamTextSize);
    return 1;
  case EffectOpcode::GetParamName:
    if (!param)
      return 0;
    CopyText(ptr, param->GetName(), vst2::kParamTextSize);
    return 1;
  case EffectOpcode::CanBeAutomated:
    return param && param->GetCanAutomate() ? 1 : 0;
  case EffectOpcode::String2Parameter:
  {
    if (!param)
      return 0;
    if (!ptr)
      return 1; // the host asks whether we parse texts at all
    double parsed = 0.0;
    if (!param->StringToValue(static_cast<const char*>(ptr), parsed))
      return 0;
    // A parameter the host may not change keeps its value: the text was not taken.
    return mPlug->SetParameterValueFromHost(index, param->ToNormalized(param->Constrain(parsed))) ? 1 : 0;
  }

  case EffectOpcode::SetSampleRate:
    if (opt > 0.0f)
      mSampleRate = opt;
    // Rate changes belong between suspend and resume; one that comes while running is
    // applied at once rather than ignored.
    if (mResumed)
      mPlug->SetSampleRateAndBlockSize(mSampleRate, mBlockSize);
    return 0;
  case EffectOpcode::SetBlockSize:
    if (value > 0)
      mBlockSize = static_cast<int>(std::min<std::intptr_t>(value, 1 << 16));
    if (mResumed)
      mPlug->SetSampleRateAndBlockSize(mSampleRate, mBlockSize);
    return 0;
  case EffectOpcode::MainsChanged:
    if (value)
      Resume();
    else
      mResumed = false;
    return 0;
  case EffectOpcode::SetProcessPrecision:
    return 1; // both precisions, any time
  case EffectOpcode::StartProcess:
  case EffectOpcode::StopProcess:
    return 0;

  case EffectOpcode::EditGetRect:
    return GetEditorRect(static_cast<vst2::EditorRect**>(ptr));
  case EffectOpcode::EditOpen:
    return OpenEditorWindow(ptr);
  case EffectOpcode::EditClose:
    CloseEditorWindow();
    return 1;
  case EffectOpcode::EditIdle:
  case EffectOpcode::Idle:
    RunIdleTickIfDue();
    ServiceEditorWindow();
    return 1;

  case EffectOpcode::GetChunk:
    return GetChunk(static_cast<void**>(ptr), index != 0);
  case EffectOpcode::SetChunk:
    return SetChunk(ptr, value, index != 0);

  case EffectOpcode::ProcessEvents:
    return 0;
  case EffectOpcode::GetInputProperties:
    return GetPinProperties(true, index, static_cast<vst2::PinProperties*>(ptr));
  case EffectOpcode::GetOutputProperties:
    return GetPinProperties(false, index, static_cast<vst2::PinProperties*>(ptr));
  case EffectOpcode::GetPlugCategory:
    return static_cast<std::intptr_t>(mPlug->IsInstrument() ? vst2::PlugCategory::Synth
                                                            : vst2::PlugCategory::Mastering);
  case EffectOpcode::SetSpeakerArrangement:
    return SetSpeakerArrangement(reinterpret_cast<const vst2::SpeakerArrangement*>(value),
                                 static_cast<const vst2::SpeakerArrangement*>(ptr));
  case EffectOpcode::GetSpeakerArrangement:
    return GetSpeakerArrangement(reinterpret_cast<vst2::SpeakerArrangement**>(value),
                                 static_cast<vst2::SpeakerArrangement**>(ptr));
  case EffectOpcode::SetBypass:
    mPlug->SetBypassed(static_cast<double>(value) > 0.5);
    return 1;

  case EffectOpcode::GetEffectName:
    CopyText(ptr, mPlug->GetPluginName(), vst2::kEffectNameSize);
    return 1;
  case EffectOpcode::GetVendorString:
    CopyText(ptr, mPlug->GetMfrName(), vst2::kVendorStringSize);
    return 1;
  case EffectOpcode::GetProductString:
    CopyText(ptr, mPlug->GetProductName(), vst2::kProductStringSize);
    return 1;
  case EffectOpcode::GetVendorVersion:
    return mPlug->GetPluginVersion();
  case EffectOpcode::VendorSpecific:
    return VendorSpecific(index, value, ptr, opt);
  case EffectOpcode::CanDo:
    return ptr ? CanDo(static_cast<const char*>(ptr)) : 0;
  case EffectOpcode::GetTailSize:
    return TailSamples();
  case EffectOpcode::GetVstVersion:
    return vst2::kInterfaceVersion;
  case EffectOpcode::GetNumMidiInputChannels:
    return mPlug->DoesMIDIIn() ? 16 : 0;
  case EffectOpcode::GetNumMidiOutputChannels:
    return mPlug->DoesMIDIOut() ? 16 : 0;

  default:
    return 0;
  }
}

void IPlugVST2::Open()
{
  if (mPlug->GetHost() == kHostUninit)
  {
    IdentifyHost();
    ApplyHostSpecificSetUp();
  }
  mPlug->OnParamReset(kReset);
  // Without an open editor the host's idle requests, or the system's idle timer where there is
  // one, are the only UI-thread time we get for the plug-in's deferred work.
  CallHost(HostOpcode::NeedIdle);
  if (!mIdleTimer)
    mIdleTimer = std::make_unique<platform::SharedIdleTimerClient>([this] {
      const CallHold hold(this);
      if (hold.Holds())
        RunIdleTick();
    });
}

void IPlugVST2::IdentifyHost()
{
  char product[kHostProductBufferSize];
  product[0] = '\0';
  CallHost(HostOpcode::GetProductString, 0, 0, product);
  product[kHostProductBufferSize - 1] = '\0';
  const unsigned version = product[0] ? PackHostVersion(CallHost(HostOpcode::GetVendorVersion)) : 0u;
  mPlug->SetHost(product, version);
}

void IPlugVST2::ApplyHostSpecificSetUp()
{
  // Forte (15), Audition (17), Orion (18) and SAWStudio (20) mishandle more than two channels.
  switch (mPlug->GetHost())
  {
  case 15:
  case 17:
  case 18:
  case 20:
    mEffect.numInputs = std::min(mEffect.numInputs, 2);
    mEffect.numOutputs = std::min(mEffect.numOutputs, 2);
    break;
  default:
    break;
  }
}

void IPlugVST2::Resume()
{
  mResumed = true;
  mPlug->SetSampleRateAndBlockSize(mSampleRate, mBlockSize);
  // Hosts read the record's latency after resuming.
  mEffect.initialDelay = mPlug->GetLatency();
}

void IPlugVST2::RunIdleTickIfDue()
{
  // The host calls this on its UI thread; a host that answers an idle tick's latency report by
  // idling us again must not nest ticks.
  if (mInIdleTick)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (mIdleTicked && now - mLastIdleTick < kIdleInterval)
    return;
  RunIdleTick();
}

void IPlugVST2::RunIdleTick()
{
  if (mInIdleTick)
    return;
  mIdleTicked = true;
  mLastIdleTick = std::chrono::steady_clock::now();
  mInIdleTick = true;
  mPlug->OnIdleTick();
  mInIdleTick = false;
}

void IPlugVST2::SetParameter(std::int32_t index, float normalized)
{
  const IParam* param = index >= 0 && index < mPlug->NParams() ? mPlug->GetParam(index) : nullptr;
  if (!param)
    return;
  // The format carries normalized values as floats: a host that sends back the value it read
  // means the parameter's own value, not that value rounded to a float. Refused for a parameter
  // the host may not change; getParameter then reads back the value the plug-in kept, which is
  // the one the host's generic controls show again.
  const double current = param->GetNormalized();
  const double value = normalized == static_cast<float>(current) ? current : static_cast<double>(normalized);
  mPlug->SetParameterValueFromHost(index, std::clamp(value, 0.0, 1.0));
}

float IPlugVST2::GetParameter(std::int32_t index) const
{
  const IParam* param = mPlug->GetParam(index);
  return param ? static_cast<float>(param->GetNormalized()) : 0.0f;
}

template <typename Sample>
void IPlugVST2::Process(Sample** inputs, Sample** outputs, std::int32_t frames) noexcept
{
  // The processor splits the block into pieces of the announced block size and keeps in-place
  // buffers from the engine (see IPlugProcessor).
  const int nIn = std::min(mEffect.numInputs, mPlug->NInChansConnected());
  const int nOut = std::min(mEffect.numOutputs, mPlug->NOutChansConnected());
  mPlug->ProcessBuffers(inputs, nIn, outputs, nOut, frames);
}

void IPlugVST2::ProcessReplacing(float** inputs, float** outputs, std::int32_t frames) noexcept
{
  Process(inputs, outputs, frames);
}

void IPlugVST2::ProcessDoubleReplacing(double** inputs, double** outputs, std::int32_t frames) noexcept
{
  Process(inputs, outputs, frames);
}

int IPlugVST2::ChunkStart(const IByteChunk& chunk) const
{
  std::int32_t first = 0;
  if (chunk.GetInt32(first, 0) < 0 || first != kChunkHeaderMagic)
    return 0;
  return chunk.Size() < kChunkHeaderSize ? -1 : kChunkHeaderSize;
}

std::intptr_t IPlugVST2::GetChunk(void** data, bool programForm)
{
  if (!data)
    return 0;
  mChunk.Clear();
  mChunk.PutInt32(kChunkHeaderMagic);
  mChunk.PutInt32(kChunkHeaderVersion);
  if (programForm)
    mPlug->SerializeState(mChunk);
  else
    SerializePresets(mChunk);
  *data = mChunk.GetData();
  return mChunk.Size();
}

void IPlugVST2::SerializePresets(IByteChunk& chunk)
{
  // A host that keeps banks would otherwise store the slot as it was last saved and lose
  // what the user has set since.
  mPlug->ModifyCurrentPreset();
  for (int i = 0; i < mPlug->NPresets(); ++i)
  {
    const IPreset* preset = mPlug->GetPreset(i);
    chunk.PutStr(preset->mName);
    chunk.PutByte(preset->mInitialized ? 1 : 0);
    if (preset->mInitialized)
      chunk.PutChunk(preset->mChunk);
  }
}

StateRead IPlugVST2::UnserializePresets(const IByteChunk& chunk, int pos)
{
  bool applied = false;
  for (int i = 0; i < mPlug->NPresets() && pos >= 0; ++i)
  {
    IPreset* preset = mPlug->GetPreset(i);
    std::string name;
    pos = chunk.GetStr(name, pos);
    std::uint8_t used = 0;
    if (pos >= 0)
      pos = chunk.GetBytes(&used, 1, pos);
    if (pos < 0 || !used)
      break;
    // The slot takes the bank's name only with a state that was applied; the state's own preset
    // name, if it has one, then follows.
    const std::string previousName = preset->mName;
    preset->SetName(name.c_str());
    const int stateStart = pos;
    const StateRead read = mPlug->UnserializeState(chunk, pos);
    pos = read.end;
    if (!read.applied)
    {
      preset->SetName(previousName.c_str());
      return {pos, false};
    }
    preset->mChunk.Clear();
    preset->mChunk.PutBytes(chunk.GetData() + stateStart, pos - stateStart);
    preset->mInitialized = true;
    applied = true;
  }
  return {pos, applied};
}

std::intptr_t IPlugVST2::SetChunk(const void* data, std::intptr_t size, bool programForm)
{
  if (!data || size <= 0 || size > kMaxStateBytes)
    return 0;
  IByteChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  const int start = ChunkStart(chunk);
  const StateRead read = programForm ? mPlug->UnserializeState(chunk, start) : UnserializePresets(chunk, start);
  if (!read.applied)
    return 0;
  QueueAllParamsForEditor();
  return 1;
}

void IPlugVST2::QueueAllParamsForEditor()
{
  for (int i = 0; i < mPlug->NParams(); ++i)
    mPlug->QueueParamForEditor(i);
}

std::intptr_t IPlugVST2::CanDo(const char* text) const
{
  const auto is = [text](const char* candidate) { return std::strcmp(text, candidate) == 0; };
  if (is("receiveVstTimeInfo"))
    return vst2::kCanDoYes;
  if (mPlug->DoesMIDIIn() && (is("receiveVstEvents") || is("receiveVstMidiEvent")))
    return vst2::kCanDoYes;
  if (mPlug->DoesMIDIOut() && (is("sendVstEvents") || is("sendVstMidiEvent")))
    return vst2::kCanDoYes;
  if (is("bypass"))
    return vst2::kCanDoYes;
  if (is("hasCockosExtensions") || is("hasCockosViewAsConfig"))
    return vst2::kCockosExtensionsAnswer;
  if (is("wantsChannelCountNotifications"))
    return vst2::kCanDoYes;
  if (is("supportsGainReductionInfo"))
    return vst2::kCanDoYes;
  return 0; // the plug-in itself answers no further texts
}

std::intptr_t IPlugVST2::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
  if (index == vst2::kGainReductionVendor)
  {
    if (value != vst2::kGainReductionQuery || !ptr)
      return 0;
    const double reductionDb = mPlug->GetBypassed() ? 0.0 : mPlug->GetGainReductionDb();
    *static_cast<float*>(ptr) = static_cast<float>(reductionDb);
    return 1;
  }
  return 0; // no other vendor's requests are served
}

std::intptr_t IPlugVST2::SetSpeakerArrangement(const vst2::SpeakerArrangement* input,
                                               const vst2::SpeakerArrangement* output)
{
  if (!input || !output)
    return 0;
  const int inputs = input->numChannels;
  const int outputs = output->numChannels;
  if (inputs < 1 || outputs < 1 || inputs > mEffect.numInputs || outputs > mEffect.numOutputs)
    return 0;
  for (const IOConfig& config : mPlug->GetIOConfigs())
  {
    if (config.NInputChannels() == inputs && config.NOutputChannels() == outputs)
    {
      mPlug->SetChannelConnections(inputs, outputs);
      return 1;
    }
  }
  return 0;
}

std::intptr_t IPlugVST2::GetSpeakerArrangement(vst2::SpeakerArrangement** input, vst2::SpeakerArrangement** output)
{
  if (!input || !output)
    return 0;
  FillArrangement(mInputArrangement, std::min(mEffect.numInputs, mPlug->NInChansConnected()));
  FillArrangement(mOutputArrangement, std::min(mEffect.numOutputs, mPlug->NOutChansConnected()));
  *input = &mInputArrangement;
  *output = &mOutputArrangement;
  return 1;
}

std::intptr_t IPlugVST2::GetPinProperties(bool input, std::int32_t index, vst2::PinProperties* properties) const
{
  const int channels = input ? mEffect.numInputs : mEffect.numOutputs;
  if (!properties || index < 0 || index >= channels)
    return 0;
  // Only the fields every declaration of this record agrees on are written: some hosts declare
  // it without the reserved tail, and clearing that would overwrite their stack.
  std::memset(properties->label, 0, sizeof(properties->label));
  std::memset(properties->shortLabel, 0, sizeof(properties->shortLabel));
  properties->arrangementType = 0;
  std::snprintf(properties->label, sizeof(properties->label), "%s %d", input ? "Input" : "Output", index + 1);
  // Index is below the channel count (at most 256), so three digits always fit.
  std::snprintf(properties->shortLabel, sizeof(properties->shortLabel), "%s%d", input ? "In" : "Out",
                std::min(index + 1, 999));
  properties->flags = vst2::PinFlags::kIsActive;
  if (channels == 2)
  {
    properties->flags |= vst2::PinFlags::kIsStereo | vst2::PinFlags::kUseSpeaker;
    properties->arrangementType = static_cast<std::int32_t>(vst2::SpeakerArrangementType::Stereo);
  }
  return 1;
}

std::intptr_t IPlugVST2::GetEditorRect(vst2::EditorRect** rect)
{
  if (!rect || !mPlug->HasUI())
    return 0;
  int width = mPlug->GetEditorWidth();
  int height = mPlug->GetEditorHeight();
#if VELQUIN_VST2_WITH_EDITOR
  // In pixels, draw scale included; hosts ask before opening, to size the window they give us.
  GetEditorWindowSize(*mPlug, width, height);
#endif
  mEditorRect = {};
  mEditorRect.right = static_cast<std::int16_t>(std::clamp(width, 0, 32767));
  mEditorRect.bottom = static_cast<std::int16_t>(std::clamp(height, 0, 32767));
  *rect = &mEditorRect;
  return 1;
}

std::intptr_t IPlugVST2::OpenEditorWindow(void* parentWindow)
{
#if VELQUIN_VST2_WITH_EDITOR
  if (!OpenEditor(*mPlug, parentWindow))
    return 0;
  ServiceEditorWindow(); // the first picture, before the host's next idle call
  return 1;
#else
  return 0; // a deliverable built without the drawn editor
#endif
}

void IPlugVST2::ServiceEditorWindow()
{
#if VELQUIN_VST2_WITH_EDITOR
  // The host's idle calls are the editor window's only UI-thread time in this format.
  ProcessEditorEvents(*mPlug);
#endif
}

void IPlugVST2::CloseEditorWindow()
{
#if VELQUIN_VST2_WITH_EDITOR
  CloseEditor(*mPlug);
#endif
}

std::intptr_t IPlugVST2::TailSamples() const
{
  // What is still in the look-ahead delay when the input stops comes out afterwards; with no
  // latency there is no tail ("1" means none, "0" would mean "ask no further").
  const int latency = mPlug->GetLatency();
  return latency > 0 ? latency : 1;
}

void IPlugVST2::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  CallHost(HostOpcode::Automate, paramIdx, 0, nullptr, static_cast<float>(normalizedValue));
}

void IPlugVST2::BeginInformHostOfParamChange(int paramIdx)
{
  CallHost(HostOpcode::BeginEdit, paramIdx);
}

void IPlugVST2::EndInformHostOfParamChange(int paramIdx)
{
  CallHost(HostOpcode::EndEdit, paramIdx);
}

void IPlugVST2::InformHostOfPresetChange()
{
  CallHost(HostOpcode::UpdateDisplay);
}

void IPlugVST2::InformHostOfLatencyChange(int latencySamples)
{
  mEffect.initialDelay = latencySamples;
  CallHost(HostOpcode::IoChanged);
}

bool IPlugVST2::ResizeEditorWindow(int width, int height)
{
  return CallHost(HostOpcode::SizeWindow, width, height) != 0;
}

} // namespace velquin
