// The Windows side of the platform layer, against what the system itself answers.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/platform/CriticalSection.h"
#include "framework/platform/FileUrl.h"
#include "framework/platform/Files.h"
#include "framework/platform/Platform.h"
#include "framework/platform/TextEncoding.h"
#include "framework/platform/WideText.h"

using namespace velquin::platform;

namespace {

// A fresh folder of the test's own under the build tree, with a non-ASCII name.
class WinFolder : public ::testing::Test
{
protected:
  // Each test gets its own folder named after the test, cleared first in case an aborted run left
  // it behind; create_directories makes both levels.
  void SetUp() override
  {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mRoot = std::filesystem::path(VELQUIN_TEST_TMP) / (std::string("win-") + info->name()) / u8"Dossier \u00e9t\u00e9";
    std::filesystem::remove_all(mRoot);
    std::filesystem::create_directories(mRoot);
  }
  // Removes the per-test parent, not just mRoot, so nothing from the test remains.
  void TearDown() override { std::filesystem::remove_all(mRoot.parent_path()); }

  // The platform functions take UTF-8 in std::string, so the path's u8string bytes are copied over
  // unchanged instead of going through path::string(), which uses the ANSI code page on Windows.
  std::string Utf8(const std::filesystem::path& p) const
  {
    const std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
  }
  // Reads the whole file in binary mode, so line endings are not translated.
  std::string Read(const std::filesystem::path& p) const
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path mRoot;
};

} // namespace

TEST(PlatformWin, LocalAppDataIsTheShellFolderInUtf8)
{
  wchar_t expected[MAX_PATH] = {};
  // The expected value comes from the shell itself and is converted with the same WideToUtf8 the
  // platform uses.
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, expected)));
  const std::string folder = LocalAppDataFolder();
  EXPECT_EQ(folder, WideToUtf8(expected));
  ASSERT_GE(folder.size(), 3u);
  EXPECT_EQ(folder.substr(1, 2), ":\\");
  EXPECT_NE(folder.back(), '\\');
  EXPECT_EQ(kPathSeparator, '\\');
}

TEST(PlatformWin, WideStringsRoundTripAndInvalidUtf8GivesNull)
{
  const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5";
  wchar_t* wide = Utf8ToWide(text);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide), std::wstring(L"Caf\u00e9 \u20ac \U0001F3B5"));
  EXPECT_EQ(WideToUtf8(wide), text);
  FreeWideString(wide);
  EXPECT_EQ(Utf8ToWide("bad \xC3"), nullptr);
  // Empty input also yields nullptr, not an empty string.
  EXPECT_EQ(Utf8ToWide(""), nullptr);
  // The test expects freeing a null pointer to be harmless.
  FreeWideString(nullptr);
}

// Preset names go through the system's ANSI code page: the expected bytes are what the system's
// own conversion gives without look-alike substitutes (an omega stays "?", not "O"), and with the Western code page that wine and most Windows systems use
// they are the Windows-1252 bytes the Linux build writes.
TEST(PlatformWin, AnsiNamesFollowTheSystemCodePage)
{
  const std::wstring wide = L"Caf\u00e9 \u00c5 \u20ac \u4e2d \u03a9";
  char expected[64] = {};
  // With an explicit input length the result carries no terminator, so bytes is the exact length
  // compared below.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), static_cast<int>(wide.size()), expected,
                                        sizeof(expected), nullptr, nullptr);
  ASSERT_GT(bytes, 0);
  std::string ansi;
  ASSERT_TRUE(Utf8ToAnsi("Caf\xC3\xA9 \xC3\x85 \xE2\x82\xAC \xE4\xB8\xAD \xCE\xA9", ansi));
  EXPECT_EQ(ansi, std::string(expected, static_cast<size_t>(bytes)));
  // The literal bytes are checked only on that code page; elsewhere the comparison with the
  // system's own conversion above is the whole check.
  if (GetACP() == 1252)
  {
    EXPECT_EQ(ansi, "Caf\xE9 \xC5 \x80 ? ?");
  }

  std::string back;
  ASSERT_TRUE(AnsiToUtf8("Caf\xE9", back));
  if (GetACP() == 1252)
  {
    EXPECT_EQ(back, "Caf\xC3\xA9");
  }
  EXPECT_FALSE(Utf8ToAnsi("bad \xC3", ansi));
  // A failed conversion leaves the output empty even though it held the earlier result.
  EXPECT_TRUE(ansi.empty());
}

TEST(PlatformWin, Utf16ConversionsRejectBrokenText)
{
  std::u16string utf16;
  ASSERT_TRUE(Utf8ToUtf16("\xC3\xA9\xF0\x9F\x8E\xB5", utf16));
  EXPECT_EQ(utf16, u"\u00e9\U0001F3B5");
  std::string utf8;
  ASSERT_TRUE(Utf16ToUtf8(utf16, utf8));
  EXPECT_EQ(utf8, "\xC3\xA9\xF0\x9F\x8E\xB5");
  // A lone high surrogate and a byte of 0xFF are each invalid, so both directions must fail.
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)), utf8));
  EXPECT_FALSE(Utf8ToUtf16("\xFF", utf16));
}

TEST_F(WinFolder, FoldersAreCreatedOneLevelAtATime)
{
  const std::string folder = Utf8(mRoot / u8"Velquin \u00e9");
  EXPECT_FALSE(PathExists(folder));
  EXPECT_TRUE(CreateFolder(folder));
  EXPECT_TRUE(PathExists(folder));
  EXPECT_FALSE(CreateFolder(folder));
  // Only one level is created: a folder whose parent is missing fails.
  EXPECT_FALSE(CreateFolder(Utf8(mRoot / "missing" / "two")));
}

TEST_F(WinFolder, ListingGivesRegularFilesInNameOrder)
{
  // Names differ by more than case: the file system does not tell case apart.
  const std::vector<std::u8string> names = {u8"b.qvs", u8"A.qvs", u8"\u00e9t\u00e9.qvs", u8"_a.qvs", u8"C"};
  for (const auto& name : names)
    std::ofstream(mRoot / name) << "x";
  // A directory with a matching extension must not be listed.
  std::filesystem::create_directory(mRoot / "folder.qvs");

  std::vector<std::string> listed;
  ASSERT_TRUE(ListFiles(Utf8(mRoot), listed));
  // Byte order of the UTF-8 names.
  const std::vector<std::string> expected = {"A.qvs", "C", "_a.qvs", "b.qvs", "\xC3\xA9t\xC3\xA9.qvs"};
  EXPECT_EQ(listed, expected);
  // A folder that does not exist gives false.
  EXPECT_FALSE(ListFiles(Utf8(mRoot / "missing"), listed));
}

TEST_F(WinFolder, FilesOpenAndAreReplacedByUtf8Path)
{
  const std::filesystem::path target = mRoot / u8"\u00e9t\u00e9.qvs";
  const std::string path = Utf8(target);
  // OpenFile gives nullptr for a file that does not exist yet.
  EXPECT_EQ(OpenFile(path, "rb"), nullptr);
  ASSERT_TRUE(ReplaceFileContents(path, "first"));
  EXPECT_EQ(Read(target), "first");
  // Replacing with longer contents checks that the file is rewritten, not patched.
  ASSERT_TRUE(ReplaceFileContents(path, "second, longer"));
  EXPECT_EQ(Read(target), "second, longer");

  FILE* file = OpenFile(path, "rb");
  ASSERT_NE(file, nullptr);
  // One byte more than is read, zeroed, so the buffer stays terminated for the string comparison.
  char buffer[7] = {};
  EXPECT_EQ(std::fread(buffer, 1, 6, file), 6u);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer), "second");

  // Nothing else is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mRoot))
    ++entries;
  // A single entry shows that replacing left no temporary file beside the target.
  EXPECT_EQ(entries, 1);
  // Replacing fails when the parent folder is missing.
  EXPECT_FALSE(ReplaceFileContents(Utf8(mRoot / "missing" / "x.qvs"), "x"));
}

TEST(PlatformWin, TheDspLockIsReentrant)
{
  CriticalSection lock;
  ScopedLock outer(lock);
  // Locking twice on the same thread must not deadlock; reaching SUCCEED is the whole test.
  ScopedLock inner(lock);
  SUCCEED();
}

TEST(PlatformWin, FileAddressesUseSlashesAndKeepTheDrive)
{
  EXPECT_EQ(FileUrl("C:\\users\\a b\\Velquin"), "file:///C:/users/a%20b/Velquin");
  // Each byte of a non-ASCII name is percent-encoded in uppercase hex, # becomes %23, and the
  // drive letter keeps its lower case.
  EXPECT_EQ(FileUrl("d:\\\xC3\xA9t\xC3\xA9\\#1.pdf"), "file:///d:/%C3%A9t%C3%A9/%231.pdf");
}
