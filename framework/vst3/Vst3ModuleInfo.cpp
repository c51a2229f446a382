#include "framework/vst3/Vst3ModuleInfo.h"

#include <nlohmann/json.hpp>

#include "framework/vst3/Vst3Text.h"

namespace velquin::vst3 {

using namespace Steinberg;
using Json = nlohmann::ordered_json;

namespace {

// What the three forms of class information have in common, read from the richest form the
// factory offers.
struct ClassDescription
{
  std::string cid;
  std::string category;
  std::string name;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  std::string subCategories; // separated by '|'
  int32 cardinality = PClassInfo::kManyInstances;
  uint32 classFlags = 0;
};

std::string FieldText(const char8* field, std::size_t size)
{
  std::size_t length = 0;
  while (length < size && field[length] != 0)
    ++length;
  return std::string(field, length);
}

template <std::size_t N>
std::string FieldText(const char8 (&field)[N])
{
  return FieldText(field, N);
}

std::string CidText(const TUID cid)
{
  char8 text[33] = {};
  FUID::fromTUID(cid).toString(text);
  return text;
}

template <typename Interface>
Interface* Query(IPluginFactory& factory)
{
  void* result = nullptr;
  if (factory.queryInterface(Interface::iid.toTUID(), &result) != kResultOk)
    return nullptr;
  return static_cast<Interface*>(result);
}

ClassDescription Describe(IPluginFactory& factory, IPluginFactory2* factory2, IPluginFactory3* factory3, int32 index)
{
  ClassDescription d;
  PClassInfoW infoW{};
  PClassInfo2 info2{};
  PClassInfo info{};
  if (factory3 && factory3->getClassInfoUnicode(index, &infoW) == kResultOk)
  {
    d.cid = CidText(infoW.cid);
    d.category = FieldText(infoW.category);
    d.name = Utf16FieldToUtf8(infoW.name, PClassInfo::kNameSize);
    d.vendor = Utf16FieldToUtf8(infoW.vendor, PClassInfo2::kVendorSize);
    d.version = Utf16FieldToUtf8(infoW.version, PClassInfo2::kVersionSize);
    d.sdkVersion = Utf16FieldToUtf8(infoW.sdkVersion, PClassInfo2::kVersionSize);
    d.subCategories = FieldText(infoW.subCategories);
    d.cardinality = infoW.cardinality;
    d.classFlags = infoW.classFlags;
  }
  else if (factory2 && factory2->getClassInfo2(index, &info2) == kResultOk)
  {
    d.cid = CidText(info2.cid);
    d.category = FieldText(info2.category);
    d.name = FieldText(info2.name);
    d.vendor = FieldText(info2.vendor);
    d.version = FieldText(info2.version);
    d.sdkVersion = FieldText(info2.sdkVersion);
    d.subCategories = FieldText(info2.subCategories);
    d.cardinality = info2.cardinality;
    d.classFlags = info2.classFlags;
  }
  else if (factory.getClassInfo(index, &info) == kResultOk)
  {
    d.cid = CidText(info.cid);
    d.category = FieldText(info.category);
    d.name = FieldText(info.name);
    d.cardinality = info.cardinality;
  }
  return d;
}

Json SubCategoryList(const std::string& joined)
{
  Json list = Json::array();
  std::size_t start = 0;
  while (start < joined.size())
  {
    const std::size_t bar = std::min(joined.find('|', start), joined.size());
    if (bar > start)
      list.push_back(joined.substr(start, bar - start));
    start = bar + 1;
  }
  return list;
}

} // namespace

std::string ModuleInfoJson(IPluginFactory& factory, const std::string& moduleName)
{
  PFactoryInfo factoryInfo{};
  factory.getFactoryInfo(&factoryInfo);
  IPluginFactory2* factory2 = Query<IPluginFactory2>(factory);
  IPluginFactory3* factory3 = Query<IPluginFactory3>(factory);

  Json classes = Json::array();
  std::string moduleVersion;
  for (int32 i = 0; i < factory.countClasses(); ++i)
  {
    const ClassDescription d = Describe(factory, factory2, factory3, i);
    if (moduleVersion.empty())
      moduleVersion = d.version;
    classes.push_back({
      {"CID", d.cid},
      {"Category", d.category},
      {"Name", d.name},
      {"Vendor", d.vendor},
      {"Version", d.version},
      {"SDKVersion", d.sdkVersion},
      {"Sub Categories", SubCategoryList(d.subCategories)},
      {"Class Flags", d.classFlags},
      {"Cardinality", d.cardinality},
      {"Snapshots", Json::array()},
    });
  }
  if (factory3)
    factory3->release();
  if (factory2)
    factory2->release();

  const Json description = {
    {"Name", moduleName},
    {"Version", moduleVersion},
    {"Factory Info",
     {
       {"Vendor", FieldText(factoryInfo.vendor)},
       {"URL", FieldText(factoryInfo.url)},
       {"E-Mail", FieldText(factoryInfo.email)},
       {"Flags",
        {
          {"Unicode", (factoryInfo.flags & PFactoryInfo::kUnicode) != 0},
          {"Classes Discardable", (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0},
          {"Component Non Discardable", (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0},
        }},
     }},
    {"Classes", classes},
  };
  return description.dump(2) + "\n";
}

} // namespace velquin::vst3
