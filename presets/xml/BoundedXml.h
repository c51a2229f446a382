#pragma once

#include <string>
#include <string_view>

class TiXmlDocument;

namespace velquin {

// Every XML document we read (host state, preset files, the default preset, the AAX record
// wrapper) goes through ParseBoundedXml. TinyXML recurses once per level of nesting and looks up
// every attribute among those already read on its element, so a document nested thousands of
// levels deep overflows the stack, and one with thousands of attributes on one element takes
// seconds, long before it reaches any size limit.
//
// Our own documents nest four elements deep (PresetXMLTree, Preset, Parameter, Param) and give
// an element at most two attributes; the limits leave room for what hand editing may add.
inline constexpr int kMaxXmlDepth = 16;
inline constexpr int kMaxXmlAttributes = 32;

// What TinyXML's parse of a text builds, as far as the parse gets.
struct XmlShape
{
  int depth = 0;      // elements nested in each other, a root element alone being 1
  int attributes = 0; // the most attributes on one element
  bool refused = false; // one of the two passed its limit; the measure stopped there
};

// Measures the text as TinyXML would read it (up to its first terminating zero, with its own
// rules for entities, quotes, comments and the text encoding), in one pass without recursion that
// stops as soon as a limit is passed: time linear in the text's length, a small stack.
XmlShape MeasureXmlShape(std::string_view text);

// TinyXML's parse of `text` into `doc`, refused before TinyXML starts when the text nests deeper
// than kMaxXmlDepth or gives an element more than kMaxXmlAttributes attributes. TinyXML takes a
// UTF-8 lead byte together with the bytes after it without looking for the end of the text, so it
// parses a copy followed by enough zero bytes to stop it. False for a refused or malformed text.
bool ParseBoundedXml(std::string text, TiXmlDocument& doc);

} // namespace velquin
