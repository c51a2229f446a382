// The system's file dialogs as the editor opens them: owned by the editor's window, a name typed
// into the save dialog comes back as the chosen path.

#include "framework/graphics/DesktopServices.h"

#include "framework/platform/WideText.h"
#include "tests/framework/graphics_win/WinTestWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velquin {
namespace {

using test::TestOwnerWindow;

struct DialogSeen
{
  HWND dialog = nullptr;
  HWND owner = nullptr;
};

DialogSeen gSeen;
const wchar_t* gTypedName = nullptr;

BOOL CALLBACK FindDialog(HWND window, LPARAM found)
{
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (std::wstring(name) == L"#32770" && IsWindowVisible(window))
  {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Runs inside the dialog's own message loop: types the name and presses the default button, or
// cancels when no name is given.
void CALLBACK ActOnDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog)
    return;
  KillTimer(nullptr, timer);
  gSeen.dialog = dialog;
  gSeen.owner = GetWindow(dialog, GW_OWNER);
  if (!gTypedName)
  {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  // The file name box: a combo box with an edit in the explorer-style dialog, an edit otherwise.
  constexpr int kNameCombo = 0x47c;
  constexpr int kNameEdit = 0x480;
  if (!SetDlgItemTextW(dialog, kNameCombo, gTypedName))
    SetDlgItemTextW(dialog, kNameEdit, gTypedName);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

class SystemFileDialog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!mOwner.Exists())
      GTEST_SKIP() << "no display: windows cannot be made";
    // A folder per test: ctest runs the cases side by side, and Windows refuses to remove a
    // folder that another process's dialog still has open.
    mFolder = std::filesystem::path(VELQUIN_TEST_TMP) /
              (std::string("file-dialog-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    gSeen = {};
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }

  std::string Prompt(EFileAction action, const wchar_t* typed)
  {
    gTypedName = typed;
    SetTimer(nullptr, 0, 50, &ActOnDialog);
    return MakeSystemDesktopServices()->PromptForFileOwnedBy(mOwner.Handle(), action, platform::WideToUtf8(mFolder.wstring().c_str()), "qvs");
  }

  TestOwnerWindow mOwner;
  std::filesystem::path mFolder;
};

TEST_F(SystemFileDialog, SaveDialogIsOwnedByTheEditorAndAnswersWithTheTypedNameInTheFolder)
{
  const std::string path = Prompt(EFileAction::Save, L"My preset");
  ASSERT_NE(gSeen.dialog, nullptr);
  EXPECT_EQ(gSeen.owner, mOwner.Handle());
  const std::filesystem::path chosen = std::filesystem::u8path(path);
  EXPECT_EQ(chosen.filename(), std::filesystem::path(L"My preset.qvs")) << path;
  // The dialog answers in the system's spelling of the start folder.
  EXPECT_TRUE(std::filesystem::equivalent(chosen.parent_path(), mFolder)) << path;
}

TEST_F(SystemFileDialog, CancelAnswersWithNothing)
{
  EXPECT_EQ(Prompt(EFileAction::Open, nullptr), "");
  ASSERT_NE(gSeen.dialog, nullptr);
  EXPECT_EQ(gSeen.owner, mOwner.Handle());
}

} // namespace
} // namespace velquin
