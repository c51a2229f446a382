/*
 * Tests the meter path from followers to the screen. NeedleScale maps decibels to a needle
 * position through a table of points. The reading helpers turn follower values into decibels and
 * readout text. In the editor tests, followers are set directly, then UpdateMeterDisplay or an
 * idle tick moves the needles and readouts, choosing the followers by meter mode. Later tests
 * cover the VU labels, the Ceiling tooltip and the tooltip switch, along with the rule that
 * changes from another thread, or made while the editor is closed, appear only at the next idle
 * tick or the next opening.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "core/dsp/MeterBanks.h"
#include "tests/ui/EditorTestSupport.h"
#include "ui/MeterReadings.h"
#include "ui/NeedleScale.h"
#include "ui/SimpleControlsZK.h"

namespace velquin::test {
namespace {

double FromDb(double db)
{
  // For example, -6.02 dB gives about 0.5, and 0 dB gives 1.
  return std::pow(10.0, db / 20.0);
}

// Puts a follower at exactly `value` (its reading, 1 - envelope for a gain-reduction follower).
void SetFollower(const EnvelopeFollower& constFollower, double value)
{
  // The banks hand out followers only as const, so the helper casts that away to set them.
  auto& follower = const_cast<EnvelopeFollower&>(constFollower);
  follower.Reset();
  follower.SetAttackCoefficient(0.0); // jump straight to the input
  // With no attack smoothing, one sample lands exactly on the value.
  follower.Process(value);
}

// --- NeedleScale ---

NeedleScale LayoutScale(int copies = 1)
{
  // Fifteen points running from -100 dB at position 0 up to +3.5 dB at position 1.
  const double points[][2] = {{-100, 0},   {-20, 0.035}, {-10, 0.135}, {-7, 0.26}, {-6, 0.335},
                              {-5, 0.42},  {-4, 0.5},    {-3, 0.575},  {-2, 0.645}, {-1, 0.71},
                              {0, 0.78},   {1, 0.85},    {2, 0.91},    {3, 0.965},  {3.5, 1}};
  NeedleScale scale;
  for (int c = 0; c < copies; ++c)
    for (const auto& p : points)
      scale.AddPoint(p[0], p[1]);
  return scale;
}

struct DbToPosition
{
  double db;
  double position;
};
// Interpolated between the printed marks: -60 lies 40/80 of the way from -100 to -20, and so on.
const DbToPosition kMarks[] = {{-144.0, 0.0}, {-60.0, 0.0175}, {-15.0, 0.085}, {0.0, 0.78},
                               {3.25, 0.9825}, {6.02, 1.0}};

TEST(NeedleScaleMap, MapsLevelsBetweenTheMarksLinearlyAndClampsOutside)
{
  const NeedleScale scale = LayoutScale();
  for (const auto& [db, position] : kMarks)
    EXPECT_NEAR(scale.Map(db), position, 1e-12) << db;
}

TEST(NeedleScaleMap, RepeatedCopiesOfThePointsMapAsOneCopy)
{
  const NeedleScale twice = LayoutScale(2);
  // Duplicates are stored, 30 points in all, yet they leave the map unchanged.
  EXPECT_EQ(twice.Count(), 30);
  for (const auto& [db, position] : kMarks)
    EXPECT_NEAR(twice.Map(db), position, 1e-12) << db;
}

TEST(NeedleScaleMap, AnEmptyScaleGivesZeroAndASinglePointItsPosition)
{
  NeedleScale scale;
  // With no points, the map gives 0. A single point gives its own position for every input.
  EXPECT_EQ(scale.Map(0.0), 0.0);
  scale.AddPoint(-3.0, 0.4);
  EXPECT_EQ(scale.Map(-50.0), 0.4);
  EXPECT_EQ(scale.Map(10.0), 0.4);
}

// --- Readings ---

TEST(MeterReadings, ConvertsFollowerValuesToDecibelsWithSilenceAtMinus144)
{
  MeterBank bank;
  SetFollower(bank[0], 0.5);
  // 20 * log10(0.5) is about -6.0206.
  EXPECT_NEAR(FollowerLevelDb(bank[0]), -6.0206, 1e-4);
  // 6.309e-8 is about -144 dB, which reads as the silence floor.
  SetFollower(bank[0], 6.309e-8); // not above the threshold
  EXPECT_EQ(FollowerLevelDb(bank[0]), -144.0);
  // A gain-reduction follower with no reduction reads 1, that is 0 dB.
  bank[1].Configure(EnvelopeFollower::kGainReductionMode, 48000.0, 0.0, 1.0, 0.0);
  EXPECT_EQ(FollowerLevelDb(bank[1]), 0.0);
}

TEST(MeterReadings, ReadoutsShowTwoDecimalsOrMinusInfForSilence)
{
  // Two decimals: 20 * log10(2), about 6.0206, shows as "6.02". Exactly -144 shows as "-INF",
  // while -100 keeps its digits.
  EXPECT_EQ(MeterReadoutText(20.0 * std::log10(1.0)), "0.00");
  EXPECT_EQ(MeterReadoutText(20.0 * std::log10(2.0)), "6.02");
  EXPECT_EQ(MeterReadoutText(20.0 * std::log10(0.5)), "-6.02");
  EXPECT_EQ(MeterReadoutText(-144.0), "-INF");
  EXPECT_EQ(MeterReadoutText(-100.0), "-100.00");
}

// --- The display in the editor ---

class MeterDisplay : public EditorTest
{
protected:
  void SetUp() override
  {
    EditorTest::SetUp();
    OpenEditor();
  }
  // The needles follow these two banks: level needles read Level() and peak needles read Peak().
  // The readouts show the peak hold.
  const MeterBank& Level() { return plug->GetLevelMeters(); }
  const MeterBank& Peak() { return plug->GetPeakHoldMeters(); }
  std::string Readout(int row) { return dynamic_cast<IVTextControlZK&>(Control(row)).GetStr(); }
};

TEST_F(MeterDisplay, StartsWithNeedlesAtRestAndTheInitialReadout)
{
  EXPECT_EQ(Control(kRowLevelNeedleL).GetValue(), 0.0);
  EXPECT_EQ(Control(kRowPeakNeedleR).GetValue(), 0.0);
  // Before any meter update, the readouts hold this text with a single decimal. The update format
  // uses two.
  EXPECT_EQ(Readout(kRowDbTextL), "-144.0");
  EXPECT_EQ(Readout(kRowDbTextR), "-144.0");
}

TEST_F(MeterDisplay, NeedlesFollowTheScaleAndReadoutsThePeakHoldInEveryMode)
{
  struct Mode
  {
    int meterMode;
    int levelL, peakL, levelR, peakR;
  };
  // Each meter mode reads its own four slots: input, gain reduction or output.
  const Mode modes[] = {
    {0, kLevelInputLeft, kPeakInputLeft, kLevelInputRight, kPeakInputRight},
    {1, kLevelGainReductionLeft, kPeakGainReductionLeft, kLevelGainReductionRight, kPeakGainReductionRight},
    {2, kLevelOutputLeft, kPeakOutputLeft, kLevelOutputRight, kPeakOutputRight},
  };
  for (const Mode& m : modes)
  {
    SCOPED_TRACE("meter mode " + std::to_string(m.meterMode));
    // The meter mode is set through the parameter handler, just as the editor would set it.
    SetParam(kMeterMode, m.meterMode, kUI);
    // Read as plain levels here, so that every mode can show the same values; how
    // gain-reduction followers read is tested below.
    for (const int slot : {m.levelL, m.levelR})
      const_cast<EnvelopeFollower&>(Level()[static_cast<size_t>(slot)]).SetMode(EnvelopeFollower::kLevelMode);
    for (const int slot : {m.peakL, m.peakR})
      const_cast<EnvelopeFollower&>(Peak()[static_cast<size_t>(slot)]).SetMode(EnvelopeFollower::kLevelMode);
    // Level needles at -15 and 0 dB, peak needles at 0 dB (1.0) and +6.02 dB (2.0).
    SetFollower(Level()[static_cast<size_t>(m.levelL)], FromDb(-15.0));
    // -15 dB maps to 0.085 and 1.0, which is 0 dB, maps to 0.78. A peak of 2.0, about +6.02 dB,
    // clamps the needle to 1 and reads "6.02".
    SetFollower(Level()[static_cast<size_t>(m.levelR)], 1.0);
    SetFollower(Peak()[static_cast<size_t>(m.peakL)], 1.0);
    SetFollower(Peak()[static_cast<size_t>(m.peakR)], 2.0);
    plug->UpdateMeterDisplay();
    EXPECT_NEAR(Control(kRowLevelNeedleL).GetValue(), 0.085, 1e-9);
    EXPECT_NEAR(Control(kRowLevelNeedleR).GetValue(), 0.78, 1e-9);
    EXPECT_NEAR(Control(kRowPeakNeedleL).GetValue(), 0.78, 1e-9);
    EXPECT_NEAR(Control(kRowPeakNeedleR).GetValue(), 1.0, 1e-9);
    EXPECT_EQ(Readout(kRowDbTextL), "0.00");
    EXPECT_EQ(Readout(kRowDbTextR), "6.02");
    // All followers are zeroed so that the next mode starts from silence.
    for (auto* bank : {&Level(), &Peak()})
      for (const auto& follower : *bank)
        SetFollower(follower, 0.0);
  }
}

TEST_F(MeterDisplay, TheNeedleStandsAtTheScalePositionOfEachLevel)
{
  for (const auto& [db, position] : kMarks)
  {
    // The -144 mark is set as 0.0, which reads as silence. The looser tolerance absorbs the round
    // trip through FromDb and the logarithm.
    SetFollower(Level()[kLevelInputLeft], db <= -144.0 ? 0.0 : FromDb(db));
    plug->UpdateMeterDisplay();
    EXPECT_NEAR(Control(kRowLevelNeedleL).GetValue(), position, 1e-4) << db << " dB";
  }
}

TEST_F(MeterDisplay, GainReductionFollowersReadOneMinusTheirEnvelope)
{
  SetParam(kMeterMode, 1, kUI);
  auto& grLeft = const_cast<EnvelopeFollower&>(Peak()[kPeakGainReductionLeft]);
  grLeft.Configure(EnvelopeFollower::kGainReductionMode, 48000.0, 0.0, 1.0, 3.0);
  // The readout shows the reduction as a negative level: -6.02.
  grLeft.Process(0.5); // a gain of 0.5: 6 dB of reduction
  plug->UpdateMeterDisplay();
  EXPECT_EQ(Readout(kRowDbTextL), "-6.02");
}

TEST_F(MeterDisplay, SilenceReadsMinusInfWithTheNeedlesAtRest)
{
  // 0.25 is about -12.04 dB.
  SetFollower(Peak()[kPeakInputLeft], 0.25);
  plug->UpdateMeterDisplay();
  EXPECT_EQ(Readout(kRowDbTextL), "-12.04");
  // At 0, both readouts show "-INF" and the needles rest at 0.
  SetFollower(Peak()[kPeakInputLeft], 0.0);
  plug->UpdateMeterDisplay();
  EXPECT_EQ(Readout(kRowDbTextL), "-INF");
  EXPECT_EQ(Readout(kRowDbTextR), "-INF");
  EXPECT_EQ(Control(kRowLevelNeedleL).GetValue(), 0.0);
  EXPECT_EQ(Control(kRowPeakNeedleL).GetValue(), 0.0);
}

TEST(MeterReadings, AnUnknownMeterModeShowsMinus100Everywhere)
{
  MeterBank bank;
  for (const auto& follower : bank)
    SetFollower(follower, 1.0);
  // Mode 3 matches none of the three modes, so every level reads -100.
  const MeterLevels levels = ReadMeterLevels(3, bank, bank);
  EXPECT_EQ(levels.levelLeftDb, -100.0);
  EXPECT_EQ(levels.peakLeftDb, -100.0);
  EXPECT_EQ(levels.levelRightDb, -100.0);
  EXPECT_EQ(levels.peakRightDb, -100.0);
  EXPECT_EQ(MeterReadoutText(levels.peakLeftDb), "-100.00");
}

TEST_F(MeterDisplay, AMeterTickMovesTheNeedlesAtTheNextIdleTick)
{
  // A quarter second of a constant 0.5 on both inputs: the input peak holds at -6.02 dB.
  std::vector<double> left(12000, 0.5), right(12000, 0.5), outL(12000), outR(12000);
  double* ins[2] = {left.data(), right.data()};
  double* outs[2] = {outL.data(), outR.data()};
  // 12000 samples at 48 kHz is a quarter second. Processing marks a meter tick as pending, and
  // OnIdle applies the tick and clears the mark.
  plug->ProcessBuffers(ins, 2, outs, 2, 12000);
  ASSERT_TRUE(plug->IsMeterTickPending());
  plug->OnIdle();
  EXPECT_FALSE(plug->IsMeterTickPending());
  EXPECT_EQ(Readout(kRowDbTextL), "-6.02");
  EXPECT_EQ(Readout(kRowDbTextR), "-6.02");
  // The peak needle stands at the scale position of 20 * log10(0.5), about -6.02 dB.
  EXPECT_NEAR(Control(kRowPeakNeedleL).GetValue(), plug->GetNeedleScale().Map(20.0 * std::log10(0.5)), 1e-9);
}

TEST_F(MeterDisplay, ANeedleAtPointSevenEightShowsFrameForty)
{
  // 0.78 is the 0 dB position on the scale, here shown in a 51-frame strip.
  EXPECT_EQ(IBitmapBase::FrameForValue(51, 0.78), 40);
}

// --- VU labels, Ceiling tooltip, tooltips ---

TEST_F(MeterDisplay, TheVuLabelsShowTheirFirstFrameForGainReductionAndTheSecondOtherwise)
{
  // Label value 1 is the frame for IN and OUT, while 0 is the frame for GR.
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 1.0); // IN
  Click(495.f, 75.f);                                // GR button
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 0.0);
  EXPECT_EQ(Control(kRowVuLabelR).GetValue(), 0.0);
  Click(520.f, 75.f); // OUT
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 1.0);
  EXPECT_EQ(Control(kRowVuLabelR).GetValue(), 1.0);
}

TEST_F(MeterDisplay, TheCeilingKnobsTooltipFollowsTheCeilingMode)
{
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Ceiling");
  // Each click toggles the mode between 0 and 1, and the tooltip text follows it.
  Click(904.f, 88.f); // the Ceiling Mode switch
  EXPECT_EQ(Value(koutputmode), 1.0);
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Volume");
  Click(904.f, 88.f);
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Ceiling");
}

TEST_F(MeterDisplay, TooltipsFollowTheirParameter)
{
  EXPECT_TRUE(UI().TooltipsEnabled());
  // The parameter alone switches tooltips in the open editor.
  SetParam(kToggleTooltips, 0.0, kPresetRecall);
  EXPECT_FALSE(UI().TooltipsEnabled());
  SetParam(kToggleTooltips, 1.0, kPresetRecall);
  EXPECT_TRUE(UI().TooltipsEnabled());
}

TEST_F(MeterDisplay, AChangeOnAnotherThreadReachesTheEditorAtTheNextIdleTick)
{
  // These changes run the handler on a second thread. The editor controls change only when OnIdle
  // runs on the test thread.
  std::thread audio([this] {
    plug->GetParam(kMeterMode)->Set(1.0);
    plug->OnParamChange(kMeterMode, kHost, -1);
    plug->GetParam(koutputmode)->Set(1.0);
    plug->OnParamChange(koutputmode, kHost, -1);
  });
  audio.join();
  // Nothing of the editor was touched from that thread.
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 1.0);
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Ceiling");
  plug->OnIdle();
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 0.0);
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Volume");
}

TEST_F(MeterDisplay, ChangesWhileClosedShowWhenTheEditorOpensAgain)
{
  // The changes happen while no editor exists. Opening it again shows the current values.
  CloseEditor();
  SetParam(kMeterMode, 1.0, kHost);
  SetParam(koutputmode, 1.0, kHost);
  SetParam(kToggleTooltips, 0.0, kPresetRecall);
  OpenEditor();
  EXPECT_EQ(Control(kRowVuLabelL).GetValue(), 0.0);
  EXPECT_EQ(Control(kRowCeilingKnob).GetTooltip(), "Volume");
  EXPECT_FALSE(UI().TooltipsEnabled());
}

} // namespace
} // namespace velquin::test
