/*
 * Checks the platform layer's text conversions, the data folder taken from XDG_DATA_HOME,
 * single-level folder creation and the lengths of the build date and time texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "framework/platform/BuildInfo.h"
#include "framework/platform/Platform.h"
#include "framework/platform/TextEncoding.h"

using namespace velquin::platform;

TEST(TextEncoding, Windows1252RoundTripsItsOwnCharacters)
{
  const std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC \xC3\x84"; // "Café € Ä"
  std::string ansi, back;
  ASSERT_TRUE(Utf8ToAnsi(utf8, ansi));
  EXPECT_EQ(ansi, "Caf\xE9 \x80 \xC4");
  ASSERT_TRUE(AnsiToUtf8(ansi, back));
  EXPECT_EQ(back, utf8);
}

TEST(TextEncoding, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
  std::string ansi;
  // The literal is split because a hex escape consumes every following hex digit, and B is one.
  ASSERT_TRUE(Utf8ToAnsi("A\xE2\x86\x92" "B", ansi)); // an arrow
  EXPECT_EQ(ansi, "A?B");
  EXPECT_FALSE(Utf8ToAnsi("\xC3", ansi)); // truncated sequence
}

TEST(TextEncoding, Utf16RoundTrip)
{
  std::u16string wide;
  // Split for the same reason: e is a hex digit and would otherwise join the escape.
  ASSERT_TRUE(Utf8ToUtf16("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5", wide));
  EXPECT_EQ(wide.size(), 8u); // the note is a surrogate pair
  std::string back;
  ASSERT_TRUE(Utf16ToUtf8(wide, back));
  EXPECT_EQ(back, "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xB5");
}

TEST(Platform, AppDataFolderFollowsXdgDataHome)
{
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; the variable is restored so
  // later tests see it as before.
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/velquin-xdg/", 1);
  // The trailing slash of the variable is expected to be dropped.
  EXPECT_EQ(LocalAppDataFolder(), "/tmp/velquin-xdg");
  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(Platform, FoldersAreCreatedOneLevelAtATime)
{
  // The process id keeps the folder apart from other test runs.
  const auto base = std::filesystem::temp_directory_path() / ("velquin-folder-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  EXPECT_FALSE(PathExists(base.string()));
  EXPECT_TRUE(CreateFolder(base.string()));
  EXPECT_TRUE(PathExists(base.string()));
  // Creating an existing folder fails, as does creating one whose parent is missing.
  EXPECT_FALSE(CreateFolder(base.string()));
  EXPECT_FALSE(CreateFolder((base / "a" / "b").string()));
  std::filesystem::remove_all(base);
}

TEST(BuildInfo, DateAndTimeTextsHaveTheirFixedShapes)
{
  // Only the lengths, 11 and 8 characters, are checked, not the contents.
  EXPECT_EQ(std::string(BuildDateText()).size(), 11u);
  EXPECT_EQ(std::string(BuildTimeText()).size(), 8u);
}
