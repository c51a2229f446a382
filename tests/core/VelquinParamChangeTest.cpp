#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/HostId.h"
#include "tests/core/EngineHarness.h"

using namespace velquin;
using namespace velquin::test;

namespace {

// The framework's rate before a host sets one: no second engine build for these tests.
constexpr double kFrameworkRate = 44100.0;

// The editor counts as open while the framework holds a graphics context; the commands only
// look at whether there is one.
IGraphics* FakeGraphics()
{
  static int context;
  return reinterpret_cast<IGraphics*>(&context);
}

} // namespace

TEST(VelquinParamChange, FixedGuiScaleCommandMapsTheMenuEntryToAScaleAndAsksForAResize)
{
  const double expected[11] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 2.75, 3.0};
  Engine engine(kFrameworkRate); // editor closed: the command acts anyway
  for (int entry = 0; entry <= 10; ++entry)
  {
    SCOPED_TRACE(entry);
    engine.host.paramChanges.clear();
    engine.plug.GetExtraParam(kFixedGuiScale)->Set(entry);
    engine.Command(kCmdFixedGuiScale);
    EXPECT_EQ(engine.plug.GetGuiScale(), expected[entry]);
    EXPECT_DOUBLE_EQ(engine.plug.GetParam(kGuiScale)->Value(), expected[entry]);
    EXPECT_TRUE(engine.plug.IsGuiResizePending());
    // Each entry's scale differs from the one before, so the host hears of each.
    ASSERT_EQ(engine.host.paramChanges.size(), 1u);
    EXPECT_EQ(engine.host.paramChanges[0].first, kGuiScale);
    EXPECT_DOUBLE_EQ(engine.host.paramChanges[0].second, (expected[entry] - 0.5) / 2.5);
  }
}

TEST(VelquinParamChange, ResetGuiScaleAtOneStillAsksForAResizeButTellsNobody)
{
  Engine engine(kFrameworkRate);
  RecordingSink sink;
  engine.plug.AttachEditorSink(&sink);
  engine.Command(kCmdResetGuiScale);
  EXPECT_EQ(engine.plug.GetGuiScale(), 1.0);
  EXPECT_TRUE(engine.plug.IsGuiResizePending());
  EXPECT_TRUE(engine.host.paramChanges.empty());
  EXPECT_TRUE(sink.values.empty());
}

TEST(VelquinParamChange, GuiScaleCommandsTellHostAndEditor)
{
  Engine engine(kFrameworkRate);
  RecordingSink sink;
  engine.plug.AttachEditorSink(&sink);
  engine.Command(kCmdSetMinGuiScale);
  EXPECT_EQ(engine.plug.GetGuiScale(), 0.5);
  EXPECT_EQ(engine.plug.GetParam(kGuiScale)->Value(), 0.5);
  EXPECT_TRUE(engine.plug.IsGuiResizePending());
  EXPECT_EQ(engine.host.paramChanges, (std::vector<std::pair<int, double>>{{kGuiScale, 0.0}}));
  EXPECT_EQ(sink.values, (std::vector<std::pair<int, double>>{{kGuiScale, 0.0}}));

  engine.Command(kCmdResetGuiScale);
  EXPECT_EQ(engine.plug.GetParam(kGuiScale)->Value(), 1.0);
  EXPECT_DOUBLE_EQ(engine.host.paramChanges.back().second, 0.2);
}

TEST(VelquinParamChange, StoringTheEditorsScaleSetsParameterWithoutAResize)
{
  Engine engine(kFrameworkRate);
  engine.plug.StoreGuiScale(1.5);
  EXPECT_EQ(engine.plug.GetGuiScale(), 1.5);
  EXPECT_EQ(engine.plug.GetParam(kGuiScale)->Value(), 1.5);
  EXPECT_FALSE(engine.plug.IsGuiResizePending());
  EXPECT_EQ(engine.host.paramChanges, (std::vector<std::pair<int, double>>{{kGuiScale, 0.4}}));
}

TEST(VelquinParamChange, GuiScaleParameterRequestsAResizeOnlyWhenItChanges)
{
  Engine engine(kFrameworkRate);
  engine.Set(kGuiScale, 1.0, kPresetRecall);
  EXPECT_FALSE(engine.plug.IsGuiResizePending());
  engine.Set(kGuiScale, 2.0, kPresetRecall);
  EXPECT_EQ(engine.plug.GetGuiScale(), 2.0);
  EXPECT_TRUE(engine.plug.IsGuiResizePending());
}

TEST(VelquinParamChange, AboutAndUpdateCheckNeedTheOpenEditor)
{
  Engine engine(kFrameworkRate);
  engine.Command(kCmdAbout);
  engine.Command(kCmdCheckForUpdate);
  EXPECT_FALSE(engine.plug.IsAboutPending());
  EXPECT_FALSE(engine.plug.IsUpdateCheckPending());

  engine.plug.SetUI(FakeGraphics(), nullptr);
  engine.Command(kCmdAbout);
  EXPECT_TRUE(engine.plug.IsAboutPending());
  EXPECT_FALSE(engine.plug.IsUpdateCheckPending());
  engine.Command(kCmdCheckForUpdate);
  EXPECT_TRUE(engine.plug.IsUpdateCheckPending());
  engine.plug.SetUI(nullptr, nullptr);
}

TEST(VelquinParamChange, MirrorsFollowAcceptedChanges)
{
  Engine engine(kFrameworkRate);
  engine.Set(kToggleTooltips, 0.0, kPresetRecall);
  EXPECT_EQ(engine.plug.GetTooltipsSetting(), 0);
  engine.Set(kOsMode, 3.0, kReset);
  EXPECT_EQ(engine.plug.GetOversamplingFactor(), 8);
  engine.Set(kOsMode, 3.0, kUI); // unchanged: the resamplers keep running
  EXPECT_EQ(engine.plug.GetOversamplingFactor(), 8);
  // An automatable parameter from the host: applied, latency unchanged.
  const int latency = engine.plug.GetComputedLatency();
  engine.Set(kGain, 12.0, kHost);
  EXPECT_EQ(engine.plug.GetComputedLatency(), latency);
}

TEST(VelquinParamChange, UnknownCommandsOnlyRunTheLatencyStep)
{
  Velquin plug(InstanceInfo{kAPIVST3, nullptr});
  plug.OnParamChange(19, kUI, -1);
  EXPECT_EQ(plug.GetRequestedLatency(), 512);
  EXPECT_FALSE(plug.IsGuiResizePending());
}

TEST(VelquinParamChange, PresetNameIsTheLastPathElementWithoutItsExtension)
{
  struct Case { const char* path; const char* name; };
  const Case cases[] = {
    {"/Presets/Loud.Master.qvs", "Loud.Master"},
    {"/Presets.old/Mix", "Mix"},
    {"Plain", "Plain"},
    {"Plain.qvs", "Plain"},
    {"/Presets/.qvs", ".qvs"},
    {"/Presets/", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Velquin::PresetNameFromPath(c.path), c.name) << c.path;
  EXPECT_EQ(Velquin::PresetNameFromPath("/" + std::string(300, 'n') + ".qvs"), std::string(259, 'n'));
}

TEST(VelquinParamChange, PresetPathOperationsIgnoreAnEmptyPath)
{
  Engine engine(kFrameworkRate);
  engine.plug.LoadPresetFromPath("");
  engine.plug.SavePresetToPath("");
  EXPECT_TRUE(engine.host.paramChanges.empty());
}

TEST(VelquinHostId, EveryRowOfTheTableGivesItsIdentifier)
{
  struct Row { const char* text; int id; };
  const Row rows[] = {
    {"vst live", 57}, {"reaper", 1}, {"protools", 2}, {"cubase", 3}, {"nuendo", 4}, {"cakewalk", 5},
    {"vegas", 6}, {"fruity", 7}, {"samplitude", 8}, {"live", 9}, {"tracktion", 10}, {"ntracks", 11},
    {"melodyne", 12}, {"vstmanlib", 13}, {"aulab", 14}, {"forte", 15}, {"chainer", 16}, {"audition", 17},
    {"orion", 18}, {"bias", 19}, {"sawstudio", 20}, {"logic", 21}, {"garageband", 22}, {"digital", 23},
    {"audiomulch", 25}, {"presonus", 26}, {"vst3plugintesthost", 27}, {"ardour", 28}, {"renoise", 29},
    {"openmpt", 30}, {"wavelab elements", 32}, {"wavelab", 31}, {"twistedwave", 33}, {"bitwig studio", 34},
    {"reason", 36}, {"gwvst", 37}, {"waveform", 38}, {"audacity", 39}, {"acoustica", 40},
    {"plugindoctor", 41}, {"izotope rx", 42}, {"savihost", 43}, {"blue cat's vst host", 44}, {"sadie", 45},
    {"spectralayers", 46}, {"vsthost", 47}, {"vst plugin analyser", 48}, {"wavosaur", 49},
    {"mixbus32c", 50}, {"kv_elementfx", 51}, {"element", 51}, {"juce vst host", 52},
    {"komplete kontrol", 53}, {"vst3shell", 54}, {"com.uaudio.luna", 55}, {"audiogridderserver", 56},
    {"equalizer apo", 58}, {"architect", 59}, {"izotope vst3 host", 60}, {"cantabile 3", 61},
    {"standalone", 24}, {"www", 35},
  };
  static_assert(sizeof(rows) / sizeof(rows[0]) == 62);
  for (const Row& row : rows)
  {
    EXPECT_EQ(FindHostId(row.text), row.id) << row.text;
    std::string shouted(row.text);
    for (char& ch : shouted)
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(FindHostId(("[" + shouted + " x64]").c_str()), row.id) << shouted;
  }
}

TEST(VelquinHostId, DocumentedProductTexts)
{
  struct Case { const char* text; int id; };
  const Case cases[] = {
    {"REAPER", 1}, {"Reaper", 1}, {"reaper64", 1}, {"VST Live", 57}, {"Ableton Live 11", 9},
    {"WaveLab Elements 11", 32}, {"WaveLab Pro 11", 31}, {"Pro Tools", 0}, {"ProTools", 2},
    {"Cubase standalone", 3}, {"www.reaper.fm", 1}, {"Elementary Host", 51}, {"Bias Peak", 19},
    {"Olive", 9}, {"", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindHostId(c.text), c.id) << c.text;
}

TEST(VelquinHostId, AnInstanceIsIdentifiedOnceAndAnEmptyTextIsUnknown)
{
  Velquin plug(InstanceInfo{kAPIVST3, nullptr});
  EXPECT_EQ(plug.GetHost(), -1);
  plug.SetHost("", 0);
  EXPECT_EQ(plug.GetHost(), 0);
  EXPECT_EQ(plug.GetHostVersion(), 0u);
  plug.SetHost("REAPER", 0x60000);
  EXPECT_EQ(plug.GetHost(), 0);

  Velquin other(InstanceInfo{kAPIAAX, nullptr});
  other.SetHost("ProTools", 0);
  EXPECT_EQ(other.GetHost(), 2);
}

TEST(VelquinHostId, AProductTextLongerThanTheWorkBufferIsCutNotOverrun)
{
  const std::string longText = std::string(250, 'a') + "reaper" + std::string(4000, 'b');
  EXPECT_EQ(FindHostId(longText.c_str()), 0); // "reaper" straddles byte 255
  EXPECT_EQ(FindHostId((std::string(249, 'a') + "reaper" + std::string(4000, 'b')).c_str()), 1);
}

TEST(VelquinParamChange, PresetFilesSaveUnderTheNameOfTheirPathAndLoadBack)
{
  Engine engine(kFrameworkRate);
  // The application-data folder that the test program set up (TempDataHome.cpp).
  const std::string folder = std::filesystem::path(engine.plug.DataFolder).parent_path().string();
  const std::string path = folder + "/Loud.Master.qvs";
  engine.Set(kGain, 7.0);
  engine.plug.SavePresetToPath(path);
  ASSERT_TRUE(std::filesystem::exists(path));

  engine.Set(kGain, 0.0);
  engine.plug.LoadPresetFromPath(path);
  EXPECT_EQ(engine.plug.GetParam(kGain)->Value(), 7.0);
  EXPECT_STREQ(engine.plug.GetPresetName(0), "Loud.Master");
  std::filesystem::remove(path);
}

TEST(VelquinParamChange, SaveAsDefaultAndRescanNeedTheOpenEditor)
{
  Engine engine(kFrameworkRate);
  const std::string defaultPreset = engine.plug.FormatFolder + "/default.qvs";
  std::filesystem::remove(defaultPreset);
  engine.Command(kCmdSaveAsDefault);
  EXPECT_FALSE(std::filesystem::exists(defaultPreset));

  std::filesystem::remove(engine.plug.DataFolder + "/Mine.qvs");
  engine.plug.SavePresetToPath(engine.plug.DataFolder + "/Mine.qvs");
  engine.Command(kCmdRescanUserPresets);
  EXPECT_TRUE(engine.plug.GetPresetLists().mUser.empty());

  engine.plug.SetUI(FakeGraphics(), nullptr);
  engine.Command(kCmdSaveAsDefault);
  EXPECT_TRUE(std::filesystem::exists(defaultPreset));
  engine.Command(kCmdRescanUserPresets);
  ASSERT_EQ(engine.plug.GetPresetLists().mUser.size(), 1u);
  EXPECT_STREQ(engine.plug.GetPresetLists().mUser[0]->mName, "Mine");
  engine.plug.SetUI(nullptr, nullptr);
  // Later instances of this run would start from this default preset.
  std::filesystem::remove(defaultPreset);
  std::filesystem::remove(engine.plug.DataFolder + "/Mine.qvs");
}
