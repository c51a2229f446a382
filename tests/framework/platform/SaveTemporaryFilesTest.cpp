// Temporary files of saves, on every system: what a save killed half-way leaves behind is removed
// once nobody can still be writing it, and nothing else ever is.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "framework/platform/Files.h"
#include "framework/platform/SaveTemporaryFiles.h"

using namespace velquin::platform;
namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& p)
{
  const std::u8string text = p.u8string();
  return std::string(text.begin(), text.end());
}

} // namespace

TEST(SaveTemporaryFiles, StaleOnesAreRemovedAtTheNextSaveOrSweepAndNothingElse)
{
  const fs::path folder = fs::path(VELQUIN_TEST_TMP) / "stale-saves" / u8"Dossier \u00e9t\u00e9";
  fs::remove_all(folder.parent_path());
  fs::create_directories(folder);
  const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(kStaleSaveTemporaryFileSeconds + 60);
  auto make = [&](const std::string& name, bool stale) {
    std::ofstream(folder / name) << "x";
    if (stale)
      fs::last_write_time(folder / name, old);
  };
  make(".velquin-save-4242-7.tmp", true);
  make(".velquin-save-1-0.tmp", true);
  make(".velquin-save-4242-8.tmp", false); // a save that may still be writing
  const char* others[] = {".velquin-save-4242-7.tmp.qvs", ".velquin-save-x-1.tmp", ".velquin-save-1-.tmp",
                          "velquin-save-1-1.tmp",         ".velquin-save-1-1.tmpx", "Mine.qvs"};
  for (const char* name : others)
    make(name, true);
  fs::create_directory(folder / ".velquin-save-5-5.tmp");
  std::error_code noFolderTimes; // where the system lets us age a folder
  fs::last_write_time(folder / ".velquin-save-5-5.tmp", old, noFolderTimes);
  std::error_code noLinks; // where the system lets us make one
  fs::create_symlink(folder / "Mine.qvs", folder / ".velquin-save-6-6.tmp", noLinks);

  ASSERT_TRUE(ReplaceFileContents(Utf8(folder / "Saved.qvs"), "saved"));
  EXPECT_FALSE(fs::exists(folder / ".velquin-save-4242-7.tmp"));
  EXPECT_FALSE(fs::exists(folder / ".velquin-save-1-0.tmp"));
  EXPECT_TRUE(fs::exists(folder / ".velquin-save-4242-8.tmp"));
  for (const char* name : others)
    EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder / ".velquin-save-5-5.tmp"));
  if (!noLinks)
  {
    EXPECT_TRUE(fs::is_symlink(folder / ".velquin-save-6-6.tmp"));
  }
  EXPECT_TRUE(fs::exists(folder / "Saved.qvs"));

  make(".velquin-save-9-9.tmp", true);
  RemoveStaleSaveTemporaryFiles(Utf8(folder));
  EXPECT_FALSE(fs::exists(folder / ".velquin-save-9-9.tmp"));
  EXPECT_TRUE(fs::exists(folder / "Mine.qvs"));
  RemoveStaleSaveTemporaryFiles(Utf8(folder / "missing"));
  fs::remove_all(folder.parent_path());
}

TEST(SaveTemporaryFiles, NamesHaveOneExactShape)
{
  EXPECT_EQ(SaveTemporaryFileName(4242, 7), ".velquin-save-4242-7.tmp");
  EXPECT_TRUE(IsSaveTemporaryFileName(SaveTemporaryFileName(0, 0)));
  EXPECT_TRUE(IsSaveTemporaryFileName(SaveTemporaryFileName(4294967295ul, 4294967295u)));
  for (const char* name : {"", ".velquin-save-", ".velquin-save--1.tmp", ".velquin-save-1-1", ".velquin-save-1-1.tmp/",
                           ".velquin-save-+1-1.tmp", " .velquin-save-1-1.tmp", ".velquin-save-1-1-1.tmp"})
    EXPECT_FALSE(IsSaveTemporaryFileName(name)) << '"' << name << '"';
}
