// The module's entry points: thin forwarders that check their arguments and hand over to the
// description and the wrapper. Nothing thrown may cross into the host.

#include <atomic>
#include <cstring>

#include "framework/aax/AAXDescription.h"
#include "framework/aax/AAXStandIn.h"
#include "framework/aax/CACFUnknown.h"
#include "framework/aax/IPlugAAX.h"

using namespace velquin::aax;

namespace {

std::atomic<bool> gStarted{false};

// Built on first use and kept until the module is unloaded, so that the texts a host was given
// stay valid for as long as it may hold them.
const AAXDescription* Description()
{
  try
  {
    static const AAXDescription description(MakeAAXPlugConfig(), &IPlugAAX::Create);
    return &description;
  }
  catch (...)
  {
    return nullptr;
  }
}

} // namespace

AAX_Result ACFStartup(void* hostContext)
{
  if (!Description())
    return AAX_ERROR_NOT_STARTED;
  gStarted.store(true);
  return AAX_SUCCESS;
}

AAX_Result ACFShutdown(void)
{
  gStarted.store(false);
  return AAX_SUCCESS;
}

AAX_Result ACFGetSDKVersion(uint64_t* version)
{
  if (!version)
    return AAX_ERROR_NULL_ARGUMENT;
  *version = kAAXStandInVersion;
  return AAX_SUCCESS;
}

AAX_Result ACFRegisterPlugin(const AAX_SEffectDescription** description)
{
  if (!description)
    return AAX_ERROR_NULL_ARGUMENT;
  if (!gStarted.load())
    return AAX_ERROR_NOT_STARTED;
  *description = &Description()->Record();
  return AAX_SUCCESS;
}

AAX_Result ACFRegisterComponent(int32_t index, const char** classIdentifier)
{
  if (!classIdentifier)
    return AAX_ERROR_NULL_ARGUMENT;
  if (!gStarted.load())
    return AAX_ERROR_NOT_STARTED;
  // The module offers one component: the effect.
  if (index != 0)
    return AAX_ERROR_INDEX_OUT_OF_RANGE;
  *classIdentifier = Description()->Record().effectIdentifier;
  return AAX_SUCCESS;
}

AAX_Result ACFGetClassFactory(const char* classIdentifier, AAX_CreateProc* create)
{
  if (!classIdentifier || !create)
    return AAX_ERROR_NULL_ARGUMENT;
  if (!gStarted.load())
    return AAX_ERROR_NOT_STARTED;
  const AAX_SEffectDescription& record = Description()->Record();
  if (std::strcmp(classIdentifier, record.effectIdentifier) != 0)
    return AAX_ERROR_UNKNOWN_CLASS;
  *create = record.createEffect;
  return AAX_SUCCESS;
}

AAX_Result ACFCanUnloadNow(void)
{
  return CACFUnknown::LiveObjectCount() == 0 ? AAX_SUCCESS : AAX_ERROR_OBJECTS_ALIVE;
}
