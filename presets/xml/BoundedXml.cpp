#include "presets/xml/BoundedXml.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tinyxml.h>

namespace velquin {
namespace {

// A UTF-8 sequence is at most four bytes: TinyXML can step at most three past the terminator.
constexpr size_t kEndGuardBytes = 8;

std::string WithEndGuard(std::string_view text)
{
  std::string guarded;
  guarded.reserve(text.size() + kEndGuardBytes);
  guarded.append(text);
  guarded.append(kEndGuardBytes, '\0');
  return guarded;
}

// TinyXML's own reading rules (white space, names, comparisons), which it keeps to its classes.
// The measure must read every byte as the parser will, or a document could hide its depth from it.
struct TinyXmlRules : TiXmlBase
{
  using TiXmlBase::IsAlpha;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

enum class NodeKind
{
  None,
  Declaration,
  Comment,
  CData,
  Unknown,
  Element,
};

// Follows TiXmlDocument::Parse step for step. Nodes that hold no other nodes (declarations,
// comments, texts, unknown nodes, attributes) are read by TinyXML's own node classes, which never
// recurse; the elements, where TinyXML recurses, are followed here with a stack of our own. A null
// position is where TinyXML's parse stops (an error or the end): nothing after it is parsed.
class ShapeScanner
{
public:
  // `text` ends in kEndGuardBytes zero bytes.
  XmlShape Scan(const char* text);

private:
  NodeKind Identify(const char* p) const;
  const char* ParseLeaf(NodeKind kind, const char* p);
  const char* ParseElement(const char* p);
  const char* ParseStartTag(const char* p, bool& opened);
  const char* ReadContent(const char* p, bool& atChild);
  const char* ParseEndTag(const char* p);
  void EncodingFromDeclaration();

  struct OpenElement
  {
    const char* name;
    size_t length;
  };

  TiXmlEncoding mEncoding = TIXML_ENCODING_UNKNOWN;
  XmlShape mShape;
  std::array<OpenElement, kMaxXmlDepth> mOpen{};
  int mOpenCount = 0;

  TiXmlDeclaration mDeclaration;
  TiXmlComment mComment;
  TiXmlText mText{""};
  TiXmlText mCData{""};
  TiXmlUnknown mUnknown;
  TiXmlAttribute mAttribute;
  std::string mName;
};

XmlShape ShapeScanner::Scan(const char* p)
{
  if (!p || !*p)
    return mShape;
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    mEncoding = TIXML_ENCODING_UTF8;

  p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
  while (p && *p && !mShape.refused)
  {
    const NodeKind kind = Identify(p);
    if (kind == NodeKind::None)
      break;
    p = kind == NodeKind::Element ? ParseElement(p) : ParseLeaf(kind, p);
    if (kind == NodeKind::Declaration && mEncoding == TIXML_ENCODING_UNKNOWN)
      EncodingFromDeclaration();
    p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
  }
  return mShape;
}

// TiXmlNode::Identify without making the node.
NodeKind ShapeScanner::Identify(const char* p) const
{
  p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
  if (!p || !*p || *p != '<')
    return NodeKind::None;
  if (TinyXmlRules::StringEqual(p, "<?xml", true, mEncoding))
    return NodeKind::Declaration;
  if (TinyXmlRules::StringEqual(p, "<!--", false, mEncoding))
    return NodeKind::Comment;
  if (TinyXmlRules::StringEqual(p, "<![CDATA[", false, mEncoding))
    return NodeKind::CData;
  if (TinyXmlRules::StringEqual(p, "<!", false, mEncoding))
    return NodeKind::Unknown;
  if (TinyXmlRules::IsAlpha(static_cast<unsigned char>(p[1]), mEncoding) || p[1] == '_')
    return NodeKind::Element;
  return NodeKind::Unknown;
}

const char* ShapeScanner::ParseLeaf(NodeKind kind, const char* p)
{
  switch (kind)
  {
  case NodeKind::Declaration:
    return mDeclaration.Parse(p, nullptr, mEncoding);
  case NodeKind::Comment:
    return mComment.Parse(p, nullptr, mEncoding);
  case NodeKind::CData:
    mCData.SetCDATA(true);
    return mCData.Parse(p, nullptr, mEncoding);
  default:
    return mUnknown.Parse(p, nullptr, mEncoding);
  }
}

// TiXmlDocument::Parse takes the text encoding from the first declaration at the top level.
void ShapeScanner::EncodingFromDeclaration()
{
  const char* declared = mDeclaration.Encoding();
  if (*declared == '\0' || TinyXmlRules::StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
      TinyXmlRules::StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN))
    mEncoding = TIXML_ENCODING_UTF8;
  else
    mEncoding = TIXML_ENCODING_LEGACY;
}

// TiXmlElement::Parse with ReadValue, one level of TinyXML's recursion a stack entry. Starts at
// the '<' of a top-level element; returns after its end, or null.
const char* ShapeScanner::ParseElement(const char* p)
{
  bool atChild = true;
  for (;;)
  {
    if (atChild)
    {
      bool opened = false;
      p = ParseStartTag(p, opened);
      if (!p || (!opened && mOpenCount == 0))
        return p;
    }
    p = ReadContent(p, atChild);
    if (!p)
      return nullptr;
    if (atChild)
      continue;
    p = ParseEndTag(p);
    if (!p || mOpenCount == 0)
      return p;
  }
}

// From the '<' of a start tag past its '>' (opened: content follows) or its "/>".
const char* ShapeScanner::ParseStartTag(const char* p, bool& opened)
{
  if (mOpenCount + 1 > kMaxXmlDepth)
  {
    mShape.depth = kMaxXmlDepth + 1;
    mShape.refused = true;
    return nullptr;
  }
  mShape.depth = std::max(mShape.depth, mOpenCount + 1);

  p = TinyXmlRules::SkipWhiteSpace(p + 1, mEncoding);
  const char* name = p;
  p = TinyXmlRules::ReadName(p, &mName, mEncoding);
  if (!p || !*p)
    return nullptr;
  const size_t nameLength = static_cast<size_t>(p - name);

  int attributes = 0;
  for (;;)
  {
    p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
    if (!p || !*p)
      return nullptr;
    if (*p == '/')
    {
      ++p;
      return *p == '>' ? p + 1 : nullptr;
    }
    if (*p == '>')
    {
      mOpen[static_cast<size_t>(mOpenCount++)] = {name, nameLength};
      opened = true;
      return p + 1;
    }
    if (++attributes > kMaxXmlAttributes)
    {
      mShape.attributes = kMaxXmlAttributes + 1;
      mShape.refused = true;
      return nullptr;
    }
    mShape.attributes = std::max(mShape.attributes, attributes);
    // TinyXML refuses a repeated attribute name here; going on only measures more than it builds.
    p = mAttribute.Parse(p, nullptr, mEncoding);
    if (!p || !*p)
      return nullptr;
  }
}

// The innermost open element's content, up to the '<' of a child element (atChild) or of an end
// tag; null where the parse stops.
const char* ShapeScanner::ReadContent(const char* p, bool& atChild)
{
  const char* withWhiteSpace = p;
  p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
  while (p && *p)
  {
    if (*p != '<')
    {
      p = mText.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, mEncoding);
    }
    else if (TinyXmlRules::StringEqual(p, "</", false, mEncoding))
    {
      atChild = false;
      return p;
    }
    else
    {
      const NodeKind kind = Identify(p);
      if (kind == NodeKind::Element)
      {
        atChild = true;
        return p;
      }
      p = ParseLeaf(kind, p);
    }
    withWhiteSpace = p;
    p = TinyXmlRules::SkipWhiteSpace(p, mEncoding);
  }
  // TinyXML's element then fails for want of its end tag.
  return nullptr;
}

// The innermost open element's end tag, "</" and its name, optional white space and '>'.
const char* ShapeScanner::ParseEndTag(const char* p)
{
  const OpenElement& open = mOpen[static_cast<size_t>(--mOpenCount)];
  if (std::strncmp(p + 2, open.name, open.length) != 0)
    return nullptr;
  p = TinyXmlRules::SkipWhiteSpace(p + 2 + open.length, mEncoding);
  return (p && *p == '>') ? p + 1 : nullptr;
}

} // namespace

XmlShape MeasureXmlShape(std::string_view text)
{
  const std::string guarded = WithEndGuard(text);
  return ShapeScanner().Scan(guarded.c_str());
}

bool ParseBoundedXml(std::string text, TiXmlDocument& doc)
{
  text.append(kEndGuardBytes, '\0');
  if (ShapeScanner().Scan(text.c_str()).refused)
    return false;
  doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  return !doc.Error();
}

} // namespace velquin
