#include "framework/platform/TextEncoding.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace velquin::platform {
namespace {

class Converter
{
public:
  Converter(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
  ~Converter()
  {
    if (valid())
      iconv_close(mHandle);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return mHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; false on any invalid or unconvertible input.
  bool Run(std::string_view in, std::string& out)
  {
    out.clear();
    if (!valid())
      return false;
    iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
    std::string input(in);
    char* inPtr = input.data();
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0)
    {
      char* outPtr = buffer;
      size_t outLeft = sizeof(buffer);
      const size_t result = iconv(mHandle, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, sizeof(buffer) - outLeft);
      if (result == static_cast<size_t>(-1) && errno != E2BIG)
      {
        out.clear();
        return false;
      }
    }
    return true;
  }

private:
  iconv_t mHandle;
};

bool Convert(const char* to, const char* from, std::string_view in, std::string& out)
{
  Converter converter(to, from);
  return converter.Run(in, out);
}

} // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out)
{
  out.clear();
  std::string bytes;
  if (!Convert("UTF-16LE", "UTF-8", utf8, bytes))
    return false;
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return true;
}

bool Utf16ToUtf8(std::u16string_view utf16, std::string& out)
{
  std::string bytes;
  bytes.reserve(utf16.size() * 2);
  for (char16_t unit : utf16)
  {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return Convert("UTF-8", "UTF-16LE", bytes, out);
}

bool Utf8ToAnsi(std::string_view utf8, std::string& out)
{
  out.clear();
  std::string codePoints;
  if (!Convert("UTF-32LE", "UTF-8", utf8, codePoints))
    return false;

  // One character at a time, so that a character the code page lacks becomes '?' instead of
  // failing the whole text.
  Converter toAnsi("WINDOWS-1252", "UTF-32LE");
  std::string converted;
  for (size_t i = 0; i + 4 <= codePoints.size(); i += 4)
  {
    if (toAnsi.Run(std::string_view(codePoints).substr(i, 4), converted) && converted.size() == 1)
      out += converted;
    else
      out += '?';
  }
  return true;
}

bool AnsiToUtf8(std::string_view ansi, std::string& out)
{
  return Convert("UTF-8", "WINDOWS-1252", ansi, out);
}

} // namespace velquin::platform
