#include "framework/vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/vst3/Vst3EditorView.h"
#include "framework/vst3/Vst3Parameters.h"
#include "framework/vst3/Vst3SilenceFlags.h"
#include "framework/vst3/Vst3Stream.h"
#include "framework/vst3/Vst3Text.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace velquin {

using namespace Steinberg;

namespace {

// The object whose process or set-up call this thread is inside, if any. Host callbacks from
// such a call would run on the audio thread, or re-enter the host's own set-up call.
thread_local const IPlugVST3* tInsideCallOf = nullptr;

class InsideCallScope
{
public:
  explicit InsideCallScope(const IPlugVST3* object) : mPrevious(tInsideCallOf) { tInsideCallOf = object; }
  ~InsideCallScope() { tInsideCallOf = mPrevious; }
  InsideCallScope(const InsideCallScope&) = delete;
  InsideCallScope& operator=(const InsideCallScope&) = delete;

private:
  const IPlugVST3* mPrevious;
};

bool IidIs(const TUID iid, const FUID& known)
{
  return FUnknownPrivate::iidEqual(iid, known.toTUID());
}

constexpr uint32 kIdleTimerMs = 20;

} // namespace

namespace vst3detail {

// The framework's 20 ms idle tick, run by the host's UI run loop. A separate small object: the
// host holds its own reference to it, and the plug-in object detaches it before it goes away.
class IdleTimer final : public Linux::ITimerHandler
{
public:
  explicit IdleTimer(IPlugVST3& owner) : mOwner(&owner) {}

  void Detach() { mOwner = nullptr; }

  void PLUGIN_API onTimer() override
  {
    if (mOwner)
      mOwner->OnIdleTick();
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (IidIs(iid, FUnknown::iid) || IidIs(iid, Linux::ITimerHandler::iid))
    {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }

  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(mRefCount.fetch_add(1) + 1); }

  uint32 PLUGIN_API release() override
  {
    const int32 count = mRefCount.fetch_sub(1) - 1;
    if (count == 0)
      delete this;
    return static_cast<uint32>(count);
  }

private:
  std::atomic<int32> mRefCount{1};
  IPlugVST3* mOwner;
};

} // namespace vst3detail

IPlugVST3::IPlugVST3(std::unique_ptr<IPlugInstance> plug)
  : mPlug(std::move(plug))
  , mEditOpen(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(std::max(1, mPlug->NParams()))))
{
  mPlug->SetHostCallbacks(this);
}

IPlugVST3::~IPlugVST3()
{
  terminate();
  mPlug->SetHostCallbacks(nullptr);
}

//--- FUnknown ---------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;

  // The framework's extension interfaces first, then the gain-reduction query, then what a
  // single-component effect answers.
  void* found = nullptr;
  if (IidIs(iid, Vst::IMidiMapping::iid))
    found = static_cast<Vst::IMidiMapping*>(this);
  else if (IidIs(iid, Vst::ChannelContext::IInfoListener::iid))
    found = static_cast<Vst::ChannelContext::IInfoListener*>(this);
  else if (IidIs(iid, Presonus::IGainReductionInfo::iid))
    found = static_cast<Presonus::IGainReductionInfo*>(this);
  else if (IidIs(iid, FUnknown::iid) || IidIs(iid, IPluginBase::iid) || IidIs(iid, Vst::IComponent::iid))
    found = static_cast<Vst::IComponent*>(this);
  else if (IidIs(iid, Vst::IAudioProcessor::iid))
    found = static_cast<Vst::IAudioProcessor*>(this);
  else if (IidIs(iid, Vst::IEditController::iid))
    found = static_cast<Vst::IEditController*>(this);

  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef()
{
  return static_cast<uint32>(mRefCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

bool IPlugVST3::TryAddRef()
{
  int32 count = mRefCount.load(std::memory_order_relaxed);
  while (count > 0)
    if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
      return true;
  return false;
}

bool IPlugVST3::AddCallHold()
{
  if (!TryAddRef())
    return false;
  ++mCallHolds;
  return true;
}

void IPlugVST3::ReleaseCallHold()
{
  --mCallHolds;
  release();
}

uint32 PLUGIN_API IPlugVST3::release()
{
  const int32 count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return static_cast<uint32>(count);
}

//--- IPluginBase ------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // Component and controller are this one object, initialised once; a second call (without a
  // terminate in between) is refused as the SDK's own components refuse it.
  if (mInitialized)
    return kResultFalse;
  mInitialized = true;

  mHostContext = context;
  if (mHostContext)
    mHostContext->addRef();

  vst3::InitializeBusses(*mPlug, mBusses);

  if (mHostContext)
  {
    Vst::IHostApplication* application = nullptr;
    if (mHostContext->queryInterface(Vst::IHostApplication::iid, reinterpret_cast<void**>(&application)) == kResultOk &&
        application)
    {
      Vst::String128 name{};
      if (application->getName(name) != kResultOk)
        name[0] = 0;
      mPlug->SetHost(vst3::NarrowHostName(name).c_str(), 0);
      application->release();
    }
  }

  // Every parameter once, so that the plug-in's own copies and its engine follow the values.
  mPlug->OnParamReset(kReset);

  StartIdleTimer(mHostContext);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  // From inside a call of ours (the host ends the instance from inside a callback it made): that
  // call returns into the module after the host may have unloaded it.
  if (mCallHolds.load() > 0 && !mModuleHold)
    mModuleHold = std::make_unique<platform::ScopedModuleHold>();
  StopIdleTimer();
  if (Vst::IComponentHandler* handler = mComponentHandler.exchange(nullptr))
    handler->release();
  if (mHostContext)
  {
    mHostContext->release();
    mHostContext = nullptr;
  }
  for (int i = 0; i < mPlug->NParams(); ++i)
    mEditOpen[static_cast<size_t>(i)].store(false);
  mBusses = vst3::BusLists{};
  mActive = false;
  mProcessing = false;
  mInitialized = false;
  return kResultOk;
}

//--- IComponent -------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID)
{
  // No separate controller class: the component is its own controller.
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setIoMode(Vst::IoMode)
{
  return kNotImplemented;
}

int32 PLUGIN_API IPlugVST3::getBusCount(Vst::MediaType type, Vst::BusDirection dir)
{
  const std::vector<vst3::Bus>* list = mBusses.Find(type, dir);
  return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
  const std::vector<vst3::Bus>* list = mBusses.Find(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  const vst3::Bus& source = (*list)[static_cast<size_t>(index)];
  bus = {};
  bus.mediaType = type;
  bus.direction = dir;
  bus.channelCount = type == Vst::kAudio ? vst3::ChannelCount(source.arrangement) : source.channelCount;
  const size_t length = std::min(source.name.size(), static_cast<size_t>(127));
  for (size_t i = 0; i < length; ++i)
    bus.name[i] = static_cast<Vst::TChar>(source.name[i]);
  bus.name[length] = 0;
  bus.busType = source.busType;
  bus.flags = static_cast<uint32>(source.flags);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API IPlugVST3::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
  std::vector<vst3::Bus>* list = mBusses.Find(type, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  (*list)[static_cast<size_t>(index)].active = state != 0;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  {
    InsideCallScope inside(this);
    if (state)
    {
      if (mProcessSetupPending)
        mPlug->SetSampleRateAndBlockSize(mProcessSetup.sampleRate, mProcessSetup.maxSamplesPerBlock);
      mProcessSetupPending = false;
      // Work that waits for the idle tick (a latency still to be handed over, after a state
      // restore for instance) is done now, so that the host reads the current latency after
      // activating even when it offers no run loop for the tick.
      RunIdleTick();
      mActive = true;
    }
    else
    {
      mActive = false;
      mProcessing = false;
      // Processing is suspended.
      mPlug->OnReset();
    }
  }
  // Hosts read the latency after every activation: a change made on the way there needs no
  // restart of its own.
  if (state)
    mLatencyChangePending = false;
  return kResultOk;
}

//--- IAudioProcessor --------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns < 0 || numOuts < 0)
    return kInvalidArgument;
  return vst3::SetBusArrangements(*mPlug, mBusses, inputs, numIns, outputs, numOuts) ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr)
{
  const std::vector<vst3::Bus>* list = mBusses.Find(Vst::kAudio, dir);
  if (!list || index < 0 || index >= static_cast<int32>(list->size()))
    return kInvalidArgument;
  arr = (*list)[static_cast<size_t>(index)].arrangement;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == Vst::kSample32 || symbolicSampleSize == Vst::kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  return static_cast<uint32>(std::max(0, mPlug->GetLatency()));
}

tresult PLUGIN_API IPlugVST3::setupProcessing(Vst::ProcessSetup& setup)
{
  if (!(setup.sampleRate > 0.0) || setup.maxSamplesPerBlock <= 0 ||
      canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    return kResultFalse;
  mProcessSetup = setup;
  // While active the audio thread may be running: the new set-up waits for the next activation.
  mProcessSetupPending = mActive.load();
  if (!mProcessSetupPending)
  {
    InsideCallScope inside(this);
    mPlug->SetSampleRateAndBlockSize(setup.sampleRate, setup.maxSamplesPerBlock);
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  mProcessing = state != 0;
  return kResultOk;
}

void IPlugVST3::ApplyParameterChanges(Vst::IParameterChanges& changes)
{
  // The block is processed whole, so each parameter takes the last value of its queue.
  const int32 nQueues = changes.getParameterCount();
  for (int32 i = 0; i < nQueues; ++i)
  {
    Vst::IParamValueQueue* queue = changes.getParameterData(i);
    if (!queue)
      continue;
    const int32 nPoints = queue->getPointCount();
    if (nPoints <= 0)
      continue;
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    if (queue->getPoint(nPoints - 1, offset, value) != kResultOk)
      continue;
    const Vst::ParamID id = queue->getParameterId();
    if (id == vst3::kBypassParamId)
      SetBypassFromHost(value);
    else if (IsPluginParam(id) && !mPlug->SetParameterValueFromHost(static_cast<int>(id), value, offset))
      AnswerRefusedHostValue(static_cast<int>(id), value);
  }
}

bool IPlugVST3::AnswerRefusedHostValue(int paramIdx, double normalized)
{
  const IParam& param = *mPlug->GetParam(paramIdx);
  if (param.FromNormalized(normalized) == param.Value())
    return true;
  // From inside process this waits for the idle tick, as every host call from there does.
  RestartComponent(Vst::kParamValuesChanged);
  return false;
}

void IPlugVST3::SetBypassFromHost(double normalized)
{
  mBypassNormalized = std::clamp(normalized, 0.0, 1.0);
  mPlug->SetBypassed(normalized > 0.5);
}

tresult PLUGIN_API IPlugVST3::process(Vst::ProcessData& data)
{
  InsideCallScope inside(this);

  if (data.inputParameterChanges)
    ApplyParameterChanges(*data.inputParameterChanges);

  // A call without audio only delivers parameter changes.
  if (data.numSamples <= 0 || data.numOutputs <= 0 || !data.outputs)
    return kResultOk;
  if (data.symbolicSampleSize != Vst::kSample32 && data.symbolicSampleSize != Vst::kSample64)
    return kInvalidArgument;

  Vst::AudioBusBuffers& out = data.outputs[0];
  Vst::AudioBusBuffers* in = data.numInputs > 0 && data.inputs ? &data.inputs[0] : nullptr;
  const int nIn = in ? std::max(0, static_cast<int>(in->numChannels)) : 0;
  const int nOut = std::max(0, static_cast<int>(out.numChannels));
  mPlug->SetChannelConnections(nIn, nOut);

  if (data.symbolicSampleSize == Vst::kSample64)
    mPlug->ProcessBuffers(in ? in->channelBuffers64 : nullptr, nIn, out.channelBuffers64, nOut, data.numSamples);
  else
    mPlug->ProcessBuffers(in ? in->channelBuffers32 : nullptr, nIn, out.channelBuffers32, nOut, data.numSamples);

  out.silenceFlags = vst3::SilenceFlagsOf(out, data.numSamples, data.symbolicSampleSize == Vst::kSample64);
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
  // The look-ahead delay line still holds audio when the input stops.
  return getLatencySamples();
}

//--- component state --------------------------------------------------------------------------

tresult IPlugVST3::GetComponentStateForHost(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  return vst3::WriteComponentState(*mPlug, mPlug->GetBypassed(), *state) ? kResultOk : kResultFalse;
}

tresult IPlugVST3::SetComponentStateFromHost(IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  bool bypassed = mPlug->GetBypassed();
  const bool restored = vst3::ReadComponentState(*mPlug, *state, bypassed);
  // Whatever the reader applied, the editor shows.
  for (int i = 0; i < mPlug->NParams(); ++i)
    mPlug->QueueParamForEditor(i);
  if (!restored)
    return kResultFalse;
  mBypassNormalized = bypassed ? 1.0 : 0.0;
  mPlug->SetBypassed(bypassed);
  return kResultOk;
}

//--- IEditController --------------------------------------------------------------------------

tresult IPlugVST3::GetControllerStateForHost(IBStream* state)
{
  // The controller has no state of its own: everything is in the component's.
  return state ? kResultOk : kInvalidArgument;
}

tresult IPlugVST3::SetControllerStateFromHost(IBStream* state)
{
  return state ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state)
{
  // Controller and component share their parameters and the bypass value: the component's
  // setState has already brought the controller up to date.
  return state ? kResultOk : kInvalidArgument;
}

bool IPlugVST3::IsPluginParam(ParamID id) const
{
  return id < static_cast<ParamID>(mPlug->NParams());
}

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return mPlug->NParams() + 1;
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info)
{
  if (paramIndex >= 0 && paramIndex < mPlug->NParams())
  {
    vst3::FillParameterInfo(*mPlug->GetParam(paramIndex), static_cast<ParamID>(paramIndex), info);
    return kResultOk;
  }
  if (paramIndex == mPlug->NParams())
  {
    vst3::FillBypassParameterInfo(info);
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, Vst::String128 string)
{
  if (!string)
    return kInvalidArgument;
  if (id == vst3::kBypassParamId)
  {
    vst3::CopyToString128(vst3::BypassDisplayText(valueNormalized), string);
    return kResultOk;
  }
  if (!IsPluginParam(id))
    return kInvalidArgument;
  vst3::CopyToString128(vst3::DisplayTextOfNormalized(*mPlug->GetParam(static_cast<int>(id)), valueNormalized),
                        string);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, Vst::TChar* string, ParamValue& valueNormalized)
{
  constexpr int kMaxTextUnits = 1024;
  if (!string)
    return kInvalidArgument;
  const std::string text = vst3::Utf16FieldToUtf8(string, kMaxTextUnits);
  if (id == vst3::kBypassParamId)
    return vst3::BypassNormalizedFromText(text, valueNormalized) ? kResultOk : kResultFalse;
  if (!IsPluginParam(id))
    return kInvalidArgument;
  return vst3::NormalizedFromText(*mPlug->GetParam(static_cast<int>(id)), text, valueNormalized) ? kResultOk
                                                                                                  : kResultFalse;
}

Vst::ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
  if (IsPluginParam(id))
    return mPlug->GetParam(static_cast<int>(id))->FromNormalized(valueNormalized);
  return valueNormalized;
}

Vst::ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
  if (IsPluginParam(id))
    return mPlug->GetParam(static_cast<int>(id))->ToNormalized(plainValue);
  return plainValue;
}

Vst::ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  if (id == vst3::kBypassParamId)
    return mBypassNormalized.load();
  if (IsPluginParam(id))
    return mPlug->GetParam(static_cast<int>(id))->GetNormalized();
  return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value)
{
  // The host tells the controller what it also sends, or has sent, to the processor. The value
  // is kept for the host and the editor; the plug-in applies it when the processor gets it.
  if (id == vst3::kBypassParamId)
  {
    mBypassNormalized = std::clamp(value, 0.0, 1.0);
    return kResultOk;
  }
  if (!IsPluginParam(id))
    return kResultFalse;
  // Controller and component share the parameter: a value stored here would be saved with the
  // state although the plug-in never applies a host's change of it.
  if (!mPlug->HostMayChange(static_cast<int>(id)))
    return AnswerRefusedHostValue(static_cast<int>(id), value) ? kResultOk : kResultFalse;
  IParam& param = *mPlug->GetParam(static_cast<int>(id));
  const double before = param.Value();
  param.SetNormalized(value);
  mPlug->QueueParamForEditor(static_cast<int>(id));
  // A stepped parameter lands on its nearest step. When that moved it, the host re-reads the
  // values, so that what it shows and saves agrees with the plug-in's state.
  if (param.GetStepped() && param.Value() != before && std::fabs(param.GetNormalized() - value) > 1e-9)
    RestartComponent(Vst::kParamValuesChanged);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(Vst::IComponentHandler* handler)
{
  if (handler == mComponentHandler.load())
    return kResultOk;
  if (handler)
    handler->addRef();
  if (Vst::IComponentHandler* previous = mComponentHandler.exchange(handler))
    previous->release();
  return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  // One editor per instance: the graphics context belongs to the plug-in's editor delegate. A view
  // that the host has removed may still be finishing a call of its own (the host closed it from
  // inside one): it no longer stands in the way of the next.
  if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0 || !mPlug->HasUI() || !mPlug->mMakeGraphicsFunc ||
      (mEditorView && !mEditorView->WasRemoved()))
    return nullptr;
  return new Vst3EditorView(*this);
}

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32, int16, Vst::CtrlNumber, ParamID& id)
{
  id = Vst::kNoParamId;
  return kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setChannelContextInfos(Vst::IAttributeList*)
{
  return kResultTrue;
}

double PLUGIN_API IPlugVST3::getGainReductionValueInDb()
{
  if (mPlug->GetBypassed())
    return 0.0;
  return mPlug->GetGainReductionDb();
}

//--- IHostCallbacks ---------------------------------------------------------------------------

bool IPlugVST3::MustDeferHostCalls() const
{
  return tInsideCallOf == this;
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (!mComponentHandler.load() || MustDeferHostCalls() || paramIdx < 0 || paramIdx >= mPlug->NParams())
    return;
  const auto id = static_cast<ParamID>(paramIdx);
  // performEdit belongs inside an edit gesture; a change the plug-in makes on its own gets one.
  // The host may terminate the object from inside each call, letting go of its handler: every
  // call asks for the handler anew.
  const bool ownGesture = !mEditOpen[static_cast<size_t>(paramIdx)].load();
  if (ownGesture)
    if (Vst::IComponentHandler* handler = mComponentHandler.load())
      handler->beginEdit(id);
  if (Vst::IComponentHandler* handler = mComponentHandler.load())
    handler->performEdit(id, normalizedValue);
  if (ownGesture)
    if (Vst::IComponentHandler* handler = mComponentHandler.load())
      handler->endEdit(id);
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  Vst::IComponentHandler* handler = mComponentHandler.load();
  if (!handler || MustDeferHostCalls() || paramIdx < 0 || paramIdx >= mPlug->NParams())
    return;
  mEditOpen[static_cast<size_t>(paramIdx)].store(true);
  handler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  Vst::IComponentHandler* handler = mComponentHandler.load();
  if (!handler || MustDeferHostCalls() || paramIdx < 0 || paramIdx >= mPlug->NParams())
    return;
  if (!mEditOpen[static_cast<size_t>(paramIdx)].exchange(false))
    return;
  handler->endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfPresetChange()
{
  RestartComponent(Vst::kParamValuesChanged);
}

void IPlugVST3::InformHostOfLatencyChange(int)
{
  RestartComponent(Vst::kLatencyChanged);
}

bool IPlugVST3::ResizeEditorWindow(int width, int height)
{
  return mEditorView && mEditorView->RequestResize(width, height);
}

void IPlugVST3::RestartComponent(int32 flags)
{
  if (MustDeferHostCalls())
  {
    if (flags & Vst::kLatencyChanged)
      mLatencyChangePending = true;
    if (flags & Vst::kParamValuesChanged)
      mParamValuesChangePending = true;
    return;
  }
  if (Vst::IComponentHandler* handler = mComponentHandler.load())
    handler->restartComponent(flags);
}

void IPlugVST3::DeliverDeferredHostCalls()
{
  int32 flags = 0;
  if (mLatencyChangePending.exchange(false))
    flags |= Vst::kLatencyChanged;
  if (mParamValuesChangePending.exchange(false))
    flags |= Vst::kParamValuesChanged;
  if (flags != 0)
    RestartComponent(flags);
}

void IPlugVST3::OnIdleTick()
{
  // The tick may show the editor's About box, whose loop dispatches the host's messages, and it
  // tells the host what waited: a host that releases the object meanwhile finds this reference,
  // and the object goes once the tick has returned. An object whose last reference is already
  // gone (on another thread) skips it.
  const CallHold hold(this);
  if (!hold.Holds())
    return;
  DeliverDeferredHostCalls();
  RunIdleTick();
}

void IPlugVST3::RunIdleTick()
{
  // A host call made from inside the tick may come back here through the run loop.
  if (mInIdleTick)
    return;
  mInIdleTick = true;
  mPlug->OnIdleTick();
  mInIdleTick = false;
}

void IPlugVST3::StartIdleTimer(FUnknown* context)
{
  if (mIdleTimer || mSystemIdleTimer)
    return;
  Linux::IRunLoop* runLoop = nullptr;
  if (!context || context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
      !runLoop)
  {
    // Kept also while not driven (made on a thread without a message loop): it runs from the
    // moment a thread with one starts the timer.
    mSystemIdleTimer = std::make_unique<platform::SharedIdleTimerClient>([this] { OnIdleTick(); });
    return;
  }
  auto* timer = new vst3detail::IdleTimer(*this);
  if (runLoop->registerTimer(timer, kIdleTimerMs) != kResultOk)
  {
    timer->Detach();
    timer->release();
    runLoop->release();
    return;
  }
  mRunLoop = runLoop;
  mIdleTimer = timer;
}

void IPlugVST3::StopIdleTimer()
{
  mSystemIdleTimer.reset();
  if (!mIdleTimer)
    return;
  mRunLoop->unregisterTimer(mIdleTimer);
  mIdleTimer->Detach();
  mIdleTimer->release();
  mIdleTimer = nullptr;
  mRunLoop->release();
  mRunLoop = nullptr;
}

} // namespace velquin
