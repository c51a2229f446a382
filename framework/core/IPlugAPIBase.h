#pragma once

#include <atomic>
#include <memory>

#include "framework/core/IPluginBase.h"
#include "framework/core/Lifetime.h"

namespace velquin {

// What a plug-in tells its host. Each format wrapper implements these with its own calls;
// a plug-in that runs without a host (tests) has none and tells nobody.
//
// The object behind them is also what a call of the plug-in's own (an editor event, a timer's
// tick) holds while it runs, so that a host that closes the instance from inside one of these
// calls finds the instance deleted only once that call has returned. A wrapper that keeps no
// such holds answers every request with no hold.
class IHostCallbacks : public HoldableForCalls
{
public:
  virtual ~IHostCallbacks() = default;
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  virtual void InformHostOfPresetChange() = 0;
  virtual void InformHostOfLatencyChange(int latencySamples) = 0;
  // The editor wants another size (in pixels of the host window); true when the host agreed.
  virtual bool ResizeEditorWindow(int width, int height) { return false; }

  bool AddCallHold() override { return false; }
  void ReleaseCallHold() override {}
};

// The plug-in as its format wrapper sees it: parameters with host notification, the editor
// queue and the idle tick.
class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const IPlugConfig& config, EAPI api);
  ~IPlugAPIBase() override;

  // Set by the format wrapper before it hands the instance to the host.
  void SetHostCallbacks(IHostCallbacks* callbacks) { mHostCallbacks = callbacks; }
  IHostCallbacks* GetHostCallbacks() const { return mHostCallbacks; }
  CallHold HoldInstanceForCall() override { return CallHold(mHostCallbacks); }

  // To the host.
  void InformHostOfParamChange(int paramIdx, double normalizedValue);
  void BeginInformHostOfParamChange(int paramIdx);
  void EndInformHostOfParamChange(int paramIdx);
  void InformHostOfPresetChange();
  // The framework's latency setter: the processor reports the new latency and the host is told.
  void SetLatency(int latencySamples);
  virtual int GetLatency() const = 0;

  // Whether a host may change the parameter. One that cannot be automated belongs to the
  // plug-in: its editor, presets and states set it, a host's own controls never do. That keeps
  // what the host shows, what the engine uses and what a saved state holds one and the same.
  bool HostMayChange(int paramIdx) const;

  // From the host: stores the value, runs OnParamChange with the host as source, queues the
  // value for the editor and answers true. A parameter the host may not change keeps its value
  // and nothing runs: false. Any thread.
  bool SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset = -1);

  // From the editor: stores, tells the host, runs OnParamChange with the editor as source.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;

  // Marks a parameter whose value the editor should show at the next idle tick. Any thread,
  // no allocation.
  void QueueParamForEditor(int paramIdx);

  // The framework's idle tick, every 20 ms on the UI thread: queued values go to the open editor,
  // then the plug-in's OnIdle runs.
  void OnIdleTick();
  virtual void OnIdle() {}

protected:
  void OnRestoreState() override;
  // Stores the processor's latency value (implemented by the instance, which owns both sides).
  virtual void StoreLatency(int latencySamples) = 0;

private:
  IHostCallbacks* mHostCallbacks = nullptr;
  std::unique_ptr<std::atomic<bool>[]> mParamQueuedForEditor;
};

} // namespace velquin
