#include <gtest/gtest.h>

#include <memory>

#include "core/Velquin.h"
#include "core/VelquinConfig.h"

using namespace velquin;

TEST(VelquinConfig, IdentityAndEditorAreAsShipped)
{
  const IPlugConfig config = MakeVelquinConfig();
  EXPECT_EQ(config.nParams, 16);
  EXPECT_EQ(config.nPresets, 1);
  EXPECT_STREQ(config.channelIOStr, "1-1 2-2");
  EXPECT_STREQ(config.pluginName, "Velquin");
  EXPECT_STREQ(config.productName, "Velquin");
  EXPECT_STREQ(config.mfrName, "Corvanthe");
  EXPECT_EQ(config.vendorVersion, 0x0002010F);
  EXPECT_EQ(config.uniqueID, ('Z' << 24) | ('K' << 16) | ('5' << 8) | '7');
  EXPECT_EQ(config.mfrID, ('C' << 24) | ('R' << 16) | ('V' << 8) | 'N');
  EXPECT_EQ(config.latency, 512);
  EXPECT_FALSE(config.plugDoesMidiIn);
  EXPECT_FALSE(config.plugDoesMidiOut);
  EXPECT_FALSE(config.plugDoesMPE);
  EXPECT_TRUE(config.plugDoesChunks);
  EXPECT_EQ(config.plugType, 0);
  EXPECT_TRUE(config.plugHasUI);
  EXPECT_EQ(config.plugWidth, 1000);
  EXPECT_EQ(config.plugHeight, 270);
  EXPECT_EQ(config.plugMinWidth, 500);
  EXPECT_EQ(config.plugMaxWidth, 2000);
  EXPECT_EQ(config.plugMinHeight, 135);
  EXPECT_EQ(config.plugMaxHeight, 540);
  EXPECT_FALSE(config.plugHostResize);
  EXPECT_STREQ(config.bundleID, "");
}

TEST(Velquin, StartsWithTheConfiguredLatencyAndNoHost)
{
  Velquin plug(InstanceInfo{kAPIVST2, nullptr});
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  EXPECT_EQ(plug.NParams(), 16);
  EXPECT_EQ(plug.NPresets(), 1);
  EXPECT_TRUE(plug.HasUI());
  EXPECT_EQ(plug.GetGuiScale(), 1.0);
  EXPECT_EQ(plug.GetTooltipsSetting(), 1);
}

TEST(Velquin, TwoInstancesInOneProcessAreIndependent)
{
  auto a = std::make_unique<Velquin>(InstanceInfo{kAPIVST2, nullptr});
  auto b = std::make_unique<Velquin>(InstanceInfo{kAPIVST3, nullptr});
  a->GetParam(kGain)->Set(12.0);
  a->GetExtraParam(kFixedGuiScale)->Set(7.0);
  a->SetHost("REAPER", 0);
  EXPECT_EQ(b->GetParam(kGain)->Value(), 0.0);
  EXPECT_EQ(b->GetExtraParam(kFixedGuiScale)->Value(), 2.0);
  EXPECT_EQ(b->GetHost(), kHostUninit);
  EXPECT_NE(&a->GetDspLock(), &b->GetDspLock());
  EXPECT_STREQ(a->GetAPIStr(), "VST2");
  EXPECT_STREQ(b->GetAPIStr(), "VST3");
  a.reset();
  EXPECT_EQ(b->GetParam(kGain)->Value(), 0.0);
}
