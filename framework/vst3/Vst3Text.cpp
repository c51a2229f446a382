#include "framework/vst3/Vst3Text.h"

#include <algorithm>
#include <cstring>

#include "framework/platform/TextEncoding.h"

namespace velquin::vst3 {

void CopyToString128(const std::string& utf8, Steinberg::Vst::String128 out)
{
  constexpr size_t kCapacity = 128;
  std::u16string wide;
  if (!platform::Utf8ToUtf16(utf8, wide))
    wide.clear();
  size_t length = std::min(wide.size(), kCapacity - 1);
  // Never leave half of a surrogate pair at the cut.
  if (length > 0 && length < wide.size() && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF)
    --length;
  for (size_t i = 0; i < length; ++i)
    out[i] = static_cast<Steinberg::Vst::TChar>(wide[i]);
  out[length] = 0;
}

void CopyToCharField(const std::string& text, char* out, int size)
{
  if (size <= 0)
    return;
  const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), length);
  std::memset(out + length, 0, static_cast<size_t>(size) - length);
}

std::string Utf16FieldToUtf8(const Steinberg::Vst::TChar* text, int maxUnits)
{
  if (!text)
    return {};
  std::u16string wide;
  for (int i = 0; i < maxUnits && text[i] != 0; ++i)
    wide.push_back(static_cast<char16_t>(text[i]));
  std::string utf8;
  if (!platform::Utf16ToUtf8(wide, utf8))
    utf8.clear();
  return utf8;
}

std::string NarrowHostName(const Steinberg::Vst::String128 name)
{
  constexpr int kMaxChars = 127;
  std::string narrow;
  for (int i = 0; i < kMaxChars && name[i] != 0; ++i)
    narrow.push_back(static_cast<char>(static_cast<uint16_t>(name[i]) & 0xFF));
  return narrow;
}

} // namespace velquin::vst3
