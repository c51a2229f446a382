#include <gtest/gtest.h>

#include <string>
#include <tinyxml.h>

#include "presets/xml/BoundedXml.h"
#include "tests/support/XmlTreeShape.h"

using namespace velquin;
using velquin::test::ShapeOfTree;

namespace {

std::string Repeat(const std::string& piece, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// Elements nested `depth` deep, each with `attributes` attributes.
std::string Nested(int depth, int attributes = 0)
{
  std::string tag = "<e";
  for (int i = 0; i < attributes; ++i)
    tag += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return Repeat(tag + ">", depth) + Repeat("</e>", depth);
}


struct ShapeCase
{
  const char* what;
  std::string text;
  int depth; // as TinyXML builds the tree
  int attributes;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

class XmlShapeMeasure : public ::testing::TestWithParam<ShapeCase>
{};

// The measure reads the text as TinyXML does, so it finds the depth of the tree TinyXML builds:
// never less (a document could hide its depth), and for a text TinyXML accepts, exactly that.
TEST_P(XmlShapeMeasure, FindsTheDepthAndWidthOfTheTreeTinyXmlBuilds)
{
  const ShapeCase& c = GetParam();
  const XmlShape measured = MeasureXmlShape(c.text);
  ASSERT_FALSE(measured.refused);
  EXPECT_EQ(measured.depth, c.depth);
  EXPECT_EQ(measured.attributes, c.attributes);

  TiXmlDocument doc;
  const bool parsed = ParseBoundedXml(c.text, doc);
  const XmlShape built = ShapeOfTree(doc);
  if (parsed)
  {
    EXPECT_EQ(built.depth, measured.depth);
    EXPECT_EQ(built.attributes, measured.attributes);
  }
  else
  {
    EXPECT_LE(built.depth, measured.depth);
    EXPECT_LE(built.attributes, measured.attributes);
  }
}

const std::string kUtf8Declaration = "<?xml version=\"1.0\" ?>";
const std::string kBom = "\xEF\xBB\xBF";
// In UTF-8, TinyXML takes a lead byte and the two bytes after it as one character, an end tag's
// "</" included: each repetition then opens one more element than it closes.
const std::string kLeadByteEatsEndTag = "<e>\xE0</e>";
// A character reference runs to the next ';', whatever lies between "&#x" and the last "x".
const std::string kReferenceEatsEndTag = "<e>&#x</e>x41;";

INSTANTIATE_TEST_SUITE_P(
  Documents, XmlShapeMeasure,
  ::testing::Values(
    ShapeCase{"our own tree",
              "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n    <PluginVendor>V</PluginVendor>\n"
              "    <PluginName>N</PluginName>\n    <PluginVersion>v2.1.15</PluginVersion>\n"
              "    <Preset name=\"Init\">\n        <Parameter>\n"
              "            <Param name=\"Gain\" val=\"0.000000\" />\n        </Parameter>\n    </Preset>\n"
              "</PresetXMLTree>\n",
              4, 2},
    ShapeCase{"nested to the limit", Nested(kMaxXmlDepth, kMaxXmlAttributes), kMaxXmlDepth, kMaxXmlAttributes},
    ShapeCase{"siblings do not add up", Repeat("<e a=\"1\"/>", 1000), 1, 1},
    ShapeCase{"tags inside a comment", "<e><!--" + Repeat("<e>", 40) + "--></e>", 1, 0},
    ShapeCase{"tags inside CDATA", "<e><![CDATA[" + Repeat("<e>", 40) + "]]></e>", 1, 0},
    ShapeCase{"tags inside attribute values", "<e a='" + Repeat("<e>", 40) + "' b=\"/>\"><f/></e>", 2, 2},
    ShapeCase{"an unknown node ends at its first '>'", "<!DOCTYPE e [<!ELEMENT e ANY>]><e/>", 0, 0},
    ShapeCase{"an unquoted attribute value", "<e a=1 b=two><f c=3/></e>", 2, 2},
    ShapeCase{"end tags eaten by UTF-8 lead bytes", kUtf8Declaration + Repeat(kLeadByteEatsEndTag, 10), 10, 0},
    ShapeCase{"the same after a byte-order mark", kBom + Repeat(kLeadByteEatsEndTag, 10), 10, 0},
    ShapeCase{"the same bytes in a legacy encoding",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><r>" + Repeat(kLeadByteEatsEndTag, 10) + "</r>", 2, 0},
    ShapeCase{"the same bytes before any declaration", "<r>" + Repeat(kLeadByteEatsEndTag, 10) + "</r>", 2, 0},
    ShapeCase{"an encoding named by a character reference",
              "<?xml version=\"1.0\" encoding=\"UTF&#x2D;8\" ?>" + Repeat(kLeadByteEatsEndTag, 10), 10, 0},
    ShapeCase{"a declaration in capitals", "<?XML VERSION=\"1.0\" ?>" + Repeat(kLeadByteEatsEndTag, 10), 10, 0},
    ShapeCase{"end tags eaten by character references", Repeat(kReferenceEatsEndTag, 10), 10, 0},
    ShapeCase{"end tags eaten by decimal references", Repeat("<e>&#</e>#65;", 10), 10, 0},
    ShapeCase{"a closing quote eaten by a UTF-8 lead byte",
              kUtf8Declaration + "<e a=\"\xE0\"><f/>\"/>", 1, 1}));

TEST(XmlShapeMeasure, RefusesOneLevelOrOneAttributeBeyondTheLimitsWhateverHidesThem)
{
  const std::string tooDeep[] = {
    Nested(kMaxXmlDepth + 1),
    Nested(50000),
    kUtf8Declaration + Repeat(kLeadByteEatsEndTag, kMaxXmlDepth + 1),
    Repeat(kReferenceEatsEndTag, kMaxXmlDepth + 1),
  };
  for (const std::string& text : tooDeep)
  {
    const XmlShape shape = MeasureXmlShape(text);
    EXPECT_TRUE(shape.refused) << text.substr(0, 80);
    EXPECT_EQ(shape.depth, kMaxXmlDepth + 1);
    TiXmlDocument doc;
    EXPECT_FALSE(ParseBoundedXml(text, doc));
    EXPECT_EQ(doc.FirstChild(), nullptr) << "TinyXML never saw it";
  }

  const XmlShape wide = MeasureXmlShape(Nested(1, kMaxXmlAttributes + 1));
  EXPECT_TRUE(wide.refused);
  EXPECT_EQ(wide.attributes, kMaxXmlAttributes + 1);
  TiXmlDocument doc;
  EXPECT_FALSE(ParseBoundedXml(Nested(1, 100000), doc));
}

TEST(XmlShapeMeasure, ReadsNoFurtherThanTinyXmlWhenTheTextEndsInsideACharacter)
{
  // A lead byte as the last byte: the end guard stops both the measure and the parse.
  for (const char* last : {"\xE0", "\xF0", "\xC3"})
  {
    const std::string text = kUtf8Declaration + "<e>" + last;
    EXPECT_FALSE(MeasureXmlShape(text).refused);
    TiXmlDocument doc;
    EXPECT_FALSE(ParseBoundedXml(text, doc));
  }
}

} // namespace
