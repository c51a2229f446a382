#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Velquin.h"

using namespace velquin;

namespace {

struct ParamRow
{
  int index;
  const char* name;
  IParam::EParamType type;
  double defaultValue, minValue, maxValue, step;
  const char* label;
  bool automatable;
  const char* group;
  double exponent; // 1 = linear
  std::vector<const char*> texts;
};

const std::vector<ParamRow>& Table()
{
  static const std::vector<ParamRow> rows = {
    {kGuiScale, "GUI Scale", IParam::kTypeDouble, 1.0, 0.5, 3.0, 0.01, "", false, "GUI", 1.0, {}},
    {kToggleTooltips, "Toggle Tooltips", IParam::kTypeEnum, 1, 0, 1, 1, "", false, "GUI", 1.0, {"Off", "On"}},
    {kOsMode, "OS Mode", IParam::kTypeEnum, 0, 0, 4, 1, "", false, "Processing", 1.0, {"1x", "2x", "4x", "8x", "16x"}},
    {kGain, "Gain", IParam::kTypeDouble, 0.0, 0.0, 24.0, 0.01, "dB", true, "Processing", 2.0, {}},
    {kAttack, "Attack", IParam::kTypeDouble, 0.0, 0.0, 1000.0, 0.01, "ms", true, "Processing", 2.0, {}},
    {kRelease, "Release", IParam::kTypeDouble, 0.0, 0.0, 1000.0, 0.01, "ms", true, "Processing", 2.0, {}},
    {kAutoRelease, "Auto Release", IParam::kTypeEnum, 0, 0, 1, 1, "", true, "Processing", 1.0, {"Off", "On"}},
    {kLookAhead, "Look Ahead", IParam::kTypeEnum, 0, 0, 1, 1, "", false, "Processing", 1.0, {"Short", "Long"}},
    {kCeiling, "Ceiling", IParam::kTypeDouble, 0.0, -24.0, 0.0, 0.01, "dBFS", true, "Processing", 0.5, {}},
    {kDrive, "Drive", IParam::kTypeDouble, 0.0, 0.0, 24.0, 0.01, "dB", true, "Processing", 2.0, {}},
    {kChLink, "Channel Link", IParam::kTypeDouble, 100.0, 0.0, 100.0, 1.0, "%", true, "Processing", 1.0, {}},
    {kMeterMode, "Meter Mode", IParam::kTypeEnum, 0, 0, 2, 1, "", true, "GUI", 1.0, {"IN", "GR", "OUT"}},
    {kLimitMode, "Limit Mode", IParam::kTypeEnum, 0, 0, 1, 1, "", false, "Processing", 1.0, {"Hard", "Soft"}},
    {kSatMode, "Saturation Mode", IParam::kTypeEnum, 0, 0, 1, 1, "", true, "Processing", 1.0, {"Off", "On"}},
    {koutputmode, "Ceiling Mode", IParam::kTypeEnum, 0, 0, 1, 1, "", true, "Processing", 1.0, {"Ceiling", "Volume"}},
    {kOnlineUpdateCheck, "Online Update Check", IParam::kTypeEnum, 1, 0, 1, 1, "", false, "GUI", 1.0, {"Off", "On"}},
  };
  return rows;
}

class VelquinParams : public ::testing::Test
{
protected:
  Velquin plug{InstanceInfo{kAPIVST2, nullptr}};
};

} // namespace

TEST_F(VelquinParams, SixteenHostParametersAsDefined)
{
  ASSERT_EQ(plug.NParams(), 16);
  for (const ParamRow& row : Table())
  {
    SCOPED_TRACE(row.name);
    const IParam* param = plug.GetParam(row.index);
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->GetName(), row.name);
    EXPECT_EQ(param->Type(), row.type);
    EXPECT_EQ(param->GetDefault(), row.defaultValue);
    EXPECT_EQ(param->Value(), row.defaultValue);
    EXPECT_EQ(param->GetMin(), row.minValue);
    EXPECT_EQ(param->GetMax(), row.maxValue);
    EXPECT_EQ(param->GetStep(), row.step);
    EXPECT_STREQ(param->GetLabel(), row.label);
    EXPECT_EQ(param->GetCanAutomate(), row.automatable);
    EXPECT_STREQ(param->GetGroup(), row.group);
    EXPECT_EQ(param->GetStepped(), row.type == IParam::kTypeEnum);
    ASSERT_EQ(param->NDisplayTexts(), static_cast<int>(row.texts.size()));
    for (size_t v = 0; v < row.texts.size(); ++v)
      EXPECT_STREQ(param->GetDisplayText(static_cast<double>(v)), row.texts[v]);
    // The curve: the middle of the normalised range.
    const double expectedMid = row.minValue + std::pow(0.5, row.exponent) * (row.maxValue - row.minValue);
    if (row.type == IParam::kTypeDouble)
    {
      EXPECT_NEAR(param->FromNormalized(0.5), expectedMid, 1e-12);
    }
  }
}

TEST_F(VelquinParams, FixedGuiScaleIsAnExtraParameterTheHostNeverSees)
{
  for (int i = 0; i < plug.NParams(); ++i)
    EXPECT_STRNE(plug.GetParam(i)->GetName(), "Fixed GUI Scale");
  EXPECT_EQ(plug.GetFirstExtraIndex(), 29);
  const IParam* fixed = plug.GetExtraParam(kFixedGuiScale);
  ASSERT_NE(fixed, nullptr);
  EXPECT_STREQ(fixed->GetName(), "Fixed GUI Scale");
  EXPECT_EQ(fixed->Value(), 2.0);
  EXPECT_EQ(fixed->GetMax(), 10.0);
  EXPECT_EQ(fixed->GetDisplay(), "100%");
  EXPECT_EQ(fixed->GetDisplay(0.0), "50%");
  EXPECT_EQ(fixed->GetDisplay(10.0), "300%");
  EXPECT_EQ(plug.GetExtraParam(28), nullptr);
  EXPECT_EQ(plug.GetExtraParam(30), nullptr);
}

TEST_F(VelquinParams, CurvesPlaceTheDocumentedValues)
{
  EXPECT_NEAR(plug.GetParam(kGain)->ToNormalized(6.0), 0.5, 1e-12);
  EXPECT_NEAR(plug.GetParam(kAttack)->FromNormalized(0.5), 250.0, 1e-9);
  EXPECT_NEAR(plug.GetParam(kCeiling)->ToNormalized(-6.0), 0.5625, 1e-12);
  EXPECT_NEAR(plug.GetParam(kCeiling)->FromNormalized(0.5), -7.0294372515, 1e-9);
  IParam* os = plug.GetParam(kOsMode);
  os->SetNormalized(0.6);
  EXPECT_EQ(os->Value(), 2.0);
  EXPECT_EQ(os->GetDisplay(), "4x");
}

TEST_F(VelquinParams, DisplaysShowTheStepsDecimalsWithTheLabelApart)
{
  EXPECT_EQ(plug.GetParam(kCeiling)->GetDisplay(), "0.00");
  EXPECT_STREQ(plug.GetParam(kCeiling)->GetLabel(), "dBFS");
  EXPECT_EQ(plug.GetParam(kChLink)->GetDisplay(), "100");
  EXPECT_STREQ(plug.GetParam(kChLink)->GetLabel(), "%");
  EXPECT_EQ(plug.GetParam(kGuiScale)->GetDisplay(), "1.00");
  EXPECT_EQ(plug.GetParam(koutputmode)->GetDisplay(), "Ceiling");
  EXPECT_EQ(plug.GetParam(kMeterMode)->GetDisplay(2.0), "OUT");
}
