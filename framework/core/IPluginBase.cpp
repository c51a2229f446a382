#include "framework/core/IPluginBase.h"

#include <cstring>

#include "framework/core/HostId.h"

namespace velquin {

IPluginBase::IPluginBase(const IPlugConfig& config, EAPI api)
  : IGEditorDelegate(config.nParams, config.plugHasUI, config.plugWidth, config.plugHeight)
  , mConfig(config)
  , mAPI(api)
  , mPresets(static_cast<size_t>(config.nPresets > 0 ? config.nPresets : 0))
{
}

IPluginBase::~IPluginBase() = default;

std::string IPluginBase::GetPluginVersionStr() const
{
  const auto version = static_cast<unsigned>(mConfig.vendorVersion);
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

void IPluginBase::SetHost(const char* productText, unsigned version)
{
  if (mHostId.load() != kHostUninit)
    return;
  mHostVersion.store(version);
  mHostId.store(FindHostId(productText ? productText : ""));
}

void IPluginBase::OnParamReset(int source)
{
  for (int i = 0; i < NParams(); ++i)
    OnParamChange(i, source, -1);
}

bool IPluginBase::SerializeState(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const double value = GetParam(i)->Value();
    chunk.PutBytes(&value, sizeof(value));
  }
  return true;
}

StateRead IPluginBase::UnserializeState(const IByteChunk& chunk, int startPos)
{
  std::vector<double> values(static_cast<size_t>(NParams()));
  int pos = startPos;
  for (size_t i = 0; i < values.size() && pos >= 0; ++i)
    pos = chunk.GetBytes(&values[i], sizeof(double), pos);
  if (pos < 0)
    return {pos, false};
  for (int i = 0; i < NParams(); ++i)
    GetParam(i)->Set(values[static_cast<size_t>(i)]);
  OnParamReset(kPresetRecall);
  return {pos, true};
}

IPreset* IPluginBase::GetPreset(int idx)
{
  return idx >= 0 && idx < NPresets() ? &mPresets[static_cast<size_t>(idx)] : nullptr;
}

const IPreset* IPluginBase::GetPreset(int idx) const
{
  return idx >= 0 && idx < NPresets() ? &mPresets[static_cast<size_t>(idx)] : nullptr;
}

const char* IPluginBase::GetPresetName(int idx) const
{
  const IPreset* preset = GetPreset(idx);
  return preset ? preset->mName : "";
}

void IPluginBase::ModifyCurrentPreset(const char* name)
{
  IPreset* preset = GetPreset(mCurrentPresetIdx);
  if (!preset)
    return;
  preset->mChunk.Clear();
  SerializeState(preset->mChunk);
  preset->mInitialized = true;
  if (name && name[0] != '\0')
    preset->SetName(name);
}

bool IPluginBase::RestorePreset(int idx)
{
  IPreset* preset = GetPreset(idx);
  if (!preset || !preset->mInitialized)
    return false;
  // The reader may replace the slot's name; read from a copy of the chunk so that it can.
  const IByteChunk chunk = preset->mChunk;
  if (!UnserializeState(chunk, 0).applied)
    return false;
  mCurrentPresetIdx = idx;
  OnRestoreState();
  return true;
}

void IPluginBase::InitUnusedPresets()
{
  for (IPreset& preset : mPresets)
  {
    if (preset.mInitialized)
      continue;
    preset.SetName("Empty");
    preset.mChunk.Clear();
    SerializeState(preset.mChunk);
    preset.mInitialized = true;
  }
}

} // namespace velquin
