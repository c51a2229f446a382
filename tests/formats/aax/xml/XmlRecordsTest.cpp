/*
 * Tests ParseXmlRecords, which builds a tree of XmlRecord nodes hung from an XmlRecordDocument:
 * element records, text records, and other records for comments and attributes. It also tests the
 * lookup and memory helpers that go with it. An element links its attributes through
 * firstAttribute and next, and its children through firstChild and next; GetFirstChild on the
 * document gives the root element. Results are held in unique_ptrs whose deleters call
 * FreeXmlRecordDocument and FreeText, so each test releases what the helpers allocate. The
 * parser's name argument shows up as the Value() of the document member.
 */
#include "formats/aax/xml/XmlRecords.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velquin::aax {
namespace {

struct DocumentFree
{
  // Lets a unique_ptr release a parsed document through the library's own free function.
  void operator()(XmlRecordDocument* document) const { FreeXmlRecordDocument(document); }
};
using Document = std::unique_ptr<XmlRecordDocument, DocumentFree>;

struct TextFree
{
  void operator()(char* text) const { FreeText(text); }
};
using Text = std::unique_ptr<char, TextFree>;

// The text sits in a heap block of exactly its length plus terminator, so the sanitizer
// catches any read past the terminator.
Document Parse(const std::string& xml, std::size_t length, const char* name = nullptr)
{
  // The heap copy has exactly the text's size plus one, so any read past the terminator leaves the
  // block.
  auto buffer = std::make_unique<char[]>(xml.size() + 1);
  std::memcpy(buffer.get(), xml.c_str(), xml.size() + 1);
  // The length is passed apart from the text so tests can give one that disagrees; the buffer is
  // freed on return, so the document must not point into it.
  return Document(ParseXmlRecords(buffer.get(), length, name));
}

Document Parse(const std::string& xml)
{
  return Parse(xml, xml.size());
}

TEST(ParseXmlRecords, AcceptsOnlyTheExactLengthOfTheText)
{
  const std::string xml = "<Preset name=\"Loud\"/>";
  EXPECT_NE(Parse(xml, xml.size()), nullptr);
  // A length one short, one long, or zero gives null, so only the text's exact length is accepted.
  EXPECT_EQ(Parse(xml, xml.size() - 1), nullptr);
  EXPECT_EQ(Parse(xml, xml.size() + 1), nullptr);
  EXPECT_EQ(Parse(xml, 0), nullptr);
  EXPECT_EQ(ParseXmlRecords(nullptr, 0, nullptr), nullptr);
}

TEST(ParseXmlRecords, RejectsATextWithAnEmbeddedTerminator)
{
  const char text[] = "<a/>\0<b/>";
  // sizeof text - 1 is 9, counting past the embedded terminator, while the string's own length is
  // 4, so the two disagree.
  EXPECT_EQ(ParseXmlRecords(text, sizeof text - 1, nullptr), nullptr);
}

TEST(ParseXmlRecords, GivesNullForMalformedXml)
{
  // The empty string fails both as XML and as a zero length.
  for (const char* xml : {"<a>", "<a></b>", "<a x=\"1></a>", "", "not xml at all <"})
    EXPECT_EQ(Parse(xml), nullptr) << xml;
}

TEST(ParseXmlRecords, NamesTheDocumentByTheGivenNameOrEmpty)
{
  const std::string xml = "<a/>";
  const Document named = Parse(xml, xml.size(), "preset.xml");
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->document->Value(), "preset.xml");
  const Document unnamed = Parse(xml);
  ASSERT_NE(unnamed, nullptr);
  // With no name given, the document's value is the empty string, not null.
  EXPECT_STREQ(unnamed->document->Value(), "");
}

TEST(ParseXmlRecords, BuildsElementRecordsWithTheirAttributesInOrder)
{
  const Document document = Parse("<Preset name=\"Loud\" Gain=\"3.5\" mode=\"\"><Param/></Preset>");
  ASSERT_NE(document, nullptr);
  const XmlRecord* root = GetFirstChild(document.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, kXmlRecordElement);
  EXPECT_STREQ(root->name, "Preset");
  // Element records carry a name and a null value.
  EXPECT_EQ(root->value, nullptr);
  EXPECT_EQ(root->next, nullptr);

  struct Expected
  {
    const char* name;
    const char* value;
  };
  // Attributes keep their source order, and an empty value is returned as an empty string rather
  // than null.
  const Expected attributes[] = {{"name", "Loud"}, {"Gain", "3.5"}, {"mode", ""}};
  const XmlRecord* attribute = root->firstAttribute;
  for (const Expected& expected : attributes)
  {
    ASSERT_NE(attribute, nullptr) << expected.name;
    // Attribute records are of the other kind and have no children or attributes of their own.
    EXPECT_EQ(attribute->kind, kXmlRecordOther);
    EXPECT_STREQ(attribute->name, expected.name);
    EXPECT_STREQ(attribute->value, expected.value);
    EXPECT_EQ(attribute->firstChild, nullptr);
    EXPECT_EQ(attribute->firstAttribute, nullptr);
    attribute = attribute->next;
  }
  EXPECT_EQ(attribute, nullptr);

  const XmlRecord* child = GetFirstChild(root);
  ASSERT_NE(child, nullptr);
  EXPECT_STREQ(child->name, "Param");
  EXPECT_EQ(child->firstAttribute, nullptr);
  EXPECT_EQ(child->firstChild, nullptr);
}

TEST(ParseXmlRecords, KeepsTextAndCommentRecordsInTheSiblingChain)
{
  const Document document = Parse("<root>hello<!-- note --><child/>tail</root>");
  ASSERT_NE(document, nullptr);
  const XmlRecord* node = GetFirstChild(GetFirstChild(document.get()));

  struct Expected
  {
    XmlRecordKind kind;
    const char* name;
    const char* value;
  };
  const Expected chain[] = {
    {kXmlRecordText, nullptr, "hello"},
    {kXmlRecordOther, nullptr, nullptr}, // the comment
    {kXmlRecordElement, "child", nullptr},
    {kXmlRecordText, nullptr, "tail"},
  };
  for (const Expected& expected : chain)
  {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, expected.kind);
    if (expected.name == nullptr)
      EXPECT_EQ(node->name, nullptr);
    else
      EXPECT_STREQ(node->name, expected.name);
    if (expected.value == nullptr)
      EXPECT_EQ(node->value, nullptr);
    else
      EXPECT_STREQ(node->value, expected.value);
    node = node->next;
  }
  EXPECT_EQ(node, nullptr);
}

TEST(ParseXmlRecords, SkipsTheDeclarationAndReachesLaterNodesThroughNext)
{
  const Document document =
    Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before --><root a=\"1\"/><!-- after -->");
  ASSERT_NE(document, nullptr);
  // The first child of the document is the root element, not the declaration or the comment before
  // it; the comment after the root follows through next.
  const XmlRecord* root = GetFirstChild(document.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->kind, kXmlRecordElement);
  EXPECT_STREQ(root->name, "root");
  ASSERT_NE(root->next, nullptr);
  EXPECT_EQ(root->next->kind, kXmlRecordOther);
  EXPECT_EQ(root->next->next, nullptr);
}

TEST(ParseXmlRecords, AcceptsADocumentWithoutAnyElement)
{
  // A document holding only a comment still parses, but it has no first child.
  const Document document = Parse("<!-- only a comment -->");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(GetFirstChild(document.get()), nullptr);
}

TEST(ParseXmlRecords, HandlesAVeryLongFlatListOfSiblings)
{
  std::string xml = "<list>";
  // All 200000 siblings must end up linked in a single next chain under the list element.
  for (int i = 0; i < 200000; ++i)
    xml += "<i/>";
  xml += "</list>";
  const Document document = Parse(xml);
  ASSERT_NE(document, nullptr);
  int count = 0;
  for (const XmlRecord* item = GetFirstChild(GetFirstChild(document.get())); item != nullptr;
       item = item->next)
    ++count;
  EXPECT_EQ(count, 200000);
}

class AttributeLookup : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Name and NAME differ only in case, so a case-blind lookup must return the first one, "Loud".
    document = Parse("<Preset Name=\"Loud\" gain=\"3.5\" NAME=\"second\"><Empty/></Preset>");
    ASSERT_NE(document, nullptr);
    preset = GetFirstChild(document.get());
    empty = GetFirstChild(preset);
  }

  Document document;
  const XmlRecord* preset = nullptr;
  const XmlRecord* empty = nullptr;
};

TEST_F(AttributeLookup, MatchesNamesIgnoringAsciiCaseAndTakesTheFirstMatch)
{
  struct Case
  {
    const char* key;
    const char* expectedValue; // null: not found
  };
  // Prefixes, longer names and a trailing space do not match, so whole names are compared.
  const Case cases[] = {
    {"Name", "Loud"}, {"name", "Loud"}, {"NAME", "Loud"}, {"nAmE", "Loud"},
    {"GAIN", "3.5"},  {"gain", "3.5"},  {"Names", nullptr}, {"Nam", nullptr},
    {"gain ", nullptr}, {"ceiling", nullptr},
  };
  for (const Case& c : cases)
  {
    const XmlRecord* attribute = FindAttribute(preset, c.key);
    // FindAttributeValue returns a new copy, which Text releases through FreeText.
    const Text value(FindAttributeValue(preset, c.key));
    if (c.expectedValue == nullptr)
    {
      EXPECT_EQ(attribute, nullptr) << c.key;
      EXPECT_EQ(value, nullptr) << c.key;
      continue;
    }
    ASSERT_NE(attribute, nullptr) << c.key;
    EXPECT_STREQ(attribute->value, c.expectedValue) << c.key;
    ASSERT_NE(value, nullptr) << c.key;
    EXPECT_STREQ(value.get(), c.expectedValue) << c.key;
  }
}

TEST_F(AttributeLookup, GivesNullForNullOrEmptyKeysAndNullElements)
{
  // Both a null key and an empty key find nothing, and so does a null element.
  for (const char* key : {static_cast<const char*>(nullptr), ""})
  {
    EXPECT_EQ(FindAttribute(preset, key), nullptr);
    EXPECT_EQ(FindAttributeValue(preset, key), nullptr);
  }
  EXPECT_EQ(FindAttribute(nullptr, "Name"), nullptr);
  EXPECT_EQ(FindAttributeValue(nullptr, "Name"), nullptr);
}

TEST_F(AttributeLookup, FindsNothingOnAnElementWithoutAttributes)
{
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->firstAttribute, nullptr);
  EXPECT_EQ(FindAttribute(empty, "Name"), nullptr);
  EXPECT_EQ(FindAttributeValue(empty, "Name"), nullptr);
}

TEST_F(AttributeLookup, ValueIsAnOwnedCopyThatOutlivesTheDocument)
{
  Text value(FindAttributeValue(preset, "gain"));
  ASSERT_NE(value, nullptr);
  // The copy's address differs from the record's value pointer, and it stays readable after reset
  // frees the document.
  EXPECT_NE(value.get(), FindAttribute(preset, "gain")->value);
  document.reset();
  EXPECT_STREQ(value.get(), "3.5");
}

TEST(DuplicateText, CopiesTheWholeTextWithATerminatorWhateverTheLength)
{
  const char* text = "limiter";
  const std::size_t textLength = std::strlen(text);
  // Lengths below, at and above the text's length all copy the whole text.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, textLength - 1, textLength, textLength + 1,
                        std::size_t{40}})
  {
    const Text copy(DuplicateText(text, n));
    ASSERT_NE(copy, nullptr) << n;
    EXPECT_NE(copy.get(), text);
    EXPECT_STREQ(copy.get(), text) << n;
    // The block holds at least n + 1 characters, all zero after the text.
    for (std::size_t i = textLength; i <= n; ++i)
      EXPECT_EQ(copy.get()[i], '\0') << "n " << n << ", position " << i;
  }
}

TEST(DuplicateText, GivesNullForNullAndCopiesTheEmptyText)
{
  EXPECT_EQ(DuplicateText(nullptr, 5), nullptr);
  // The empty text still gives a non-null copy.
  const Text empty(DuplicateText("", 0));
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty.get(), "");
}

TEST(GetFirstChild, ServesRecordsAndDocumentsAndNull)
{
  const Document document = Parse("<a><b/></a>");
  ASSERT_NE(document, nullptr);
  // GetFirstChild has record and document forms, and both give null for null.
  EXPECT_EQ(GetFirstChild(document.get()), document->root);
  EXPECT_EQ(GetFirstChild(document->root), document->root->firstChild);
  EXPECT_EQ(GetFirstChild(static_cast<const XmlRecord*>(nullptr)), nullptr);
  EXPECT_EQ(GetFirstChild(static_cast<const XmlRecordDocument*>(nullptr)), nullptr);
}

TEST(ReleaseXmlDocument, DropsTheDocumentAndRootButLeavesTheRecords)
{
  // 11 is the length of "<a><b/></a>"; the literal is passed without a heap copy.
  XmlRecordDocument* document = ParseXmlRecords("<a><b/></a>", 11, nullptr);
  ASSERT_NE(document, nullptr);
  XmlRecord* root = GetFirstChild(document);
  ASSERT_NE(root, nullptr);

  // Release is expected to null out the document and root pointers while the record nodes stay in
  // memory.
  ReleaseXmlDocument(document);

  EXPECT_EQ(document->document, nullptr);
  EXPECT_EQ(document->root, nullptr);
  // The records are still there (their texts went with the document).
  EXPECT_EQ(root->kind, kXmlRecordElement);
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_EQ(root->firstChild->kind, kXmlRecordElement);

  ReleaseXmlDocument(document); // a second release is harmless
  ReleaseXmlDocument(nullptr);
  // With root detached, the record tree is freed on its own, and the emptied document struct is
  // freed after it.
  FreeXmlRecordTree(root);
  FreeXmlRecordDocument(document);
}

} // namespace
} // namespace velquin::aax
