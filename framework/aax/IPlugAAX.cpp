#include "framework/aax/IPlugAAX.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "framework/aax/AAXDescription.h"

namespace velquin::aax {

namespace {

// Instances are created one at a time in the whole process, whichever host thread asks.
std::mutex& CreationLock()
{
  static std::mutex lock;
  return lock;
}

} // namespace

IACFUnknown* IPlugAAX::Create()
{
  try
  {
    std::lock_guard<std::mutex> guard(CreationLock());
    std::unique_ptr<IPlugInstance> plug(MakePlug(InstanceInfo{kAPIAAX, nullptr}));
    if (!plug)
      return nullptr;
    return new IPlugAAX(std::move(plug));
  }
  catch (...)
  {
    // Nothing may escape into the host; a failed creation is a null instance.
    return nullptr;
  }
}

IPlugAAX::IPlugAAX(std::unique_ptr<IPlugInstance> plug)
  : mPlug(std::move(plug))
{
  mHostLatency.store(mPlug->GetLatency(), std::memory_order_release);
  const auto& configs = mPlug->GetIOConfigs();
  const int last = static_cast<int>(configs.size()) - 1;
  mInputChannels.store(last >= 0 ? configs[static_cast<size_t>(last)].NInputChannels() : 0);
  mOutputChannels.store(last >= 0 ? configs[static_cast<size_t>(last)].NOutputChannels() : 0);
  mPlug->SetHostCallbacks(this);
}

IPlugAAX::~IPlugAAX()
{
  mPlug->SetHostCallbacks(nullptr);
}

void* IPlugAAX::QueryInterface(const char* interfaceId)
{
  if (interfaceId && std::strcmp(interfaceId, kAAXEffectParametersInterface) == 0)
    return static_cast<AAX_CEffectParameters*>(this);
  return CACFUnknown::QueryInterface(interfaceId);
}

AAX_Result IPlugAAX::EffectInit()
{
  // Only Pro Tools loads this format, and it does not tell its name; identifying it here lets
  // the plug-in hand latency changes over the way Pro Tools expects them.
  if (mPlug->GetHost() == kHostUninit)
    mPlug->SetHost("ProTools", 0);
  mPlug->OnParamReset(kReset);
  return AAX_SUCCESS;
}

int32_t IPlugAAX::GetNumberOfParameters() const
{
  return mPlug->NParams() + 1;
}

AAX_Result IPlugAAX::GetParameterIdentifier(int32_t index, char* identifier, int32_t capacity) const
{
  if (!identifier)
    return AAX_ERROR_NULL_ARGUMENT;
  if (index < 0 || index >= GetNumberOfParameters())
    return AAX_ERROR_INDEX_OUT_OF_RANGE;
  const std::string text = index < mPlug->NParams() ? std::to_string(index) : std::string(kMasterBypassIdentifier);
  if (capacity < 0 || static_cast<size_t>(capacity) < text.size() + 1)
    return AAX_ERROR_BUFFER_TOO_SMALL;
  std::memcpy(identifier, text.c_str(), text.size() + 1);
  return AAX_SUCCESS;
}

int IPlugAAX::ParameterIndex(const char* identifier) const
{
  if (!identifier)
    return -1;
  if (std::strcmp(identifier, kMasterBypassIdentifier) == 0)
    return kBypassIndex;
  // Exactly the decimal index as GetParameterIdentifier writes it: no sign, no leading zero.
  const size_t length = std::strlen(identifier);
  if (length == 0 || (identifier[0] == '0' && length > 1))
    return -1;
  int index = -1;
  const auto [end, error] = std::from_chars(identifier, identifier + length, index);
  if (error != std::errc() || end != identifier + length || index < 0 || index >= mPlug->NParams())
    return -1;
  return index;
}

AAX_Result IPlugAAX::GetParameterNormalizedValue(const char* identifier, double* value) const
{
  if (!identifier || !value)
    return AAX_ERROR_NULL_ARGUMENT;
  const int index = ParameterIndex(identifier);
  if (index == kBypassIndex)
  {
    *value = mPlug->GetBypassed() ? 1.0 : 0.0;
    return AAX_SUCCESS;
  }
  if (index < 0)
    return AAX_ERROR_UNKNOWN_PARAMETER;
  *value = mPlug->GetParam(index)->GetNormalized();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetParameterNormalizedValue(const char* identifier, double value)
{
  if (!identifier)
    return AAX_ERROR_NULL_ARGUMENT;
  if (!std::isfinite(value))
    return AAX_ERROR_INVALID_VALUE;
  value = std::fmin(1.0, std::fmax(0.0, value));
  const int index = ParameterIndex(identifier);
  if (index == kBypassIndex)
  {
    mPlug->SetBypassed(value >= 0.5);
    return AAX_SUCCESS;
  }
  if (index < 0)
    return AAX_ERROR_UNKNOWN_PARAMETER;
  mPlug->SetParameterValueFromHost(index, value);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(uint32_t* size) const
{
  if (!size)
    return AAX_ERROR_NULL_ARGUMENT;
  IByteChunk chunk;
  mPlug->SerializeState(chunk);
  *size = static_cast<uint32_t>(chunk.Size());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(void* data, uint32_t capacity, uint32_t* size) const
{
  if (!data || !size)
    return AAX_ERROR_NULL_ARGUMENT;
  // The chunk is the plug-in's state alone, from its first byte.
  IByteChunk chunk;
  mPlug->SerializeState(chunk);
  const auto chunkSize = static_cast<uint32_t>(chunk.Size());
  if (chunkSize > capacity)
    return AAX_ERROR_BUFFER_TOO_SMALL;
  if (chunkSize > 0)
    std::memcpy(data, chunk.GetData(), chunkSize);
  *size = chunkSize;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(const void* data, uint32_t size)
{
  if (!data && size > 0)
    return AAX_ERROR_NULL_ARGUMENT;
  if (size > static_cast<uint32_t>(kMaxStateBytes))
    return AAX_ERROR_INVALID_VALUE;
  IByteChunk chunk;
  if (size > 0)
    chunk.PutBytes(data, static_cast<int>(size));
  // A chunk the plug-in rejects leaves the state as it was, and the host hears so.
  if (!mPlug->UnserializeState(chunk, 0).applied)
    return AAX_ERROR_INVALID_VALUE;
  for (int i = 0; i < mPlug->NParams(); ++i)
    mPlug->QueueParamForEditor(i);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetStreamFormat(double sampleRate, int32_t maxFrames, int32_t channelConfiguration)
{
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames <= 0)
    return AAX_ERROR_INVALID_VALUE;
  const auto& configs = mPlug->GetIOConfigs();
  if (channelConfiguration < 0 || channelConfiguration >= static_cast<int32_t>(configs.size()))
    return AAX_ERROR_INDEX_OUT_OF_RANGE;
  const IOConfig& io = configs[static_cast<size_t>(channelConfiguration)];
  mInputChannels.store(io.NInputChannels());
  mOutputChannels.store(io.NOutputChannels());
  mPlug->SetChannelConnections(io.NInputChannels(), io.NOutputChannels());
  mPlug->SetSampleRateAndBlockSize(sampleRate, maxFrames);
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::ProcessAudio(float* const* inputs, float* const* outputs, int32_t nFrames)
{
  if (nFrames < 0)
    return AAX_ERROR_INVALID_VALUE;
  // The processor reads the pointer arrays only; missing channels read as silence.
  mPlug->ProcessBuffers(const_cast<float**>(inputs), mInputChannels.load(), const_cast<float**>(outputs),
                        mOutputChannels.load(), nFrames);
  return AAX_SUCCESS;
}

void IPlugAAX::Idle()
{
  mPlug->OnIdleTick();
}

void IPlugAAX::InformHostOfLatencyChange(int latencySamples)
{
  mHostLatency.store(latencySamples, std::memory_order_release);
}

} // namespace velquin::aax
