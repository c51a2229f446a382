#pragma once

#include "framework/core/IEditorDelegate.h"
#include "framework/graphics/IControls.h"
#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/PixelImage.h"
#include "framework/graphics/ResourceLookup.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velquin::test {

// Encodes straight RGBA pixels as PNG bytes.
std::vector<unsigned char> EncodePng(const PixelImage& image);

// A stacked filmstrip whose frame k (from 0) is filled with FrameColor(k); pixel sizes.
PixelImage MakeFilmstrip(int frameW, int frameH, int nFrames);
IColor FrameColor(int frameIndex);
// An image of one colour; pixel sizes.
PixelImage Solid(int w, int h, const IColor& c);

// A picture control as the editor uses for its background.
class Picture : public IControl, public IBitmapBase
{
public:
  Picture(float x, float y, const IBitmap& bitmap) : IControl(BitmapFrameRect(x, y, bitmap)), IBitmapBase(bitmap)
  {
    AttachIControl(this);
  }
  void Draw(IGraphics& g) override { DrawBitmap(g); }
};

// Resources for tests: PNGs registered by packed name, fonts from the system's DejaVu files.
class TestResources
{
public:
  TestResources();
  // Registers an image under the packed name of a requested bitmap name.
  void AddBitmap(const std::string& requestedName, const PixelImage& pixels);
  ResourceLookup Lookup() const;
  int Lookups() const { return *mLookups; }

private:
  std::shared_ptr<std::map<std::pair<std::string, std::string>, std::vector<unsigned char>>> mFiles;
  std::shared_ptr<int> mLookups;
};

inline constexpr const char* kSansFamily = "Sans";
inline constexpr const char* kSansFile = "DejaVuSans.ttf";

// An editor delegate that records what the editor sends.
class RecordingDelegate : public IGEditorDelegate
{
public:
  explicit RecordingDelegate(int nParams = 4, int width = 200, int height = 100);

  void OnParamChange(int paramIdx, int source, int sampleOffset) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void OnUIOpen() override;
  void OnUIClose() override;

  // ("change" | "begin" | "end" | "open" | "close", index, source)
  struct Event
  {
    std::string what;
    int index;
    int source;
    bool operator==(const Event&) const = default;
  };
  std::vector<Event> events;
  std::vector<Event> ChangesOnly() const;
};

// A control that records every operation called on it, in order, and fills its rectangle.
class ProbeControl : public IControl
{
public:
  explicit ProbeControl(const IRECT& bounds, int paramIdx = kNoParameter, IColor color = COLOR_WHITE);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override { Log("down"); }
  void OnMouseUp(float x, float y, const IMouseMod& mod) override { Log("up"); }
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { Log("dblclick"); }
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override { Log("rescale"); }
  void OnResize() override { Log("resize"); }
  void OnInit() override { Log("init"); }
  void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
  void Draw(IGraphics& g) override;
  void SetValueFromUserInput(double value, int valIdx) override;

  void Log(std::string what);
  std::vector<std::string>* sharedLog = nullptr; // optional log shared by several controls
  std::string name;
  std::vector<std::string> log;
  std::vector<float> wheelSteps;
  std::vector<std::pair<float, float>> drags;
  IPopupMenu* lastMenu = nullptr;
  int menuSelections = 0;
  std::vector<double> userInputs;
  int draws = 0;
  IColor color;
};

// A headless context with the test resources and the sans font, drawing context open.
std::unique_ptr<IGraphicsHeadless> MakeGraphics(RecordingDelegate& delegate, const TestResources& resources,
                                                float scale = 1.f);

// Straight colour of a canvas pixel, by editor point (sampled at the pixel under the point).
IColor PixelAtPoint(const IGraphics& g, float x, float y);

} // namespace velquin::test
