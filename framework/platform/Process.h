#pragma once

// Starting other programs: always directly with an argument list, never through a shell, so
// that no text we pass (a folder, an address) can change what runs.

#include <cstddef>
#include <string>
#include <vector>

namespace velquin::platform {

// Full path of an executable of that name in one of the PATH folders, or empty.
std::string FindProgram(const std::string& name);

struct ProgramResult
{
  bool started = false;
  int exitCode = -1; // -1 when the program did not exit normally
  std::string output; // what it wrote to its standard output, up to the limit
};

// Runs argv[0] (a path) with the arguments, waits for it and collects its standard output.
// Standard input is empty and standard error is discarded.
ProgramResult RunProgram(const std::vector<std::string>& argv, std::size_t maxOutputBytes = 64 * 1024);

// Starts argv[0] (a path) with the arguments and returns without waiting; true when it started.
// Finished programs are collected at later calls.
bool StartProgram(const std::vector<std::string>& argv);

} // namespace velquin::platform
