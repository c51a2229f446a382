#pragma once

// What TinyXML built, in the terms of the measure in front of its parse (presets/xml/BoundedXml.h):
// the deepest element and the most attributes on one element, walked without recursion so that a
// tree of any depth can be measured.

#include <algorithm>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "presets/xml/BoundedXml.h"

namespace velquin::test {

inline XmlShape ShapeOfTree(const TiXmlDocument& doc)
{
  XmlShape shape;
  std::vector<std::pair<const TiXmlNode*, int>> pending;
  for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling())
    pending.push_back({node, 1});
  while (!pending.empty())
  {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    const TiXmlElement* element = node->ToElement();
    if (!element)
      continue;
    shape.depth = std::max(shape.depth, depth);
    int attributes = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
      ++attributes;
    shape.attributes = std::max(shape.attributes, attributes);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      pending.push_back({child, depth + 1});
  }
  return shape;
}

} // namespace velquin::test
