#include <gtest/gtest.h>

#include <vector>

#include "framework/core/IByteChunk.h"

using namespace velquin;

TEST(IByteChunk, WordsAreLittleEndianAndStringsLengthPrefixed)
{
  IByteChunk chunk;
  chunk.PutInt32(0x01020304);
  chunk.PutStr("ab");
  chunk.PutByte(0xFF);
  const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 2, 0, 0, 0, 'a', 'b', 0xFF};
  ASSERT_EQ(chunk.Size(), static_cast<int>(expected.size()));
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size()), expected);

  int32_t word = 0;
  EXPECT_EQ(chunk.GetInt32(word, 0), 4);
  EXPECT_EQ(word, 0x01020304);
  std::string text;
  EXPECT_EQ(chunk.GetStr(text, 4), 10);
  EXPECT_EQ(text, "ab");
}

TEST(IByteChunk, ReadsOutsideTheChunkAnswerMinusOne)
{
  IByteChunk chunk;
  chunk.PutInt32(100); // a length that runs past the end
  chunk.PutBytes("xy", 2);
  int32_t word = 0;
  std::string text = "untouched";
  EXPECT_EQ(chunk.GetInt32(word, 3), -1);
  EXPECT_EQ(chunk.GetInt32(word, -1), -1);
  EXPECT_EQ(chunk.GetStr(text, 0), -1);
  EXPECT_EQ(text, "untouched");

  IByteChunk negative;
  negative.PutInt32(-5);
  EXPECT_EQ(negative.GetStr(text, 0), -1);
}

TEST(IByteChunk, SizeWordsCanBePatchedInPlace)
{
  IByteChunk chunk;
  chunk.PutInt32(0);
  chunk.PutInt32(7);
  EXPECT_TRUE(chunk.SetInt32At(0, 42));
  EXPECT_FALSE(chunk.SetInt32At(6, 1));
  int32_t word = 0;
  chunk.GetInt32(word, 0);
  EXPECT_EQ(word, 42);
}
