// A tiny VST2 plug-in that the offline host's tests load through its entry point. It records
// what the host told it and, on request, calls the host back, so the host's side of every
// exchange can be checked without a real effect.
//
// Parameters: 0 "Gain" (output = input x 2v), 1 "Latency" (v x 1000 samples, announced to the
// host through its io-changed call), 2 "Locked" (not automatable), 3 "Rate" (shows the sample
// rate the host set; read only).
// Vendor-specific requests with index 'Prob' (value selects): see ProbeQuery.

#include "framework/vst2/Vst2Abi.h"
#include "tests/tools/ProbeProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

namespace vst2 = velquin::vst2;
using vst2::EffectOpcode;
using vst2::HostOpcode;
using velquin::host::test::ProbeQuery;

constexpr int kGain = 0;
constexpr int kLatency = 1;
constexpr int kLocked = 2;
constexpr int kRate = 3;
constexpr int kNumParams = 4;

struct Probe
{
  vst2::Effect effect{};
  vst2::HostCallback host = nullptr;
  float params[kNumParams] = {0.5f, 0.0f, 0.0f, 0.0f};
  char productSeen[256] = {};
  std::intptr_t vendorVersionSeen = -1;
  std::intptr_t hostRateAtResume = -1;
  float sampleRate = 0.0f;
  std::intptr_t blockSize = 0;
  std::intptr_t precision = -1;
  unsigned char chunk[4 + sizeof(params)] = {};
  std::intptr_t idleRequests = 0;

  std::intptr_t CallHost(HostOpcode opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f)
  {
    return host(&effect, static_cast<std::int32_t>(opcode), index, value, ptr, opt);
  }

  void SetParam(int index, float value)
  {
    params[index] = value;
    if (index == kLatency)
    {
      effect.initialDelay = static_cast<std::int32_t>(std::lround(value * 1000.0f));
      CallHost(HostOpcode::IoChanged);
    }
  }

  double Gain() const { return 2.0 * params[kGain]; }
};

Probe* ProbeOf(vst2::Effect* effect)
{
  return static_cast<Probe*>(effect->object);
}

void CopyOut(void* ptr, const std::string& text, std::size_t capacity)
{
  std::snprintf(static_cast<char*>(ptr), capacity, "%s", text.c_str());
}

std::string Display(const Probe& probe, int index)
{
  char text[32];
  if (index == kGain)
    std::snprintf(text, sizeof(text), "%.2f", probe.Gain());
  else if (index == kLatency)
    std::snprintf(text, sizeof(text), "%d", probe.effect.initialDelay);
  else if (index == kRate)
    std::snprintf(text, sizeof(text), "%.0f", probe.sampleRate);
  else
    std::snprintf(text, sizeof(text), "%.2f", probe.params[index]);
  return text;
}

std::intptr_t VendorRequest(Probe& probe, std::intptr_t value, void* ptr)
{
  switch (static_cast<ProbeQuery>(value))
  {
  case ProbeQuery::ProductSeenAtOpen:
    CopyOut(ptr, probe.productSeen, 64);
    return 1;
  case ProbeQuery::VendorVersionSeenAtOpen:
    return probe.vendorVersionSeen;
  case ProbeQuery::SampleRate:
    return static_cast<std::intptr_t>(probe.sampleRate);
  case ProbeQuery::BlockSize:
    return probe.blockSize;
  case ProbeQuery::Precision:
    return probe.precision;
  case ProbeQuery::HostRateAtResume:
    return probe.hostRateAtResume;
  case ProbeQuery::IdleRequests:
    return probe.idleRequests;
  case ProbeQuery::EditGainToQuarter:
    probe.CallHost(HostOpcode::BeginEdit, kGain);
    probe.params[kGain] = 0.25f;
    probe.CallHost(HostOpcode::Automate, kGain, 0, nullptr, 0.25f);
    probe.CallHost(HostOpcode::EndEdit, kGain);
    return 1;
  case ProbeQuery::AskForWindow640x480:
    return probe.CallHost(HostOpcode::SizeWindow, 640, 480);
  case ProbeQuery::HostCanDoSizeWindow:
    return probe.CallHost(HostOpcode::CanDo, 0, 0, const_cast<char*>("sizeWindow"));
  }
  return 0;
}

std::intptr_t Dispatch(vst2::Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                       void* ptr, float opt)
{
  Probe& probe = *ProbeOf(effect);
  const bool validParam = index >= 0 && index < kNumParams;
  switch (static_cast<EffectOpcode>(opcode))
  {
  case EffectOpcode::Open:
    probe.CallHost(HostOpcode::GetProductString, 0, 0, probe.productSeen);
    probe.vendorVersionSeen = probe.CallHost(HostOpcode::GetVendorVersion);
    probe.CallHost(HostOpcode::NeedIdle);
    return 0;
  case EffectOpcode::Idle:
    ++probe.idleRequests;
    return 1;
  case EffectOpcode::Close:
    delete &probe;
    return 0;
  case EffectOpcode::SetSampleRate:
    probe.sampleRate = opt;
    return 0;
  case EffectOpcode::SetBlockSize:
    probe.blockSize = value;
    return 0;
  case EffectOpcode::SetProcessPrecision:
    probe.precision = value;
    return 1;
  case EffectOpcode::MainsChanged:
    if (value)
      probe.hostRateAtResume = probe.CallHost(HostOpcode::GetSampleRate);
    return 0;
  case EffectOpcode::GetParamName:
    if (!validParam)
      return 0;
    CopyOut(ptr, index == kGain ? "Gain" : index == kLatency ? "Latency" : index == kLocked ? "Locked" : "Rate",
            vst2::kParamTextSize);
    return 1;
  case EffectOpcode::GetParamDisplay:
    if (!validParam)
      return 0;
    CopyOut(ptr, Display(probe, index), vst2::kParamTextSize);
    return 1;
  case EffectOpcode::GetParamLabel:
    if (!validParam)
      return 0;
    CopyOut(ptr, index == kGain ? "x" : index == kLatency ? "smp" : index == kRate ? "Hz" : "", vst2::kParamTextSize);
    return 1;
  case EffectOpcode::CanBeAutomated:
    return validParam && index != kLocked && index != kRate;
  case EffectOpcode::String2Parameter:
  {
    if (!validParam || index == kRate)
      return 0;
    if (!ptr)
      return 1;
    char* end = nullptr;
    const double shown = std::strtod(static_cast<const char*>(ptr), &end);
    if (end == ptr || *end != '\0')
      return 0;
    const double normalized = index == kGain ? shown / 2.0 : index == kLatency ? shown / 1000.0 : shown;
    if (normalized < 0.0 || normalized > 1.0)
      return 0;
    probe.SetParam(index, static_cast<float>(normalized));
    return 1;
  }
  case EffectOpcode::GetProgramName:
    CopyOut(ptr, "Probe Init", vst2::kProgramNameSize);
    return 0;
  case EffectOpcode::GetChunk:
    std::memcpy(probe.chunk, "PRB1", 4);
    std::memcpy(probe.chunk + 4, probe.params, sizeof(probe.params));
    *static_cast<void**>(ptr) = probe.chunk;
    return sizeof(probe.chunk);
  case EffectOpcode::SetChunk:
  {
    if (value != sizeof(probe.chunk) || std::memcmp(ptr, "PRB1", 4) != 0)
      return 0;
    float restored[kNumParams];
    std::memcpy(restored, static_cast<const char*>(ptr) + 4, sizeof(restored));
    for (int i = 0; i < kNumParams; ++i)
      probe.SetParam(i, restored[i]);
    return 1;
  }
  case EffectOpcode::GetEffectName:
    CopyOut(ptr, "Probe", vst2::kEffectNameSize);
    return 1;
  case EffectOpcode::GetVendorString:
    CopyOut(ptr, "Velquin Tests", vst2::kVendorStringSize);
    return 1;
  case EffectOpcode::GetProductString:
    CopyOut(ptr, "Probe Product", vst2::kProductStringSize);
    return 1;
  case EffectOpcode::GetVendorVersion:
    return 7;
  case EffectOpcode::CanDo:
    return ptr && std::strcmp(static_cast<const char*>(ptr), "supportsGainReductionInfo") == 0 ? 1 : 0;
  case EffectOpcode::VendorSpecific:
    if (index == vst2::kGainReductionVendor && value == vst2::kGainReductionQuery && ptr)
    {
      // Reports the gain in dB, negated: -6.02 dB at gain 2.
      *static_cast<float*>(ptr) = static_cast<float>(-20.0 * std::log10(std::max(probe.Gain(), 1e-6)));
      return 1;
    }
    if (index == velquin::host::test::kProbeVendor)
      return VendorRequest(probe, value, ptr);
    return 0;
  default:
    return 0;
  }
}

template <typename Sample>
void ProcessGain(vst2::Effect* effect, Sample** inputs, Sample** outputs, std::int32_t frames)
{
  const double gain = ProbeOf(effect)->Gain();
  for (int c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < frames; ++i)
      outputs[c][i] = static_cast<Sample>(inputs[c][i] * gain);
}

void ProcessFloat(vst2::Effect* effect, float** inputs, float** outputs, std::int32_t frames)
{
  ProcessGain(effect, inputs, outputs, frames);
}

void ProcessDouble(vst2::Effect* effect, double** inputs, double** outputs, std::int32_t frames)
{
  ProcessGain(effect, inputs, outputs, frames);
}

void SetParameter(vst2::Effect* effect, std::int32_t index, float value)
{
  if (index >= 0 && index < kNumParams)
    ProbeOf(effect)->SetParam(index, value);
}

float GetParameter(vst2::Effect* effect, std::int32_t index)
{
  return index >= 0 && index < kNumParams ? ProbeOf(effect)->params[index] : 0.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) vst2::Effect* VSTPluginMain(vst2::HostCallback host)
{
  if (!host || host(nullptr, static_cast<std::int32_t>(HostOpcode::Version), 0, 0, nullptr, 0.0f) == 0)
    return nullptr;
  auto* probe = new Probe;
  probe->host = host;
  vst2::Effect& e = probe->effect;
  e.magic = vst2::kEffectMagic;
  e.dispatcher = &Dispatch;
  e.setParameter = &SetParameter;
  e.getParameter = &GetParameter;
  e.numPrograms = 1;
  e.numParams = kNumParams;
  e.numInputs = 2;
  e.numOutputs = 2;
  e.flags = vst2::EffectFlags::kCanReplacing | vst2::EffectFlags::kCanDoubleReplacing |
            vst2::EffectFlags::kProgramChunks;
  e.object = probe;
  e.uniqueId = vst2::FourCharCode("Prb1");
  e.version = 1;
  e.processReplacing = &ProcessFloat;
  e.processDoubleReplacing = &ProcessDouble;
  return &e;
}
