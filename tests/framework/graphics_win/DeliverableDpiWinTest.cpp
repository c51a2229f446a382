// Both Windows deliverables' editors on screens of 100, 150 and 200 % (wine's LogPixels 96, 144
// and 192), in a per-monitor DPI-aware host and in one that is not DPI aware: the size the host
// is asked for and the editor's window are in the device pixels of the screen, times the user's
// "GUI Scale"; the window shows exactly the headless render at that scale (text and bitmaps
// drawn at the device scale, not stretched); and a DPI change while the editor is open (the host
// passes it on: VST2 the system's message, VST3 the view's content scale) rescales it. The
// system reads the DPI when a program starts: each case sets it, then runs the probe program.

#include <gtest/gtest.h>

#include "WinTestSupport.h"

#include "tests/support/DefaultPresetFile.h"
#include "tests/support/ScopedDataHome.h"

#include <windows.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace velquin;
using namespace velquin::test;

namespace {

constexpr int kEditorW = 1000;
constexpr int kEditorH = 270;

// The screen's DPI for the programs started while it exists: wine's LogPixels setting.
class ScopedScreenDpi
{
public:
  explicit ScopedScreenDpi(DWORD dpi)
  {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &mKey, nullptr) != ERROR_SUCCESS)
      return;
    DWORD size = sizeof(mPrevious);
    mHadPrevious = RegQueryValueExW(mKey, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&mPrevious),
                                    &size) == ERROR_SUCCESS;
    mSet = RegSetValueExW(mKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) ==
           ERROR_SUCCESS;
  }
  ~ScopedScreenDpi()
  {
    if (!mKey)
      return;
    if (mHadPrevious)
      RegSetValueExW(mKey, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mPrevious), sizeof(mPrevious));
    else
      RegDeleteValueW(mKey, L"LogPixels");
    RegCloseKey(mKey);
  }
  ScopedScreenDpi(const ScopedScreenDpi&) = delete;
  ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

  bool Ok() const { return mSet; }

private:
  HKEY mKey = nullptr;
  DWORD mPrevious = 0;
  bool mHadPrevious = false;
  bool mSet = false;
};

// Runs the probe; its exit code, or -1 when it could not be started.
int RunProbe(const std::wstring& arguments)
{
  std::wstring command = L"\"" + std::filesystem::path(VELQUIN_DPI_PROBE).wstring() + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1;
  WaitForSingleObject(process.hProcess, 120000);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

// report.txt: "what a b" a line.
std::map<std::string, std::pair<int, int>> ReadReport(const std::filesystem::path& file)
{
  std::map<std::string, std::pair<int, int>> lines;
  std::ifstream in(file);
  std::string what;
  int a = 0, b = 0;
  while (in >> what >> a >> b)
    lines[what] = {a, b};
  return lines;
}

struct DpiCase
{
  const char* name;
  const char* format;
  DWORD dpi;
  double guiScale;
  bool aware;
  int newDpi; // 0: no change while open
};

void PrintTo(const DpiCase& c, std::ostream* os)
{
  *os << c.name;
}

std::pair<int, int> ExpectedSize(double scale)
{
  return {static_cast<int>(std::lround(kEditorW * scale)), static_cast<int>(std::lround(kEditorH * scale))};
}

class DeliverableDpiWin : public ::testing::TestWithParam<DpiCase>
{
};

TEST_P(DeliverableDpiWin, TheEditorIsSizedAndDrawnForTheScreensDpiTimesTheGuiScale)
{
  const DpiCase& c = GetParam();
  std::string why;
  if (!WindowsCanBeShown(why))
    GTEST_SKIP() << "no windows for the editor tests: " << why;
  const ScopedDataHome dataHome("dpi-win");
  if (c.guiScale != 1.0)
    WriteDefaultPresetWithGuiScale(std::filesystem::u8path(dataHome.Path()), c.format, c.guiScale);
  const ScopedScreenDpi dpi(c.dpi);
  ASSERT_TRUE(dpi.Ok());

  const std::filesystem::path folder = std::filesystem::path(VELQUIN_BUILD_DIR) / "screenshots-win" / "dpi" / c.name;
  std::filesystem::remove_all(folder);
  const bool vst3 = std::string(c.format) == "VST3";
  std::wstringstream arguments;
  arguments << L'"' << std::filesystem::path(vst3 ? VELQUIN_VST3_BUNDLE : VELQUIN_VST2_DELIVERABLE).wstring()
            << L"\" " << (vst3 ? L"vst3" : L"vst2") << L" \"" << folder.wstring() << L"\" "
            << (c.aware ? L"aware" : L"unaware");
  if (c.newDpi)
    arguments << L' ' << c.newDpi;
  ASSERT_EQ(RunProbe(arguments.str()), 0);

  const auto report = ReadReport(folder / "report.txt");
  // A host that is not DPI aware has its windows scaled by the system: the editor draws at 1.
  const double screen = c.aware ? c.dpi / 96.0 : 1.0;
  const auto expected = ExpectedSize(c.guiScale * screen);
  EXPECT_EQ(report.at("asked"), expected) << "the size the host asks for before opening";
  EXPECT_EQ(report.at("open"), expected);
  EXPECT_EQ(report.at("open-differing").first, 0) << "the window shows the headless render at that scale";
  if (c.newDpi)
  {
    const auto changed = ExpectedSize(c.guiScale * c.newDpi / 96.0);
    EXPECT_EQ(report.at("changed"), changed);
    EXPECT_EQ(report.at("host-window"), changed) << "the host was asked for the new size";
    EXPECT_EQ(report.at("changed-differing").first, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Screens, DeliverableDpiWin,
  ::testing::Values(DpiCase{"VST2_100_to_150", "VST2", 96, 1.0, true, 144},
                    DpiCase{"VST2_150_to_200", "VST2", 144, 1.0, true, 192},
                    DpiCase{"VST2_200_to_100", "VST2", 192, 1.0, true, 96},
                    DpiCase{"VST2_150_GuiScale125", "VST2", 144, 1.25, true, 0},
                    DpiCase{"VST2_150_HostNotDpiAware", "VST2", 144, 1.0, false, 0},
                    DpiCase{"VST3_100_to_150", "VST3", 96, 1.0, true, 144},
                    DpiCase{"VST3_150_to_200", "VST3", 144, 1.0, true, 192},
                    DpiCase{"VST3_200_to_100", "VST3", 192, 1.0, true, 96},
                    DpiCase{"VST3_150_GuiScale125", "VST3", 144, 1.25, true, 0},
                    DpiCase{"VST3_150_HostNotDpiAware", "VST3", 144, 1.0, false, 0}),
  [](const auto& info) { return std::string(info.param.name); });

} // namespace
