#pragma once

// A saved host state with one enumerated setting rewritten, for tests that need states a host
// cannot make by itself (it may not change "OS Mode" or "Look Ahead"; a project reload brings
// them). Values in the parameter XML read "d.dddddd", so changing the leading digit keeps every
// length field of the state valid.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::test {

inline std::vector<std::uint8_t> WithSetting(std::vector<std::uint8_t> state, std::string_view name, int value)
{
  const std::string key = "name=\"" + std::string(name) + "\" val=\"";
  const std::string_view text(reinterpret_cast<const char*>(state.data()), state.size());
  const size_t at = text.find(key);
  if (at == std::string_view::npos || value < 0 || value > 9)
    throw std::runtime_error("setting not found in the state: " + std::string(name));
  state[at + key.size()] = static_cast<std::uint8_t>('0' + value);
  return state;
}

} // namespace velquin::test
