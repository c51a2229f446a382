#pragma once

#include <atomic>
#include <memory>

#include "framework/core/Relaxed.h"
#include "framework/vst3/Vst3BusLists.h"
#include "framework/core/IPlugInstance.h"
#include "framework/platform/ModuleHandle.h"
#include "framework/platform/SharedIdleTimer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pslextensions/ipslgainreduction.h"

namespace velquin {

namespace vst3detail {

using Steinberg::IBStream;
using Steinberg::tresult;

// IComponent and IEditController both declare getState and setState with one signature, so a
// single object serving both would have one body for two different states. These facets give
// each interface its own.
class ComponentFacet : public Steinberg::Vst::IComponent
{
public:
  tresult PLUGIN_API setState(IBStream* state) final { return SetComponentStateFromHost(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return GetComponentStateForHost(state); }

protected:
  virtual tresult SetComponentStateFromHost(IBStream* state) = 0;
  virtual tresult GetComponentStateForHost(IBStream* state) = 0;
};

class ControllerFacet : public Steinberg::Vst::IEditController
{
public:
  tresult PLUGIN_API setState(IBStream* state) final { return SetControllerStateFromHost(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return GetControllerStateForHost(state); }

protected:
  virtual tresult SetControllerStateFromHost(IBStream* state) = 0;
  virtual tresult GetControllerStateForHost(IBStream* state) = 0;
};

class IdleTimer;

} // namespace vst3detail

class Vst3EditorView;

// The VST3 plug-in object: one object is the component, the audio processor and the edit
// controller (a single-component effect), answers the PreSonus gain-reduction query, and owns the
// plug-in instance. All interfaces share one atomic reference count; the last release deletes it.
//
// Threads, as the VST3 rules have them: set-up, activation, state and controller calls on the UI
// thread; process (and with it every host parameter change, which reaches OnParamChange there)
// on the audio thread. Calls back into the host are made on the UI thread only: a change that
// the plug-in reports while the audio thread or a host set-up call is inside this object waits
// for the next idle tick.
//
// A call of ours that does not come from the host (an event of the editor's window, a timer's
// tick) holds a reference while it runs: a host that terminates and releases the object from
// inside a callback that the call made (an edit, a size request) has it deleted once the call
// has returned.
class IPlugVST3 final : public vst3detail::ComponentFacet,
                        public Steinberg::Vst::IAudioProcessor,
                        public vst3detail::ControllerFacet,
                        public Steinberg::Vst::IMidiMapping,
                        public Steinberg::Vst::ChannelContext::IInfoListener,
                        public Presonus::IGainReductionInfo,
                        public IHostCallbacks
{
public:
  using tresult = Steinberg::tresult;
  using uint32 = Steinberg::uint32;
  using int32 = Steinberg::int32;
  using TBool = Steinberg::TBool;
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  // Takes the instance over; the reference count starts at 1 (the creator's reference).
  explicit IPlugVST3(std::unique_ptr<IPlugInstance> plug);
  ~IPlugVST3() override;

  IPlugInstance& GetPlug() { return *mPlug; }
  const vst3::BusLists& GetBusses() const { return mBusses; }

  // The framework's idle tick and the host notifications that had to wait; UI thread.
  void OnIdleTick();
  // True while the host's run loop (from the initialisation context) or the system's timer runs
  // our idle tick.
  bool HasIdleTimer() const { return mIdleTimer != nullptr || (mSystemIdleTimer && mSystemIdleTimer->Driven()); }

  // The editor view that exists now, if any; set and cleared by the view.
  void SetEditorView(Vst3EditorView* view) { mEditorView = view; }
  Vst3EditorView* GetEditorView() const { return mEditorView; }

  // FUnknown (all interfaces).
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // IPluginBase (component and controller alike).
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // IComponent.
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override;
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override;
  int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                 TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;

  // IAudioProcessor.
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(TBool state) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  uint32 PLUGIN_API getTailSamples() override;

  // IEditController.
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // IMidiMapping: the plug-in maps no MIDI controller.
  tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                 Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                 ParamID& id) override;

  // IInfoListener: the channel context is not used.
  tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

  // IGainReductionInfo: 0.0 while bypassed, else the processor's figure. Any thread.
  double PLUGIN_API getGainReductionValueInDb() override;

  // IHostCallbacks: the plug-in telling the host.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  void InformHostOfPresetChange() override;
  void InformHostOfLatencyChange(int latencySamples) override;
  bool ResizeEditorWindow(int width, int height) override;
  // HoldableForCalls: a reference of the call's own; refused once the last one is gone.
  bool AddCallHold() override;
  void ReleaseCallHold() override;

private:
  // The component's and the controller's own states (see the facets).
  tresult SetComponentStateFromHost(Steinberg::IBStream* state) override;
  tresult GetComponentStateForHost(Steinberg::IBStream* state) override;
  tresult SetControllerStateFromHost(Steinberg::IBStream* state) override;
  tresult GetControllerStateForHost(Steinberg::IBStream* state) override;

  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges& changes);
  // A host value for a parameter the host may not change: the plug-in keeps its own value. When
  // the host meant another one, it is asked to read the values again and so shows the kept one.
  // True when the host's value was the kept one anyway. Any thread, no allocation.
  bool AnswerRefusedHostValue(int paramIdx, double normalized);
  void SetBypassFromHost(double normalized);
  // True on a thread that is inside process or a set-up call of this object: host calls from
  // there must wait.
  bool MustDeferHostCalls() const;
  void RestartComponent(int32 flags);
  void DeliverDeferredHostCalls();
  void RunIdleTick();
  // A reference for our own call in progress, unless the object is already being destroyed.
  bool TryAddRef();
  void StartIdleTimer(Steinberg::FUnknown* context);
  void StopIdleTimer();
  bool IsPluginParam(ParamID id) const;

  std::atomic<int32> mRefCount{1};
  // Of the references, those that calls of ours hold (AddCallHold).
  std::atomic<int32> mCallHolds{0};
  // Where the host terminated the object from inside a call of ours: it may unload the module
  // before that call has returned into it.
  std::unique_ptr<platform::ScopedModuleHold> mModuleHold;
  std::unique_ptr<IPlugInstance> mPlug;
  vst3::BusLists mBusses;

  Steinberg::FUnknown* mHostContext = nullptr;
  std::atomic<Steinberg::Vst::IComponentHandler*> mComponentHandler{nullptr};
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  vst3detail::IdleTimer* mIdleTimer = nullptr;
  // Where the host has no run loop to offer (Windows), the system's timer shared by all instances.
  std::unique_ptr<platform::SharedIdleTimerClient> mSystemIdleTimer;
  Vst3EditorView* mEditorView = nullptr;
  bool mInitialized = false;
  bool mInIdleTick = false;

  Relaxed<bool> mActive{false};
  Relaxed<bool> mProcessing{false};
  Relaxed<double> mBypassNormalized{0.0};
  Steinberg::Vst::ProcessSetup mProcessSetup{};
  bool mProcessSetupPending = false; // arrived while active: applied at the next activation

  // Host notifications waiting for the UI thread.
  std::atomic<bool> mLatencyChangePending{false};
  std::atomic<bool> mParamValuesChangePending{false};

  // Which parameters the plug-in has an edit gesture open for (beginEdit sent, endEdit not yet).
  std::unique_ptr<std::atomic<bool>[]> mEditOpen;
};

} // namespace velquin
