#include <gtest/gtest.h>

#include "framework/aax/AAXDescription.h"

using namespace velquin;
using namespace velquin::aax;

namespace {

IACFUnknown* CreateNothing()
{
  return nullptr;
}

} // namespace

TEST(AAXDescription, EffectIdentifierIsReverseDomainOfMakerAndPlugIn)
{
  IPlugConfig config;
  config.mfrName = "Maker";
  config.pluginName = "Thing";
  EXPECT_EQ(MakeEffectIdentifier(config), "com.Maker.aax.Thing");
}

TEST(AAXDescription, TypeIdIsThePrefixFollowedByTheChannelCount)
{
  struct Case
  {
    const char* prefix;
    int channels;
    uint32_t expected;
  };
  const Case cases[] = {
    {"IEF", 1, 0x49454631u}, // 'IEF1'
    {"IEF", 2, 0x49454632u}, // 'IEF2'
    {"IEA", 2, 0x49454132u}, // 'IEA2'
    {"IEA", 9, 0x49454139u},
    {"IEA", 0, 0u},
    {"IEA", 10, 0u},
    {"IE", 2, 0u},
    {"IEFX", 2, 0u},
    {nullptr, 2, 0u},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.prefix ? c.prefix : "(null)");
    SCOPED_TRACE(c.channels);
    EXPECT_EQ(MakeTypeId(c.prefix, c.channels), c.expected);
  }
}

TEST(AAXDescription, RecordCarriesTheConfigurationValues)
{
  AAXPlugConfig config;
  config.plug.pluginName = "Thing";
  config.plug.mfrName = "Maker";
  config.plug.vendorVersion = 0x00030405;
  config.plug.mfrID = FourCC("MAKR");
  config.plug.uniqueID = FourCC("THNG");
  config.plug.latency = 64;
  config.plug.channelIOStr = "1-1 2-2";
  config.category = 5;
  config.nativeTypePrefix = "ABC";
  config.audioSuiteTypePrefix = "ABD";
  const AAXDescription description(config, &CreateNothing);
  const AAX_SEffectDescription& record = description.Record();

  EXPECT_STREQ(record.effectIdentifier, "com.Maker.aax.Thing");
  EXPECT_STREQ(record.manufacturerName, "Maker");
  EXPECT_STREQ(record.effectName, "Thing");
  EXPECT_EQ(record.packageVersion, 0x00030405u);
  EXPECT_EQ(record.category, 5u);
  EXPECT_EQ(record.manufacturerId, 0x4D414B52u);
  EXPECT_EQ(record.productId, 0x54484E47u);
  ASSERT_EQ(record.numChannelConfigurations, 2);
  EXPECT_EQ(record.channelConfigurations[0].inputChannels, 1);
  EXPECT_EQ(record.channelConfigurations[0].outputChannels, 1);
  EXPECT_EQ(record.channelConfigurations[0].nativeTypeId, MakeTypeId("ABC", 1));
  EXPECT_EQ(record.channelConfigurations[0].audioSuiteTypeId, MakeTypeId("ABD", 1));
  EXPECT_EQ(record.channelConfigurations[1].inputChannels, 2);
  EXPECT_EQ(record.channelConfigurations[1].outputChannels, 2);
  EXPECT_EQ(record.channelConfigurations[1].nativeTypeId, MakeTypeId("ABC", 2));
  EXPECT_EQ(record.channelConfigurations[1].audioSuiteTypeId, MakeTypeId("ABD", 2));
  EXPECT_STREQ(record.midiNodeName, "Thing Midi");
  EXPECT_EQ(record.latencySamples, 64);
  EXPECT_STREQ(record.masterBypass.identifier, "MasterBypassID");
  EXPECT_STREQ(record.masterBypass.name, "Master Bypass");
  EXPECT_STREQ(record.masterBypass.offText, "bypass");
  EXPECT_STREQ(record.masterBypass.onText, "on");
  EXPECT_STREQ(record.apiName, "AAX");
  EXPECT_EQ(record.createEffect, &CreateNothing);
}
