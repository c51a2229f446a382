// Renders the whole editor as a user sees it and writes PNGs into the build folder
// (screenshots/editor-<scale>.png), so that the finished look can be checked by eye.
#include <cmath>
#include <filesystem>
#include <string>

#include "tests/ui/EditorTestSupport.h"

namespace velquin::test {
namespace {

std::filesystem::path ScreenshotFolder()
{
  const std::filesystem::path folder = std::filesystem::path(VELQUIN_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(folder);
  return folder;
}

class EditorScreenshot : public EditorTest
{
protected:
  // A loud signal through the plug-in, so the meters stand where they would in use.
  void PlaySomeAudio()
  {
    std::vector<double> left(24000), right(24000), outL(24000), outR(24000);
    for (size_t i = 0; i < left.size(); ++i)
    {
      left[i] = 0.7 * std::sin(2.0 * M_PI * 220.0 * static_cast<double>(i) / 48000.0);
      right[i] = 0.45 * std::sin(2.0 * M_PI * 330.0 * static_cast<double>(i) / 48000.0);
    }
    double* ins[2] = {left.data(), right.data()};
    double* outs[2] = {outL.data(), outR.data()};
    plug->ProcessBuffers(ins, 2, outs, 2, 24000);
    plug->OnIdle();
  }

  void Shoot(float scale, const std::string& name)
  {
    SetParam(kGuiScale, scale, kPresetRecall);
    IGraphicsHeadless& ui = OpenEditor();
    SetParam(kGain, 4.0, kUI);
    SetParam(kAttack, 3.0, kUI);
    SetParam(kRelease, 120.0, kUI);
    SetParam(kSatMode, 1.0, kUI);
    PlaySomeAudio();
    Hover(101.f, 145.f); // the Gain knob shows its value box
    ui.SetAllControlsDirty();
    ui.DrawDirty();
    EXPECT_EQ(ui.GetCanvas().Width(), static_cast<int>(std::lround(1000.f * scale)));
    EXPECT_EQ(ui.GetCanvas().Height(), static_cast<int>(std::lround(270.f * scale)));
    // Nothing left undrawn: the background covers every pixel.
    EXPECT_EQ(ui.GetCanvas().PixelAt(2, 2).A, 255);
    EXPECT_EQ(ui.GetCanvas().PixelAt(ui.GetCanvas().Width() - 3, ui.GetCanvas().Height() - 3).A, 255);
    const std::filesystem::path file = ScreenshotFolder() / name;
    EXPECT_TRUE(ui.WritePng(file.string())) << file;
  }
};

TEST_F(EditorScreenshot, RendersTheWholeEditorAtScaleOne)
{
  Shoot(1.f, "editor-1.0.png");
}

TEST_F(EditorScreenshot, RendersTheWholeEditorAtScaleTwo)
{
  Shoot(2.f, "editor-2.0.png");
}

TEST_F(EditorScreenshot, RendersGainReductionVolumeModeAndALongPresetName)
{
  IGraphicsHeadless& ui = OpenEditor();
  Click(637.f, 19.f);  // next factory preset: "Finish +6dB -0.1dBFS"
  Click(495.f, 75.f);  // meters show gain reduction
  Click(904.f, 88.f);  // Ceiling knob sets the output volume
  Click(520.f, 245.f); // 8x oversampling
  PlaySomeAudio();
  Hover(500.f, 19.f); // the caption lights up
  ui.SetAllControlsDirty();
  ui.DrawDirty();
  EXPECT_TRUE(ui.WritePng((ScreenshotFolder() / "editor-gr-volume-1.0.png").string()));
}

} // namespace
} // namespace velquin::test
