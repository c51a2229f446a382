#include "tools/host/HostedPlugin.h"

#include "tools/host/Vst2Plugin.h"
#include "tools/host/Vst3Plugin.h"

#include <algorithm>
#include <cctype>

namespace velquin::host {
namespace {

bool EndsWith(const std::string& text, const std::string& suffix)
{
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path, const HostIdentity& identity)
{
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  if (EndsWith(trimmed, ".vst3"))
    return std::make_unique<Vst3Plugin>(trimmed, identity);
  return std::make_unique<Vst2Plugin>(path, identity);
}

int FindParameter(HostedPlugin& plugin, const std::string& name)
{
  const int count = plugin.NumParameters();
  std::vector<std::string> names;
  names.reserve(count);
  for (int i = 0; i < count; ++i)
    names.push_back(plugin.Parameter(i).name);
  for (int i = 0; i < count; ++i)
    if (names[i] == name)
      return i;
  for (int i = 0; i < count; ++i)
    if (EqualIgnoringCase(names[i], name))
      return i;
  return -1;
}

} // namespace velquin::host
