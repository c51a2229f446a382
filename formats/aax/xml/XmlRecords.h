#pragma once

#include <cstddef>
#include <cstdint>

class TiXmlDocument;

namespace velquin::aax {

enum XmlRecordKind : std::int32_t
{
  kXmlRecordOther = 0, // comments, declarations, unknown nodes, and every attribute record
  kXmlRecordElement = 1,
  kXmlRecordText = 2,
};

// One plain record for elements, texts and attributes, so a parsed tree can be walked
// without TinyXML's classes. name and value point into the TinyXML document and stay valid
// only while that document exists.
struct XmlRecord
{
  void* reserved = nullptr;
  std::int32_t reservedFlags = 0;
  XmlRecordKind kind = kXmlRecordOther;
  const char* name = nullptr;  // element or attribute name
  const char* value = nullptr; // text content or attribute value
  XmlRecord* firstAttribute = nullptr;
  XmlRecord* firstChild = nullptr;
  XmlRecord* next = nullptr; // next sibling node, or next attribute of an attribute record
};

struct XmlRecordDocument
{
  TiXmlDocument* document = nullptr; // owned until ReleaseXmlDocument
  XmlRecord* root = nullptr;         // the root element, its following siblings via next
};

// Parses `text`, which must be exactly `length` characters followed by its terminator;
// a length that does not match or a parse error gives null and leaves nothing allocated.
// documentName may be null. The result is freed with FreeXmlRecordDocument.
XmlRecordDocument* ParseXmlRecords(const char* text, std::size_t length,
                                   const char* documentName);

// The first attribute of `element` whose name equals key ignoring ASCII case; null for a
// null element, a null or empty key, or no match.
XmlRecord* FindAttribute(const XmlRecord* element, const char* key) noexcept;
// The same search, answering a copy of the value to be freed with FreeText, or null.
char* FindAttributeValue(const XmlRecord* element, const char* key);
void FreeText(char* text) noexcept;

// A copy of the whole of `text`, always terminated, in a zero-filled block of at least
// n + 1 characters; null for null text. Freed with FreeText.
char* DuplicateText(const char* text, std::size_t n);

XmlRecord* GetFirstChild(const XmlRecord* record) noexcept;
XmlRecord* GetFirstChild(const XmlRecordDocument* document) noexcept;

// Deletes the TinyXML document and clears the document and root fields. The record tree
// stays allocated, but its texts are gone with the document: take the root first and free
// it with FreeXmlRecordTree.
void ReleaseXmlDocument(XmlRecordDocument* document) noexcept;

// Frees a record, its attributes, its children and every record after it through next.
void FreeXmlRecordTree(XmlRecord* record) noexcept;
// Frees everything the document record still holds (TinyXML document, record tree) and the
// document record itself.
void FreeXmlRecordDocument(XmlRecordDocument* document) noexcept;

} // namespace velquin::aax
