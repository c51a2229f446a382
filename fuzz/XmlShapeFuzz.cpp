// The measure in front of every XML parse against TinyXML itself: whatever TinyXML builds from a
// text the measure let through must be no deeper and no wider than measured, and exactly as deep
// and wide when TinyXML accepts the text. A text that fooled the measure would otherwise reach
// TinyXML's recursion with its real depth.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tinyxml.h>

#include "presets/xml/BoundedXml.h"
#include "tests/support/XmlTreeShape.h"

using namespace velquin;
using velquin::test::ShapeOfTree;

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const XmlShape measured = MeasureXmlShape(text);
  TiXmlDocument doc;
  const bool parsed = ParseBoundedXml(text, doc);
  if (measured.refused)
  {
    if (parsed || doc.FirstChild())
    {
      std::fprintf(stderr, "a refused text reached TinyXML\n");
      std::abort();
    }
    return 0;
  }
  const XmlShape built = ShapeOfTree(doc);
  const bool under = built.depth > measured.depth || built.attributes > measured.attributes;
  const bool inexact = parsed && (built.depth != measured.depth || built.attributes != measured.attributes);
  if (under || inexact)
  {
    std::fprintf(stderr, "measured depth %d, %d attributes; TinyXML built depth %d, %d attributes (%s)\n",
                 measured.depth, measured.attributes, built.depth, built.attributes, parsed ? "accepted" : "rejected");
    std::abort();
  }
  return 0;
}
