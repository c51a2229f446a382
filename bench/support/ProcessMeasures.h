#pragma once

// What a benchmark reads of its own process: resident memory, its high-water mark and the CPU
// time spent, on each platform through that platform's own calls (ProcessMeasuresLinux.cpp,
// ProcessMeasuresWin.cpp).

#include <cstdint>

namespace velquin::bench {

// Bytes of this process's memory that are resident (the working set on Windows).
int64_t ResidentBytes();

// Starts a new high-water mark of resident memory from what is resident now. False where the
// system keeps only one mark for the process's whole life (Windows): PeakResidentBytes then
// still answers, but as the mark since the start.
bool ResetPeakResident();

// The largest resident memory since the last reset (or since the start).
int64_t PeakResidentBytes();

// CPU time this thread has used, in seconds.
double ThreadCpuSeconds();

// Points the plug-ins' data folder at a fresh folder of this process (Linux), or leaves it in
// the wine prefix of the build tree the program runs from (Windows), so that nothing is written
// into a user's own folder.
void UseTemporaryDataHome();

} // namespace velquin::bench
