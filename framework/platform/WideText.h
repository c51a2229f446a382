#pragma once

// UTF-8 and the system's wide (UTF-16) strings, for calling the Windows API.

#include <string>

namespace velquin::platform {

// A new NUL-terminated wide copy of a UTF-8 text, to be released with FreeWideString; null for
// an empty or invalid text.
wchar_t* Utf8ToWide(const std::string& utf8);
void FreeWideString(wchar_t* wide);

// UTF-8 of a NUL-terminated wide text; empty when it is not valid UTF-16.
std::string WideToUtf8(const wchar_t* wide);

} // namespace velquin::platform
