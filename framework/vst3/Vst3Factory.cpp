#include "framework/vst3/Vst3Factory.h"

#include <memory>
#include <mutex>

#include "framework/core/IPlugInstance.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Vst3Text.h"

namespace velquin::vst3 {

using namespace Steinberg;

namespace {

// Instances are created one at a time, whichever thread asks.
std::mutex& CreationLock()
{
  static std::mutex lock;
  return lock;
}

} // namespace

PluginFactory::PluginFactory(const IPlugConfig& config) : mClassInfo(MakeClassInfo(config)) {}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.toTUID()) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory::iid.toTUID()) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid.toTUID()) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid.toTUID()))
  {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
  return static_cast<uint32>(++mRefCount);
}

uint32 PLUGIN_API PluginFactory::release()
{
  return static_cast<uint32>(--mRefCount);
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  const ClassInfo& classInfo = mClassInfo;
  *info = {};
  CopyToCharField(classInfo.vendor, info->vendor, PFactoryInfo::kNameSize);
  CopyToCharField("", info->url, PFactoryInfo::kURLSize);
  CopyToCharField("", info->email, PFactoryInfo::kEmailSize);
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
  return 1;
}

namespace {

// The fields that the three class-info forms share; the rest differ in size or encoding.
template <typename Info>
void FillCommonClassInfo(const ClassInfo& classInfo, Info& info)
{
  info = {};
  classInfo.classId.toTUID(info.cid);
  info.cardinality = PClassInfo::kManyInstances;
  CopyToCharField(classInfo.category, info.category, PClassInfo::kCategorySize);
}

} // namespace

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  if (!info || index != 0)
    return kInvalidArgument;
  const ClassInfo& classInfo = mClassInfo;
  FillCommonClassInfo(classInfo, *info);
  CopyToCharField(classInfo.name, info->name, PClassInfo::kNameSize);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  if (!info || index != 0)
    return kInvalidArgument;
  const ClassInfo& classInfo = mClassInfo;
  FillCommonClassInfo(classInfo, *info);
  CopyToCharField(classInfo.name, info->name, PClassInfo::kNameSize);
  info->classFlags = 0;
  CopyToCharField(classInfo.subCategories, info->subCategories, PClassInfo2::kSubCategoriesSize);
  CopyToCharField(classInfo.vendor, info->vendor, PClassInfo2::kVendorSize);
  CopyToCharField(classInfo.version, info->version, PClassInfo2::kVersionSize);
  CopyToCharField(classInfo.sdkVersion, info->sdkVersion, PClassInfo2::kVersionSize);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  if (!info || index != 0)
    return kInvalidArgument;
  const ClassInfo& classInfo = mClassInfo;
  FillCommonClassInfo(classInfo, *info);
  CopyToString128(classInfo.name, info->name);
  info->classFlags = 0;
  CopyToCharField(classInfo.subCategories, info->subCategories, PClassInfoW::kSubCategoriesSize);
  CopyToString128(classInfo.vendor, info->vendor);
  CopyToString128(classInfo.version, info->version);
  CopyToString128(classInfo.sdkVersion, info->sdkVersion);
  return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;
  if (!FUnknownPrivate::iidEqual(cid, mClassInfo.classId.toTUID()))
    return kNoInterface;

  IPlugVST3* object = nullptr;
  {
    std::lock_guard<std::mutex> lock(CreationLock());
    try
    {
      std::unique_ptr<IPlugInstance> plug(MakePlug(InstanceInfo{kAPIVST3, nullptr}));
      if (!plug)
        return kOutOfMemory;
      object = new IPlugVST3(std::move(plug));
    }
    catch (...)
    {
      return kOutOfMemory;
    }
  }
  // The creator's reference goes once the host holds its own.
  const tresult result = object->queryInterface(iid, obj);
  object->release();
  return result;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown*)
{
  return kResultOk;
}

} // namespace velquin::vst3
