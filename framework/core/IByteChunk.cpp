#include "framework/core/IByteChunk.h"

#include <cstring>

namespace velquin {

int IByteChunk::PutBytes(const void* data, int size)
{
  if (data && size > 0)
  {
    const auto* bytes = static_cast<const uint8_t*>(data);
    mBytes.insert(mBytes.end(), bytes, bytes + size);
  }
  return Size();
}

int IByteChunk::PutInt32(int32_t value)
{
  const auto bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  return PutBytes(bytes, 4);
}

int IByteChunk::PutStr(const std::string& text)
{
  PutInt32(static_cast<int32_t>(text.size()));
  return PutBytes(text.data(), static_cast<int>(text.size()));
}

bool IByteChunk::SetInt32At(int position, int32_t value)
{
  if (!Contains(position, 4))
    return false;
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    mBytes[static_cast<size_t>(position + i)] = static_cast<uint8_t>(bits >> (8 * i));
  return true;
}

int IByteChunk::GetBytes(void* data, int size, int position) const
{
  if (!Contains(position, size))
    return -1;
  if (size > 0)
    std::memcpy(data, mBytes.data() + position, static_cast<size_t>(size));
  return position + size;
}

int IByteChunk::GetInt32(int32_t& value, int position) const
{
  uint8_t bytes[4];
  const int next = GetBytes(bytes, 4, position);
  if (next < 0)
    return -1;
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24));
  return next;
}

int IByteChunk::GetStr(std::string& text, int position) const
{
  int32_t length = 0;
  const int start = GetInt32(length, position);
  if (start < 0 || length < 0 || !Contains(start, length))
    return -1;
  text.assign(reinterpret_cast<const char*>(mBytes.data()) + start, static_cast<size_t>(length));
  return start + length;
}

} // namespace velquin
