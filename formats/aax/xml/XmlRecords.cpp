#include "formats/aax/xml/XmlRecords.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "presets/xml/BoundedXml.h"

namespace velquin::aax {
namespace {

// The converters write each new record into *link before filling it in, so that after a
// failed allocation everything made so far hangs in the tree and can be freed whole.

void ConvertAttributes(const TiXmlAttribute* attribute, XmlRecord** link)
{
  for (; attribute != nullptr; attribute = attribute->Next())
  {
    auto* record = new XmlRecord;
    *link = record;
    link = &record->next;
    record->name = attribute->Name();
    record->value = attribute->Value();
  }
}

// Converts `node` and every sibling after it. Siblings are walked in a loop and only
// children recurse, so a long flat list cannot exhaust the stack; the depth is bounded by
// what the parse accepted (kMaxXmlDepth).
void ConvertNodes(const TiXmlNode* node, XmlRecord** link)
{
  for (; node != nullptr; node = node->NextSibling())
  {
    auto* record = new XmlRecord;
    *link = record;
    link = &record->next;
    if (const TiXmlElement* element = node->ToElement())
    {
      record->kind = kXmlRecordElement;
      record->name = element->Value();
      ConvertAttributes(element->FirstAttribute(), &record->firstAttribute);
    }
    else if (const TiXmlText* text = node->ToText())
    {
      record->kind = kXmlRecordText;
      record->value = text->Value();
    }
    ConvertNodes(node->FirstChild(), &record->firstChild);
  }
}

char FoldAsciiCase(char c) noexcept
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) noexcept
{
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
  {
    if (FoldAsciiCase(*a) != FoldAsciiCase(*b))
      return false;
  }
  return *a == *b;
}

} // namespace

XmlRecordDocument* ParseXmlRecords(const char* text, std::size_t length,
                                   const char* documentName)
{
  // strnlen reads no further than the claimed length, so a length past the real end of the
  // text is caught without reading past its terminator.
  if (text == nullptr || strnlen(text, length) != length || text[length] != '\0')
    return nullptr;

  auto document = std::make_unique<TiXmlDocument>(documentName != nullptr ? documentName : "");
  if (!ParseBoundedXml(std::string(text, length), *document))
    return nullptr;

  auto records = std::make_unique<XmlRecordDocument>();
  try
  {
    ConvertNodes(document->FirstChildElement(), &records->root);
  }
  catch (...)
  {
    FreeXmlRecordTree(records->root);
    throw;
  }
  records->document = document.release();
  return records.release();
}

XmlRecord* FindAttribute(const XmlRecord* element, const char* key) noexcept
{
  if (element == nullptr || key == nullptr || key[0] == '\0')
    return nullptr;
  for (XmlRecord* attribute = element->firstAttribute; attribute != nullptr;
       attribute = attribute->next)
  {
    if (attribute->name != nullptr && EqualIgnoringAsciiCase(attribute->name, key))
      return attribute;
  }
  return nullptr;
}

char* FindAttributeValue(const XmlRecord* element, const char* key)
{
  const XmlRecord* attribute = FindAttribute(element, key);
  if (attribute == nullptr || attribute->value == nullptr)
    return nullptr;
  return DuplicateText(attribute->value, std::strlen(attribute->value));
}

void FreeText(char* text) noexcept
{
  std::free(text);
}

char* DuplicateText(const char* text, std::size_t n)
{
  if (text == nullptr)
    return nullptr;
  const std::size_t textLength = std::strlen(text);
  // calloc leaves every character after the copied text zero, the terminator included,
  // whichever of n and the text's length is larger.
  auto* copy = static_cast<char*>(std::calloc(std::max(n, textLength) + 1, 1));
  if (copy == nullptr)
    return nullptr;
  std::memcpy(copy, text, textLength);
  return copy;
}

XmlRecord* GetFirstChild(const XmlRecord* record) noexcept
{
  return record != nullptr ? record->firstChild : nullptr;
}

XmlRecord* GetFirstChild(const XmlRecordDocument* document) noexcept
{
  return document != nullptr ? document->root : nullptr;
}

void ReleaseXmlDocument(XmlRecordDocument* document) noexcept
{
  if (document == nullptr)
    return;
  delete document->document;
  document->document = nullptr;
  document->root = nullptr;
}

void FreeXmlRecordTree(XmlRecord* record) noexcept
{
  while (record != nullptr)
  {
    FreeXmlRecordTree(record->firstAttribute);
    FreeXmlRecordTree(record->firstChild);
    XmlRecord* following = record->next;
    delete record;
    record = following;
  }
}

void FreeXmlRecordDocument(XmlRecordDocument* document) noexcept
{
  if (document == nullptr)
    return;
  FreeXmlRecordTree(document->root);
  delete document->document;
  delete document;
}

} // namespace velquin::aax
