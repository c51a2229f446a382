#include "bench/support/ProcessMeasures.h"

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velquin::bench {
namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
int64_t StatusValueBytes(const std::string& key)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0)
      return std::stoll(line.substr(key.size())) * 1024;
  return 0;
}

} // namespace

int64_t ResidentBytes()
{
  return StatusValueBytes("VmRSS:");
}

bool ResetPeakResident()
{
  // "5" resets the high-water mark to the current resident size (Linux 4.0 on).
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

int64_t PeakResidentBytes()
{
  return StatusValueBytes("VmHWM:");
}

double ThreadCpuSeconds()
{
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void UseTemporaryDataHome()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr)
    ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
}

} // namespace velquin::bench
