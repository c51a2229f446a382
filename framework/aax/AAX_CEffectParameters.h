#pragma once

#include <cstdint>

#include "framework/aax/AAXStandIn.h"

namespace velquin::aax {

// What a host drives on an effect instance: initialisation, parameters, the state chunk, the
// stream format, audio and idle time. A host reaches it through the instance's object base
// (IACFUnknown::QueryInterface with kAAXEffectParametersInterface).
//
// Threads: EffectInit, SetStreamFormat, the chunk calls and Idle come from the host's main
// thread; parameter calls from any host thread; ProcessAudio from the audio thread, never
// while SetStreamFormat runs.
class AAX_CEffectParameters
{
public:
  AAX_CEffectParameters() = default;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // Once, after creation and before anything else.
  virtual AAX_Result EffectInit() = 0;

  // Parameters are named by identifier texts: the effect's own parameters by their index in
  // decimal ("0", "1", ...), the master bypass by its description identifier.
  virtual int32_t GetNumberOfParameters() const = 0;
  // Writes the identifier of parameter `index` (0 to count - 1) with its terminator.
  virtual AAX_Result GetParameterIdentifier(int32_t index, char* identifier, int32_t capacity) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* identifier, double* value) const = 0;
  // `value` from 0 to 1; values outside are clamped, a value that is not a number is refused.
  virtual AAX_Result SetParameterNormalizedValue(const char* identifier, double value) = 0;

  // The effect's state as one chunk of bytes. The size may change whenever the state does, so
  // a host asks for the size right before it fetches the chunk.
  virtual AAX_Result GetChunkSize(uint32_t* size) const = 0;
  // Writes the chunk and its size; AAX_ERROR_BUFFER_TOO_SMALL when it does not fit.
  virtual AAX_Result GetChunk(void* data, uint32_t capacity, uint32_t* size) const = 0;
  // Restores a chunk; AAX_ERROR_INVALID_VALUE, with nothing changed, for one the effect does not
  // take (too large, malformed, another plug-in's).
  virtual AAX_Result SetChunk(const void* data, uint32_t size) = 0;

  // Sample rate, the largest block the host will pass, and the index of the channel
  // configuration (in the description's list) that the host chose.
  virtual AAX_Result SetStreamFormat(double sampleRate, int32_t maxFrames, int32_t channelConfiguration) = 0;
  // One block of the chosen configuration's channels, possibly in place (outputs equal to inputs).
  virtual AAX_Result ProcessAudio(float* const* inputs, float* const* outputs, int32_t nFrames) = 0;

  // The latency in samples that the effect has reported to the host so far.
  virtual int32_t GetSignalLatency() const = 0;

  // The host's idle time on its main thread, about every 20 ms.
  virtual void Idle() = 0;

protected:
  // Instances are destroyed through their object base only.
  virtual ~AAX_CEffectParameters() = default;
};

} // namespace velquin::aax
