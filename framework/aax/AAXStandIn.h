#pragma once

// The binary interface between an AAX-style host and the AAX deliverable, as our own small
// stand-in declares it. The real AAX SDK is not available to this build; what follows is only
// what the deliverable and our stand-in host need: the module entry points, the description
// record that a host reads when it registers the plug-in, and the create procedure that gives
// the host a new instance. Every type here has a fixed C layout so that a host can use it
// through dlopen/dlsym without linking anything of ours.

#include <cstdint>

#define VELQUIN_AAX_EXPORT extern "C" __attribute__((visibility("default")))

namespace velquin::aax {

class IACFUnknown;

using AAX_Result = int32_t;

inline constexpr AAX_Result AAX_SUCCESS = 0;
inline constexpr AAX_Result AAX_ERROR_NULL_ARGUMENT = -1;
inline constexpr AAX_Result AAX_ERROR_NOT_STARTED = -2;
inline constexpr AAX_Result AAX_ERROR_UNKNOWN_CLASS = -3;
inline constexpr AAX_Result AAX_ERROR_INDEX_OUT_OF_RANGE = -4;
inline constexpr AAX_Result AAX_ERROR_UNKNOWN_PARAMETER = -5;
inline constexpr AAX_Result AAX_ERROR_INVALID_VALUE = -6;
inline constexpr AAX_Result AAX_ERROR_BUFFER_TOO_SMALL = -7;
inline constexpr AAX_Result AAX_ERROR_UNKNOWN_INTERFACE = -8;
// ACFCanUnloadNow: objects of the module are still alive.
inline constexpr AAX_Result AAX_ERROR_OBJECTS_ALIVE = -9;

// The version of this stand-in interface, as ACFGetSDKVersion reports it.
inline constexpr uint64_t kAAXStandInVersion = 0x0001000000000000ull;

// Creates one instance with one reference held by the caller; nullptr when creation failed.
using AAX_CreateProc = IACFUnknown* (*)();

// One channel configuration the effect accepts, with the type IDs that name its native
// (real-time) and AudioSuite (offline) variants.
struct AAX_SChannelConfiguration
{
  int32_t inputChannels;
  int32_t outputChannels;
  uint32_t nativeTypeId;
  uint32_t audioSuiteTypeId;
};

// The master bypass parameter that the host shows beside the effect's own parameters.
struct AAX_SBypassParameter
{
  const char* identifier;
  const char* name;
  const char* offText;
  const char* onText;
};

// What the effect tells the host about itself. The texts and the configuration array stay
// valid until the module is unloaded.
struct AAX_SEffectDescription
{
  const char* effectIdentifier; // reverse-domain text
  const char* manufacturerName;
  const char* effectName;
  uint32_t packageVersion; // major << 16 | minor << 8 | patch
  uint32_t category;
  uint32_t manufacturerId;
  uint32_t productId;
  int32_t numChannelConfigurations;
  const AAX_SChannelConfiguration* channelConfigurations;
  const char* midiNodeName;
  int32_t latencySamples;
  AAX_SBypassParameter masterBypass;
  const char* apiName;
  AAX_CreateProc createEffect;
};

// Interface identifiers for IACFUnknown::QueryInterface.
inline constexpr const char* kAAXEffectParametersInterface = "AAX_CEffectParameters";

} // namespace velquin::aax

// Module entry points, in the order a host calls them: ACFStartup once after loading;
// ACFGetSDKVersion, ACFRegisterPlugin and ACFRegisterComponent to learn what the module offers;
// ACFGetClassFactory to obtain a class's create procedure; ACFCanUnloadNow and ACFShutdown
// before unloading. Every function returns AAX_SUCCESS or a negative error code.
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFStartup(void* hostContext);
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFShutdown(void);
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFGetSDKVersion(uint64_t* version);
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFRegisterPlugin(const velquin::aax::AAX_SEffectDescription** description);
// Component `index` (0 to count - 1): its class identifier. Index out of range: error.
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFRegisterComponent(int32_t index, const char** classIdentifier);
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFGetClassFactory(const char* classIdentifier, velquin::aax::AAX_CreateProc* create);
// AAX_SUCCESS when no object of the module is alive, AAX_ERROR_OBJECTS_ALIVE otherwise.
VELQUIN_AAX_EXPORT velquin::aax::AAX_Result ACFCanUnloadNow(void);

// The signatures as a host that loads the module sees them.
using ACFStartupProc = velquin::aax::AAX_Result (*)(void*);
using ACFShutdownProc = velquin::aax::AAX_Result (*)();
using ACFGetSDKVersionProc = velquin::aax::AAX_Result (*)(uint64_t*);
using ACFRegisterPluginProc = velquin::aax::AAX_Result (*)(const velquin::aax::AAX_SEffectDescription**);
using ACFRegisterComponentProc = velquin::aax::AAX_Result (*)(int32_t, const char**);
using ACFGetClassFactoryProc = velquin::aax::AAX_Result (*)(const char*, velquin::aax::AAX_CreateProc*);
using ACFCanUnloadNowProc = velquin::aax::AAX_Result (*)();
