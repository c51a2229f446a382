#include "bench/support/ProcessMeasures.h"

#include <windows.h>
#include <psapi.h>

namespace velquin::bench {
namespace {

PROCESS_MEMORY_COUNTERS Counters()
{
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
  return counters;
}

} // namespace

int64_t ResidentBytes()
{
  return static_cast<int64_t>(Counters().WorkingSetSize);
}

bool ResetPeakResident()
{
  return false; // the peak working set is kept for the process's whole life
}

int64_t PeakResidentBytes()
{
  return static_cast<int64_t>(Counters().PeakWorkingSetSize);
}

double ThreadCpuSeconds()
{
  FILETIME created{}, exited{}, kernel{}, user{};
  ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& time) {
    ULARGE_INTEGER value{};
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) * 1e-7; // 100 ns units
  };
  return seconds(kernel) + seconds(user);
}

void UseTemporaryDataHome()
{
  // Windows has no variable that moves the local application-data folder: the program runs in
  // the build tree's own wine prefix (scripts/wine-run.sh).
}

} // namespace velquin::bench
