#pragma once

#include <string>

#include "core/Velquin.h"

namespace velquin::fuzz {

// A temporary folder that stands in for the user's application-data folder for the whole run
// (removed at exit), so that fuzzing never touches a real data folder.
const std::string& FuzzHome();

// One plug-in instance, made inside FuzzHome.
Velquin& FuzzPlug();

// Stops the run when a reader left a parameter outside its range or not a number.
void CheckParamsInRange(const Velquin& plug);

} // namespace velquin::fuzz
