#pragma once

// States that a broken project or a careless host hands a plug-in, made from a good state of
// ours: cut short, with sizes past the end, another magic word, garbage or another plug-in's
// name in place of the parameter XML, XML nested tens of thousands of levels deep or with
// thousands of attributes on one element, and one far too large. Every format must refuse each
// of them and keep its settings.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& bytes, size_t at, std::int32_t value)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

inline std::int32_t WordAt(const Bytes& bytes, size_t at)
{
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= std::uint32_t{bytes[at + static_cast<size_t>(i)]} << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Where the state chunk ("RIFF", sizes, tags, the text's length, the text) starts.
inline size_t ChunkStart(const Bytes& state)
{
  const std::string_view text(reinterpret_cast<const char*>(state.data()), state.size());
  const size_t at = text.find("RIFF");
  EXPECT_NE(at, std::string_view::npos);
  return at;
}

// The state with another parameter text in its chunk, every size word fitted to it, and what
// stood before and after the chunk (VST2's header, VST3's bypass word) kept.
inline Bytes WithText(const Bytes& state, std::string_view text)
{
  const size_t start = ChunkStart(state);
  const size_t end = start + 8 + static_cast<size_t>(WordAt(state, start + 4));
  Bytes chunk(state.begin() + static_cast<long>(start), state.begin() + static_cast<long>(start) + 32);
  chunk.insert(chunk.end(), text.begin(), text.end());
  const auto n = static_cast<std::int32_t>(text.size());
  if ((n + 8) % 2 != 0)
    chunk.push_back(0);
  PutWord(chunk, 28, n);
  PutWord(chunk, 20, n + 8);
  PutWord(chunk, 4, static_cast<std::int32_t>(chunk.size()) - 8);
  Bytes result(state.begin(), state.begin() + static_cast<long>(start));
  result.insert(result.end(), chunk.begin(), chunk.end());
  result.insert(result.end(), state.begin() + static_cast<long>(end), state.end());
  return result;
}

inline std::string TextOf(const Bytes& state)
{
  const size_t start = ChunkStart(state);
  return std::string(reinterpret_cast<const char*>(state.data()) + start + 32, static_cast<size_t>(WordAt(state, start + 28)));
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

inline std::string Repeat(const std::string& piece, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
    text += piece;
  return text;
}

// The parameter text nested 60000 levels deep, or with 20000 attributes on one element, right
// after its first parameter.
inline std::string NestedAfterFirstParam(const std::string& text)
{
  const std::string param = "<Param name=\"Toggle Tooltips\"";
  return Replaced(text, param, Repeat("<a>", 60000) + param);
}

inline std::string WideAfterFirstParam(const std::string& text)
{
  std::string attributes;
  for (int i = 0; i < 20000; ++i)
    attributes += " a" + std::to_string(i) + "=\"\"";
  return Replaced(text, "<Param name=\"Toggle Tooltips\"", "<Param name=\"Toggle Tooltips\"" + attributes);
}

struct HostileState
{
  const char* what;
  Bytes pluginState;
};

// Every kind of hostile state, made from a good one (a state chunk, with or without bytes of the
// format's own before and after it).
inline std::vector<HostileState> HostileStates(const Bytes& good)
{
  const size_t start = ChunkStart(good);
  const std::string text = TextOf(good);
  std::vector<HostileState> states;
  states.push_back({"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))});
  Bytes pastTheEnd = good;
  PutWord(pastTheEnd, start + 4, 0x7FFFFF00);
  PutWord(pastTheEnd, start + 28, 0x7FFFFF00);
  states.push_back({"sizes past the end", pastTheEnd});
  Bytes magic = good;
  magic[start + 3] = 'X';
  states.push_back({"another magic word", magic});
  states.push_back({"a bare header", Bytes(good.begin(), good.begin() + static_cast<long>(start) + 28)});
  states.push_back({"garbage in place of the XML", WithText(good, std::string(text.size(), 'x'))});
  states.push_back({"another plug-in's name", WithText(good, Replaced(text, ">Velquin<", ">Velqoin<"))});
  states.push_back({"an element that is not a parameter after the first",
                    WithText(good, Replaced(text, "<Param name=\"Toggle Tooltips\"", "<Other/><Param name=\"Toggle Tooltips\""))});
  states.push_back({"XML nested 60000 levels deep", WithText(good, NestedAfterFirstParam(text))});
  states.push_back({"an element with 20000 attributes", WithText(good, WideAfterFirstParam(text))});
  states.push_back({"100 MB", Bytes(100u << 20, 0)});
  return states;
}
} // namespace velquin::test
