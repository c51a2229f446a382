// The bundle's module description against what the loaded module's factory reports: the same
// classes in the same order with the same fields, in the layout of the SDK's moduleinfo files
// (every key the SDK's reader requires, no key it would refuse).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "Vst3TestHost.h"
#include "framework/vst3/Vst3Text.h"

namespace velquin {
namespace {

using namespace Steinberg;
using namespace velquin::testhost;
using Json = nlohmann::json;

Json ReadModuleInfo()
{
  std::ifstream in(VELQUIN_VST3_MODULE_INFO);
  if (!in)
    return Json();
  return Json::parse(in, nullptr, false);
}

// The SDK's reader takes these keys and no others; `required` are those it insists on.
void ExpectKeys(const Json& object, const std::set<std::string>& allowed, const std::set<std::string>& required,
                const std::string& where)
{
  ASSERT_TRUE(object.is_object()) << where << " is not an object";
  for (const auto& [key, value] : object.items())
    EXPECT_TRUE(allowed.count(key)) << where << " holds the unknown key \"" << key << "\"";
  for (const std::string& key : required)
    EXPECT_TRUE(object.contains(key)) << where << " lacks \"" << key << "\"";
}

std::string JoinedSubCategories(const Json& list)
{
  std::string joined;
  for (const Json& entry : list)
  {
    if (!joined.empty())
      joined += '|';
    joined += entry.get<std::string>();
  }
  return joined;
}

class Vst3ModuleInfoTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Bundle::Get().Loaded()) << Bundle::Get().Error();
    info = ReadModuleInfo();
    ASSERT_FALSE(info.is_discarded()) << VELQUIN_VST3_MODULE_INFO << " is not JSON";
    ASSERT_TRUE(info.is_object()) << VELQUIN_VST3_MODULE_INFO << " is missing or empty";
  }

  Json info;
};

TEST_F(Vst3ModuleInfoTest, HasTheLayoutOfTheSdksModuleDescriptions)
{
  ExpectKeys(info, {"Name", "Version", "Factory Info", "Compatibility", "Classes"},
             {"Name", "Version", "Factory Info", "Classes"}, "the description");
  ExpectKeys(info["Factory Info"], {"Vendor", "URL", "E-Mail", "Flags"}, {"Vendor", "URL", "E-Mail", "Flags"},
             "Factory Info");
  for (const auto& [flag, value] : info["Factory Info"]["Flags"].items())
  {
    EXPECT_TRUE(value.is_boolean()) << flag;
    EXPECT_TRUE(flag == "Unicode" || flag == "Classes Discardable" || flag == "Component Non Discardable") << flag;
  }
  ASSERT_TRUE(info["Classes"].is_array());
  const std::set<std::string> classKeys = {"CID",     "Category",       "Name",        "Vendor",      "Version",
                                           "SDKVersion", "Sub Categories", "Class Flags", "Cardinality", "Snapshots"};
  for (const Json& entry : info["Classes"])
  {
    ExpectKeys(entry, classKeys, classKeys, "a class");
    EXPECT_TRUE(entry["Class Flags"].is_number_integer());
    EXPECT_TRUE(entry["Cardinality"].is_number_integer());
    EXPECT_TRUE(entry["Sub Categories"].is_array());
    EXPECT_TRUE(entry["Snapshots"].is_array());
  }
  EXPECT_EQ(info["Name"], std::filesystem::path(VELQUIN_VST3_BUNDLE).stem().string());
}

TEST_F(Vst3ModuleInfoTest, FactoryInfoIsWhatTheFactoryReports)
{
  PFactoryInfo factoryInfo{};
  ASSERT_EQ(Bundle::Get().Factory()->getFactoryInfo(&factoryInfo), kResultOk);
  const Json& described = info["Factory Info"];
  EXPECT_EQ(described["Vendor"], factoryInfo.vendor);
  EXPECT_EQ(described["URL"], factoryInfo.url);
  EXPECT_EQ(described["E-Mail"], factoryInfo.email);
  EXPECT_EQ(described["Flags"]["Unicode"], (factoryInfo.flags & PFactoryInfo::kUnicode) != 0);
  EXPECT_EQ(described["Flags"]["Classes Discardable"], (factoryInfo.flags & PFactoryInfo::kClassesDiscardable) != 0);
  EXPECT_EQ(described["Flags"]["Component Non Discardable"],
            (factoryInfo.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
}

TEST_F(Vst3ModuleInfoTest, ClassesAreTheFactorysClassesInItsOrder)
{
  IPluginFactory* factory = Bundle::Get().Factory();
  auto* factory3 = Query<IPluginFactory3>(factory);
  ASSERT_NE(factory3, nullptr) << "the factory offers no Unicode class information";
  const Json& classes = info["Classes"];
  ASSERT_EQ(classes.size(), static_cast<size_t>(factory->countClasses()));
  for (int32 i = 0; i < factory->countClasses(); ++i)
  {
    SCOPED_TRACE("class " + std::to_string(i));
    PClassInfo2 info2{};
    PClassInfoW infoW{};
    ASSERT_EQ(Query<IPluginFactory2>(factory)->getClassInfo2(i, &info2), kResultOk);
    ASSERT_EQ(factory3->getClassInfoUnicode(i, &infoW), kResultOk);
    const Json& described = classes[static_cast<size_t>(i)];

    FUID cid;
    ASSERT_TRUE(cid.fromString(described["CID"].get<std::string>().c_str())) << described["CID"];
    EXPECT_TRUE(cid == FUID::fromTUID(info2.cid)) << described["CID"];
    EXPECT_EQ(described["Category"], info2.category);
    EXPECT_EQ(described["Name"], vst3::Utf16FieldToUtf8(infoW.name, PClassInfo::kNameSize));
    EXPECT_EQ(described["Name"], info2.name);
    EXPECT_EQ(described["Vendor"], info2.vendor);
    EXPECT_EQ(described["Version"], info2.version);
    EXPECT_EQ(described["SDKVersion"], info2.sdkVersion);
    EXPECT_EQ(JoinedSubCategories(described["Sub Categories"]), info2.subCategories);
    EXPECT_EQ(described["Class Flags"], info2.classFlags);
    EXPECT_EQ(described["Cardinality"], info2.cardinality);
    // The module's version is that of its classes.
    EXPECT_EQ(info["Version"], info2.version);
  }
  factory3->release();
}

} // namespace
} // namespace velquin
