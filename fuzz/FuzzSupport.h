#pragma once

#include <string>
#include <vector>

#include "core/Velquin.h"

namespace velquin::fuzz {

// A temporary folder that stands in for the user's application-data folder for the whole run
// (removed at exit), so that fuzzing never touches a real data folder.
const std::string& FuzzHome();

// One plug-in instance, made inside FuzzHome.
Velquin& FuzzPlug();

// Stops the run when a reader left a parameter outside its range or not a number.
void CheckParamsInRange(const Velquin& plug);

// Every parameter value and the first slot's name, to compare before and after a reader that
// refused its input and so must have changed nothing.
struct Settings
{
  std::vector<double> values;
  std::string presetName;
  bool operator==(const Settings&) const = default;
};
Settings SettingsOf(const Velquin& plug);
// Stops the run when `plug` no longer has `before`, naming the reader.
void CheckUnchanged(const Velquin& plug, const Settings& before, const char* reader);

} // namespace velquin::fuzz
