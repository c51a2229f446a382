#pragma once

// Text conversions between the framework's UTF-8 strings, UTF-16 and the "ANSI" code page in
// which preset files store preset names. Windows-1252 stands for that code page everywhere, so
// preset files stay interchangeable with the Windows build.

#include <string>
#include <string_view>

namespace velquin::platform {

// Invalid input gives false and an empty result.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);

// UTF-8 to Windows-1252: characters the code page lacks become '?', as the system conversion
// does on Windows. False (and an empty result) only for invalid UTF-8.
bool Utf8ToAnsi(std::string_view utf8, std::string& out);

// Windows-1252 to UTF-8. The five undefined bytes of the code page make the conversion fail.
bool AnsiToUtf8(std::string_view ansi, std::string& out);

} // namespace velquin::platform
