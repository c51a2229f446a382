/*
 * Routes parameter changes between the host, the editor and the plug-in. Host notifications go to
 * the optional callbacks and do nothing when none are set. Host changes mark a per-parameter
 * atomic flag, and OnIdleTick drains those flags to the editor before running OnIdle.
 */
#include "framework/core/IPlugAPIBase.h"

namespace velquin {

IPlugAPIBase::IPlugAPIBase(const IPlugConfig& config, EAPI api)
  : IPluginBase(config, api)
  , mParamQueuedForEditor(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(NParams() > 0 ? NParams() : 1)))
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (mHostCallbacks)
    mHostCallbacks->InformHostOfParamChange(paramIdx, normalizedValue);
}

void IPlugAPIBase::BeginInformHostOfParamChange(int paramIdx)
{
  if (mHostCallbacks)
    mHostCallbacks->BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChange(int paramIdx)
{
  if (mHostCallbacks)
    mHostCallbacks->EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::InformHostOfPresetChange()
{
  if (mHostCallbacks)
    mHostCallbacks->InformHostOfPresetChange();
}

void IPlugAPIBase::SetLatency(int latencySamples)
{
  // The latency is stored before the host is told, so a host that reads GetLatency during the
  // notice sees the new value.
  StoreLatency(latencySamples);
  if (mHostCallbacks)
    mHostCallbacks->InformHostOfLatencyChange(latencySamples);
}

bool IPlugAPIBase::HostMayChange(int paramIdx) const
{
  const IParam* param = GetParam(paramIdx);
  return param && param->GetCanAutomate();
}

bool IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset)
{
  // Refused before the store: a value that the plug-in would not act on must not be saved with
  // the host's state either, or the next load would play a setting nobody heard.
  if (!HostMayChange(paramIdx))
    return false;
  GetParam(paramIdx)->SetNormalized(normalizedValue);
  // Runs after the store, so OnParamChange reads the new value.
  OnParamChange(paramIdx, kHost, sampleOffset);
  // Host changes reach the editor only through this queue.
  QueueParamForEditor(paramIdx);
  return true;
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  // Sends the constrained value back, not the raw input. For a 3-entry enum, 0.4 gives round(0.8)
  // = 1, which is sent as 0.5.
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::QueueParamForEditor(int paramIdx)
{
  if (paramIdx >= 0 && paramIdx < NParams())
    mParamQueuedForEditor[static_cast<size_t>(paramIdx)].store(true, std::memory_order_release);
}

void IPlugAPIBase::OnRestoreState()
{
  // After a state restore, every parameter is refreshed in the editor.
  for (int i = 0; i < NParams(); ++i)
    QueueParamForEditor(i);
}

void IPlugAPIBase::OnIdleTick()
{
  for (int i = 0; i < NParams(); ++i)
  {
    // Clearing the flag before reading the value means a later change sets it again for the next
    // tick, and several changes between ticks are sent once.
    if (mParamQueuedForEditor[static_cast<size_t>(i)].exchange(false, std::memory_order_acq_rel))
      SendParameterValueFromDelegate(i, GetParam(i)->GetNormalized(), true);
  }
  OnIdle();
}

} // namespace velquin
