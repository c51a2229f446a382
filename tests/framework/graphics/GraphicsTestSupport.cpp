#include "GraphicsTestSupport.h"

#include "framework/graphics/IPopupMenu.h"

#include <stb_image_write.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace velquin::test {

std::vector<unsigned char> EncodePng(const PixelImage& image)
{
  std::vector<unsigned char> out;
  stbi_write_png_to_func(
    [](void* context, void* data, int size) {
      auto* bytes = static_cast<std::vector<unsigned char>*>(context);
      bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    },
    &out, image.width, image.height, 4, image.rgba.data(), image.width * 4);
  return out;
}

IColor FrameColor(int k)
{
  return {255, (k * 37) % 256, 255 - (k * 53) % 256, (k * 91) % 256};
}

PixelImage Solid(int w, int h, const IColor& c)
{
  PixelImage image(w, h);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
  {
    image.rgba[i] = static_cast<std::uint8_t>(c.R);
    image.rgba[i + 1] = static_cast<std::uint8_t>(c.G);
    image.rgba[i + 2] = static_cast<std::uint8_t>(c.B);
    image.rgba[i + 3] = static_cast<std::uint8_t>(c.A);
  }
  return image;
}

PixelImage MakeFilmstrip(int frameW, int frameH, int nFrames)
{
  PixelImage image(frameW, frameH * nFrames);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
    {
      const IColor c = FrameColor(y / frameH);
      std::uint8_t* p = image.Row(y) + 4 * x;
      p[0] = static_cast<std::uint8_t>(c.R);
      p[1] = static_cast<std::uint8_t>(c.G);
      p[2] = static_cast<std::uint8_t>(c.B);
      p[3] = 255;
    }
  return image;
}

TestResources::TestResources()
  : mFiles(std::make_shared<std::map<std::pair<std::string, std::string>, std::vector<unsigned char>>>()),
    mLookups(std::make_shared<int>(0))
{
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
  {
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + file, std::ios::binary);
    (*mFiles)[{"TTF", PackedFontName(file)}] =
      std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
}

void TestResources::AddBitmap(const std::string& requestedName, const PixelImage& pixels)
{
  (*mFiles)[{"PNG", PackedBitmapName(requestedName)}] = EncodePng(pixels);
}

ResourceLookup TestResources::Lookup() const
{
  return [files = mFiles, lookups = mLookups](std::string_view type, std::string_view name) {
    ++*lookups;
    auto it = files->find({std::string(type), std::string(name)});
    if (it == files->end())
      return std::span<const unsigned char>();
    return std::span<const unsigned char>(it->second);
  };
}

RecordingDelegate::RecordingDelegate(int nParams, int width, int height)
  : IGEditorDelegate(nParams, true, width, height)
{
  for (int i = 0; i < nParams; ++i)
    GetParam(i)->InitDouble(("P" + std::to_string(i)).c_str(), 0.0, 0.0, 10.0, 0.1);
}

void RecordingDelegate::OnParamChange(int paramIdx, int source, int) { events.push_back({"change", paramIdx, source}); }
void RecordingDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx) { events.push_back({"begin", paramIdx, kUI}); }
void RecordingDelegate::EndInformHostOfParamChangeFromUI(int paramIdx) { events.push_back({"end", paramIdx, kUI}); }

void RecordingDelegate::OnUIOpen()
{
  IGEditorDelegate::OnUIOpen();
  events.push_back({"open", -1, -1});
}

void RecordingDelegate::OnUIClose() { events.push_back({"close", -1, -1}); }

std::vector<RecordingDelegate::Event> RecordingDelegate::ChangesOnly() const
{
  std::vector<Event> out;
  for (const Event& e : events)
    if (e.what == "change")
      out.push_back(e);
  return out;
}

ProbeControl::ProbeControl(const IRECT& bounds, int paramIdx, IColor c) : IControl(bounds, paramIdx), color(c) {}

void ProbeControl::Log(std::string what)
{
  if (sharedLog)
    sharedLog->push_back(name + ":" + what);
  log.push_back(std::move(what));
}

void ProbeControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  Log("drag");
  drags.emplace_back(dX, dY);
}

void ProbeControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  Log("wheel");
  wheelSteps.push_back(d);
}

void ProbeControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  Log("over");
  IControl::OnMouseOver(x, y, mod);
}

void ProbeControl::OnMouseOut()
{
  Log("out");
  IControl::OnMouseOut();
}

void ProbeControl::OnPopupMenuSelection(IPopupMenu* menu, int valIdx)
{
  Log("menu");
  lastMenu = menu;
  ++menuSelections;
}

void ProbeControl::Draw(IGraphics& g)
{
  ++draws;
  g.FillRect(color, mRECT, &mBlend);
}

void ProbeControl::SetValueFromUserInput(double value, int valIdx)
{
  Log("userinput");
  userInputs.push_back(value);
  IControl::SetValueFromUserInput(value, valIdx);
}

std::unique_ptr<IGraphicsHeadless> MakeGraphics(RecordingDelegate& delegate, const TestResources& resources, float scale)
{
  auto g = std::make_unique<IGraphicsHeadless>(delegate, delegate.GetEditorWidth(), delegate.GetEditorHeight(), 60,
                                               scale);
  g->SetResourceLookup(resources.Lookup());
  g->OpenWindow(nullptr);
  g->LoadFont(kSansFamily, kSansFile);
  return g;
}

IColor PixelAtPoint(const IGraphics& g, float x, float y)
{
  return g.GetCanvas().PixelAt(static_cast<int>(std::floor(x * g.GetTotalScale())),
                               static_cast<int>(std::floor(y * g.GetTotalScale())));
}

} // namespace velquin::test
