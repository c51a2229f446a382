#pragma once

#include <string>

#include "pluginterfaces/vst/vsttypes.h"

namespace velquin::vst3 {

// Copies UTF-8 text into one of the SDK's fixed 128-unit UTF-16 fields, cut to fit and always
// terminated. Text that is not valid UTF-8 gives an empty field.
void CopyToString128(const std::string& utf8, Steinberg::Vst::String128 out);

// Copies plain 8-bit text into a fixed char field of `size` bytes, cut to fit, terminated.
void CopyToCharField(const std::string& text, char* out, int size);

// UTF-16 text from a host, up to its terminator or `maxUnits` units, as UTF-8. Invalid UTF-16
// gives an empty string.
std::string Utf16FieldToUtf8(const Steinberg::Vst::TChar* text, int maxUnits);

// The host's application name narrowed to 8-bit text the way host identification expects it:
// the low byte of each code unit, up to the first zero unit and at most 127 characters.
std::string NarrowHostName(const Steinberg::Vst::String128 name);

} // namespace velquin::vst3
