#pragma once

#include <atomic>
#include <memory>

#include "framework/aax/AAX_CEffectParameters.h"
#include "framework/aax/CACFUnknown.h"
#include "framework/core/IPlugInstance.h"

namespace velquin::aax {

// The AAX wrapper: one object per instance the host creates. It owns the plug-in instance,
// forwards the host's calls to it and keeps what the plug-in tells the host.
//
// The object base comes after the effect base on purpose: the host holds the object through
// CACFUnknown, whose last release runs this class's destructor from the start of the object,
// and that destructor deletes the plug-in instance.
class IPlugAAX final : public AAX_CEffectParameters, public CACFUnknown, private IHostCallbacks
{
public:
  // The create procedure of the description: a new instance with one reference, under the
  // process-wide creation lock; nullptr when the plug-in could not be made.
  static IACFUnknown* Create();

  void* QueryInterface(const char* interfaceId) override;

  AAX_Result EffectInit() override;

  int32_t GetNumberOfParameters() const override;
  AAX_Result GetParameterIdentifier(int32_t index, char* identifier, int32_t capacity) const override;
  AAX_Result GetParameterNormalizedValue(const char* identifier, double* value) const override;
  AAX_Result SetParameterNormalizedValue(const char* identifier, double value) override;

  AAX_Result GetChunkSize(uint32_t* size) const override;
  AAX_Result GetChunk(void* data, uint32_t capacity, uint32_t* size) const override;
  AAX_Result SetChunk(const void* data, uint32_t size) override;

  AAX_Result SetStreamFormat(double sampleRate, int32_t maxFrames, int32_t channelConfiguration) override;
  AAX_Result ProcessAudio(float* const* inputs, float* const* outputs, int32_t nFrames) override;

  int32_t GetSignalLatency() const override { return mHostLatency.load(std::memory_order_acquire); }
  void Idle() override;

  IPlugInstance& Plug() { return *mPlug; }

  // Parameter identifier -> index: the bypass gives kBypassIndex, an unknown text -1.
  static constexpr int kBypassIndex = -2;
  int ParameterIndex(const char* identifier) const;

private:
  explicit IPlugAAX(std::unique_ptr<IPlugInstance> plug);
  ~IPlugAAX() override;

  // IHostCallbacks. The stand-in host keeps no automation, so parameter and preset reports
  // have nowhere to go; the latency is kept for the host to read.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override {}
  void BeginInformHostOfParamChange(int paramIdx) override {}
  void EndInformHostOfParamChange(int paramIdx) override {}
  void InformHostOfPresetChange() override {}
  void InformHostOfLatencyChange(int latencySamples) override;

  std::unique_ptr<IPlugInstance> mPlug;
  // Written by the plug-in on any thread (the audio thread included), read by the host.
  std::atomic<int32_t> mHostLatency{0};
  // Channels of the configuration the host chose; the host changes it only between blocks.
  std::atomic<int32_t> mInputChannels{0};
  std::atomic<int32_t> mOutputChannels{0};
};

} // namespace velquin::aax
