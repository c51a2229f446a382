#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velquin {

// A growable run of bytes: host state, preset slots and preset records are kept in it.
// Words are 32-bit little-endian whatever the machine. Every read is bounds-checked and answers
// a position: the one after what was read, or -1 when the bytes are not there.
class IByteChunk
{
public:
  int Size() const { return static_cast<int>(mBytes.size()); }
  bool Empty() const { return mBytes.empty(); }
  const uint8_t* GetData() const { return mBytes.data(); }
  uint8_t* GetData() { return mBytes.data(); }
  void Clear() { mBytes.clear(); }
  void Resize(int size) { mBytes.resize(size > 0 ? static_cast<size_t>(size) : 0); }

  // Appends; each returns the new size.
  int PutBytes(const void* data, int size);
  int PutInt32(int32_t value);
  int PutByte(uint8_t value) { return PutBytes(&value, 1); }
  // A 32-bit length, then the bytes (no terminator).
  int PutStr(const std::string& text);
  int PutChunk(const IByteChunk& other) { return PutBytes(other.GetData(), other.Size()); }

  // Overwrites a word already in the chunk (for sizes known only at the end); false outside.
  bool SetInt32At(int position, int32_t value);

  // Reads at `position`; return the position after what was read, or -1.
  int GetBytes(void* data, int size, int position) const;
  int GetInt32(int32_t& value, int position) const;
  int GetStr(std::string& text, int position) const;

  // True when `size` bytes from `position` lie inside the chunk.
  bool Contains(int position, int size) const
  {
    return position >= 0 && size >= 0 && static_cast<int64_t>(position) + size <= Size();
  }

  bool operator==(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace velquin
