#include "presets/ParamXmlDocument.h"

#include <cstring>
#include <tinyxml.h>

#include "framework/core/IPluginBase.h"
#include "presets/NumberText.h"
#include "presets/xml/BoundedXml.h"

namespace velquin {

std::string VersionText(int packedVersion)
{
  const auto version = static_cast<unsigned>(packedVersion);
  return "v" + std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

namespace {

TiXmlElement* AddTextElement(TiXmlElement& parent, const char* name, const std::string& text)
{
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text));
  parent.LinkEndChild(element);
  return element;
}

bool TextEquals(const TiXmlElement& element, const char* expected)
{
  const char* text = element.GetText();
  return text && std::strcmp(text, expected) == 0;
}

// The first child of `parent` with the given name, when that child is an element.
const TiXmlElement* FirstNamedElement(const TiXmlNode& parent, const char* name)
{
  const TiXmlNode* node = parent.FirstChild(name);
  return node ? node->ToElement() : nullptr;
}

} // namespace

std::string PrintParamXml(const IPluginBase& plug, const ParamXmlHeader& header, const double* values)
{
  TiXmlDocument doc;
  doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
  auto* root = new TiXmlElement("PresetXMLTree");
  doc.LinkEndChild(root);
  root->SetAttribute("version", "1");
  AddTextElement(*root, "PluginVendor", header.vendor);
  AddTextElement(*root, "PluginName", header.pluginName);
  AddTextElement(*root, "PluginVersion", header.versionText);

  auto* preset = new TiXmlElement("Preset");
  root->LinkEndChild(preset);
  preset->SetAttribute("name", header.presetName);
  auto* parameters = new TiXmlElement("Parameter");
  preset->LinkEndChild(parameters);
  for (int i = 0; i < plug.NParams(); ++i)
  {
    auto* param = new TiXmlElement("Param");
    param->SetAttribute("name", plug.GetParam(i)->GetName());
    param->SetAttribute("val", FormatFixed(values[i], 6));
    parameters->LinkEndChild(param);
  }

  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  doc.Accept(&printer);
  return printer.Str();
}

bool ParseParamXml(std::string text, TiXmlDocument& doc)
{
  return ParseBoundedXml(std::move(text), doc);
}

bool ParseParamXmlFile(std::string content, TiXmlDocument& doc)
{
  if (content.empty())
    return false;
  std::string normalized;
  normalized.reserve(content.size());
  for (size_t i = 0; i < content.size(); ++i)
  {
    if (content[i] != '\r')
    {
      normalized += content[i];
      continue;
    }
    normalized += '\n';
    if (i + 1 < content.size() && content[i + 1] == '\n')
      ++i;
  }
  return ParseParamXml(std::move(normalized), doc);
}

int FindParamIndexByName(const IPluginBase& plug, const char* name)
{
  if (!name)
    return -1;
  for (int i = 0; i < plug.NParams(); ++i)
  {
    if (std::strcmp(plug.GetParam(i)->GetName(), name) == 0)
      return i;
  }
  return -1;
}

bool ReadParamXml(const TiXmlDocument& doc, const IPluginBase& plug,
                  const std::function<bool(const char* text)>& acceptPluginName, ParamXmlValues& values)
{
  values = {};
  const TiXmlElement* root = doc.FirstChildElement("PresetXMLTree");
  if (!root)
    return false;

  const TiXmlElement* vendor = FirstNamedElement(*root, "PluginVendor");
  if (!vendor || !TextEquals(*vendor, plug.GetMfrName()))
    return false;

  const TiXmlElement* name = FirstNamedElement(*root, "PluginName");
  if (!name || !acceptPluginName(name->GetText()))
    return false;

  // Any version may be read: the parameter names decide what applies.
  if (!FirstNamedElement(*root, "PluginVersion"))
    return false;

  const TiXmlElement* preset = FirstNamedElement(*root, "Preset");
  if (!preset)
    return false;
  const TiXmlAttribute* presetName = preset->FirstAttribute();
  if (!presetName || std::strcmp(presetName->Name(), "name") != 0)
    return false;
  values.presetName = presetName->Value();

  const TiXmlNode* parameters = preset->FirstChild("Parameter");
  if (!parameters || !parameters->FirstChild() || !parameters->FirstChild()->ToElement())
    return false;

  for (const TiXmlNode* node = parameters->FirstChild(); node; node = node->NextSibling())
  {
    const TiXmlElement* param = node->ToElement();
    if (!param)
      continue; // comments and stray text between the parameters
    if (std::strcmp(param->Value(), "Param") != 0)
      return false;

    const char* paramName = param->Attribute("name");
    if (!paramName || paramName[0] == '\0')
      continue;
    double value = 0.0;
    ScanDouble(param->Attribute("val"), value);
    const int paramIdx = FindParamIndexByName(plug, paramName);
    if (paramIdx >= 0)
      values.params.emplace_back(paramIdx, value);
  }
  return true;
}

} // namespace velquin
