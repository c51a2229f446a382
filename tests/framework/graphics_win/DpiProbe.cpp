// Opens a deliverable's editor in a host window of this process at the screen's DPI, which the
// system reads when a process starts (the DPI test sets it, then starts this program), and writes
// what the window shows, with the headless render of the same editor at the same scale:
//   velquin_dpi_probe <deliverable> vst2|vst3 <output folder> aware|unaware [<new DPI>]
// The host window is per-monitor DPI aware, as DPI-aware hosts make theirs, or not DPI aware. With
// a new DPI, the host then tells the editor that its screen's DPI changed (VST2: the system's
// message, which a host passes on; VST3: the view's content scale) and the editor is shown again.
// Writes <folder>/report.txt ("what width height" a line: sizes in pixels, and for each picture
// "what-differing N 0", the pixels in which window and headless render differ), window-*.png and
// headless-*.png. Exits 0 when everything could be shown.

#include "DeliverableWinTestSupport.h"

#include "core/Velquin.h"
#include "framework/graphics/EditorLifecycle.h"
#include "framework/graphics/IGraphicsHeadless.h"
#include "framework/graphics/PngFile.h"
#include "framework/graphics/WinDpi.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace velquin;
using namespace velquin::test;
using namespace std::chrono_literals;

namespace {

// The editor drawn without a window at a total scale, by a plug-in of this program in the state
// that the deliverable's instance starts in (the same default preset).
PixelImage HeadlessPicture(EAPI api, float totalScale)
{
  Velquin plug(InstanceInfo{api, nullptr});
  plug.SetSampleRateAndBlockSize(44100.0, 512);
  plug.OnParamReset(kReset);
  auto* ui = dynamic_cast<IGraphicsHeadless*>(velquin::OpenEditor(plug, nullptr));
  if (!ui)
    return {};
  ui->Resize(kEditorW, kEditorH, totalScale);
  plug.OnIdleTick();
  ui->DrawDirty();
  PixelImage picture = ui->GetCanvas().ToStraightRGBA();
  velquin::CloseEditor(plug);
  return picture;
}

void Show(host::HostedPlugin& plugin, HWND editor, EAPI api, const std::filesystem::path& folder, const char* what,
          std::ofstream& report)
{
  PumpFor([&] { plugin.EditorIdle(); }, 300ms);
  int w = 0, h = 0;
  ClientSize(editor, w, h);
  report << what << ' ' << w << ' ' << h << '\n';
  const PixelImage shown = Screenshot(editor);
  const PixelImage headless = HeadlessPicture(api, static_cast<float>(w) / kEditorW);
  const bool sameSize = shown.width == headless.width && shown.height == headless.height;
  report << what << "-differing " << (sameSize ? DifferingPixels(shown, headless, 0, 0, w, h) : w * h) << " 0\n";
  WritePngFile(shown, (folder / (std::string("window-") + what + ".png")).string());
  WritePngFile(headless, (folder / (std::string("headless-") + what + ".png")).string());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
  if (argc < 5)
  {
    std::fprintf(stderr, "usage: velquin_dpi_probe <deliverable> vst2|vst3 <folder> aware|unaware [<DPI>]\n");
    return 2;
  }
  const std::string path = std::filesystem::path(argv[1]).string();
  const bool vst3 = std::wstring(argv[2]) == L"vst3";
  const std::filesystem::path folder(argv[3]);
  const bool aware = std::wstring(argv[4]) == L"aware";
  const int newDpi = argc > 5 ? std::stoi(std::wstring(argv[5])) : 0;
  std::filesystem::create_directories(folder);
  std::ofstream report(folder / "report.txt");

  // The host's UI thread: its windows are made in its DPI awareness.
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  const auto setContext = reinterpret_cast<SetContext>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
  if (!setContext)
    return 3;
  setContext(aware ? DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 : DPI_AWARENESS_CONTEXT_UNAWARE);

  const EAPI api = vst3 ? kAPIVST3 : kAPIVST2;
  std::unique_ptr<host::HostedPlugin> plugin = LoadDeliverable(Deliverable{vst3 ? "VST3" : "VST2", path.c_str(), api});
  TestHostWindow window(kEditorW, kEditorH);
  MenuHostListener listener;
  listener.window = &window;
  plugin->SetListener(&listener);
  int w = 0, h = 0;
  if (!plugin->EditorSize(w, h))
    return 4;
  // What the host asks before it opens the editor, to size its window.
  report << "asked " << w << ' ' << h << '\n';
  window.Resize(w, h);
  if (!plugin->OpenEditor(window.ParentHandle()))
    return 5;
  const HWND editor = window.FirstChild();
  Show(*plugin, editor, api, folder, "open", report);

  if (newDpi > 0)
  {
    const float scale = static_cast<float>(newDpi) / 96.f;
    if (vst3)
    {
      if (!plugin->SetEditorContentScale(scale))
        return 6;
    }
    else
    {
      RECT suggested{0, 0, 0, 0};
      SendMessageW(editor, kMessageDpiChanged, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&suggested));
    }
    Show(*plugin, editor, api, folder, "changed", report);
    ClientSize(window.Hwnd(), w, h);
    report << "host-window " << w << ' ' << h << '\n';
  }
  plugin->CloseEditor();
  plugin->SetListener(nullptr);
  return 0;
}
