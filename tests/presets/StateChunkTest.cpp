#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "presets/IXMLParameters.h"
#include "presets/StateChunk.h"
#include "PresetTestSupport.h"

using namespace velquin;
using namespace velquin::testing;

namespace {

int32_t WordAt(const IByteChunk& chunk, int position)
{
  int32_t value = 0;
  EXPECT_GE(chunk.GetInt32(value, position), 0);
  return value;
}

std::string TagAt(const IByteChunk& chunk, int position)
{
  return std::string(reinterpret_cast<const char*>(chunk.GetData()) + position, 4);
}

// A chunk laid out word by word, for readers' tests.
struct ChunkWords
{
  std::string tag1 = "RIFF";
  int32_t outerSize = 20;
  int32_t formatVersion = 1;
  std::string tag2 = "QVCM";
  std::string tag3 = "QVCS";
  int32_t innerSize = 4;
  int32_t innerVersion = 1;

  IByteChunk Build(const IByteChunk& prefix = {}) const
  {
    IByteChunk chunk = prefix;
    chunk.PutBytes(tag1.data(), 4);
    chunk.PutInt32(outerSize);
    chunk.PutInt32(formatVersion);
    chunk.PutBytes(tag2.data(), 4);
    chunk.PutBytes(tag3.data(), 4);
    chunk.PutInt32(innerSize);
    chunk.PutInt32(innerVersion);
    return chunk;
  }
};

IByteChunk Truncated(const IByteChunk& chunk, int size)
{
  IByteChunk out;
  out.PutBytes(chunk.GetData(), size);
  return out;
}

class StateChunk : public TempDataHome
{
protected:
  void SetUp() override
  {
    TempDataHome::SetUp();
    plug = MakeVelquin();
  }

  StateRead Read(const IByteChunk& chunk, int start)
  {
    return ReadStateChunk(*plug, chunk, start, false, PresetParamTable);
  }

  // A chunk whose XML text has the wanted parity (the slot name changes the text length).
  IByteChunk ChunkWithTextParity(bool oddText)
  {
    for (const char* name : {"a", "ab"})
    {
      plug->GetPreset(0)->SetName(name);
      IByteChunk chunk;
      WriteStateChunk(*plug, chunk);
      if ((WordAt(chunk, 28) % 2 != 0) == oddText)
        return chunk;
    }
    ADD_FAILURE() << "no text of the wanted parity";
    return {};
  }

  std::unique_ptr<Velquin> plug;
};

} // namespace

TEST_F(StateChunk, HeaderWordsAndSizesFollowTheTextLength)
{
  for (bool odd : {true, false})
  {
    const IByteChunk chunk = ChunkWithTextParity(odd);
    const int32_t n = WordAt(chunk, 28);
    EXPECT_EQ(TagAt(chunk, 0), "RIFF");
    EXPECT_EQ(WordAt(chunk, 8), 1);
    EXPECT_EQ(TagAt(chunk, 12), "QVCM");
    EXPECT_EQ(TagAt(chunk, 16), "QVCS");
    EXPECT_EQ(WordAt(chunk, 24), 1);
    EXPECT_EQ(WordAt(chunk, 20), n + 8);
    const int padding = odd ? 1 : 0;
    EXPECT_EQ(WordAt(chunk, 4), n + 24 + padding);
    EXPECT_EQ(chunk.Size(), 32 + n + padding);
    if (odd)
    {
      EXPECT_EQ(chunk.GetData()[32 + n], 0);
    }
    EXPECT_EQ(WordAt(chunk, 4) % 2, 0);
  }
}

TEST_F(StateChunk, WriteThenReadRestoresEveryValueToSixDecimals)
{
  const double written[16] = {2.123456789, 0, 3, 1.0000004, 999.9999996, 0.5, 1, 1, -23.4567891, 12.3456789,
                              37, 2, 1, 1, 1, 0};
  for (int i = 0; i < 16; ++i)
    plug->GetParam(i)->Set(written[i]);
  IByteChunk chunk;
  ASSERT_TRUE(WriteStateChunk(*plug, chunk));

  const double expected[16] = {2.123457, 0, 3, 1.0, 1000.0, 0.5, 1, 1, -23.456789, 12.345679, 37, 2, 1, 1, 1, 0};
  auto fresh = MakeVelquin();
  EXPECT_EQ(ReadStateChunk(*fresh, chunk, 0, false, PresetParamTable).end, chunk.Size());
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(fresh->GetParam(i)->Value(), expected[i]) << fresh->GetParam(i)->GetName();
}

TEST_F(StateChunk, NegativeZeroCeilingOfTheDrivePresetSurvivesTheRoundTrip)
{
  const IPreset& drive = *plug->GetPresetLists().mFactory.at(4);
  ASSERT_STREQ(drive.mName, "Drive +3dB 0dBFS");
  ASSERT_EQ(Read(drive.mChunk, 0).end, drive.mChunk.Size());
  const double ceiling = plug->GetParam(kCeiling)->Value();
  EXPECT_EQ(ceiling, 0.0);
  EXPECT_TRUE(std::signbit(ceiling));

  IByteChunk again;
  WriteStateChunk(*plug, again);
  const std::string text(reinterpret_cast<const char*>(again.GetData()) + 32, static_cast<size_t>(WordAt(again, 28)));
  EXPECT_NE(text.find(ParamLine("Ceiling", "-0.000000")), std::string::npos);
}

TEST_F(StateChunk, AChunkAfterTheEightByteVst2HeaderHasSizesOfItsOwnAndReadsBackFromEight)
{
  IByteChunk chunk;
  chunk.PutInt32(0x70666674);
  chunk.PutInt32(0x10000);
  ASSERT_TRUE(WriteStateChunk(*plug, chunk));
  const int32_t n = WordAt(chunk, 8 + 28);
  EXPECT_EQ(TagAt(chunk, 8), "RIFF");
  EXPECT_EQ(WordAt(chunk, 8 + 20), n + 8);
  EXPECT_EQ(WordAt(chunk, 8 + 4), chunk.Size() - 16);
  EXPECT_EQ(Read(chunk, 8).end, chunk.Size());
}

TEST_F(StateChunk, TheReaderStopsWhereEachHeaderCheckFails)
{
  struct Case
  {
    const char* what;
    IByteChunk chunk; // without prefix
    int offset;       // expected result relative to the start, or -1
  };
  auto words = [](auto edit) {
    ChunkWords w;
    edit(w);
    return w.Build();
  };
  const IByteChunk sound = words([](ChunkWords&) {});
  std::vector<Case> cases = {
    {"another first tag", words([](ChunkWords& w) { w.tag1 = "RIFX"; }), 0},
    {"RIFF and fewer than 8 more bytes", Truncated(sound, 11), -1},
    {"RIFF and the outer size only", Truncated(sound, 8), -1},
    {"format version 2", words([](ChunkWords& w) { w.formatVersion = 2; }), 12},
    {"a wrong second tag", words([](ChunkWords& w) { w.tag2 = "QVCX"; }), 12},
    {"the buffer ends before the second tag", Truncated(sound, 14), 12},
    {"a wrong third tag", words([](ChunkWords& w) { w.tag3 = "QVCX"; }), 16},
    {"the buffer ends inside the inner size", Truncated(sound, 22), -1},
    {"the buffer ends inside the inner version", Truncated(sound, 26), -1},
    {"inner size 0", words([](ChunkWords& w) { w.innerSize = 0; }), 28},
    {"inner version 2", words([](ChunkWords& w) { w.innerVersion = 2; }), 28},
  };
  IByteChunk prefix;
  prefix.PutInt32(0x70666674);
  prefix.PutInt32(0x10000);
  for (const Case& c : cases)
  {
    for (int start : {0, 8})
    {
      IByteChunk chunk = start == 0 ? IByteChunk() : prefix;
      chunk.PutChunk(c.chunk);
      const int expected = c.offset < 0 ? -1 : start + c.offset;
      plug->GetParam(kGain)->Set(1.0);
      const StateRead read = Read(chunk, start);
      EXPECT_EQ(read.end, expected) << c.what << " at " << start;
      EXPECT_FALSE(read.applied) << c.what;
      EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0) << c.what;
    }
  }
  EXPECT_EQ(Read(IByteChunk(), 0).end, 0);
  EXPECT_EQ(Read(prefix, 8).end, 8); // nothing at the start position: the start itself
}

TEST_F(StateChunk, AChunkFromElsewhereWithAnOddOuterSizeEndsOneBytePastIt)
{
  IByteChunk chunk;
  WriteStateChunk(*plug, chunk);
  const int32_t outer = WordAt(chunk, 4) + 1;
  chunk.SetInt32At(4, outer);
  chunk.PutByte(0);
  chunk.PutByte(0);
  EXPECT_EQ(Read(chunk, 0).end, 9 + outer);
}

TEST_F(StateChunk, OuterSizesThatCannotBeAChunkGiveMinusOneAndApplyNothing)
{
  IByteChunk chunk;
  plug->GetParam(kGain)->Set(5.0);
  WriteStateChunk(*plug, chunk);
  for (int32_t outer : {-8, -1, 0, 19, 0x7FFFFFF8})
  {
    IByteChunk bad = chunk;
    bad.SetInt32At(4, outer);
    plug->GetParam(kGain)->Set(1.0);
    EXPECT_EQ(Read(bad, 0).end, -1) << outer;
    EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0) << outer;
  }
}

TEST_F(StateChunk, AChunkOfAnotherVendorIsSkippedWhole)
{
  plug->GetParam(kGain)->Set(5.0);
  IByteChunk chunk;
  WriteStateChunk(*plug, chunk);
  std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  const size_t at = bytes.find("Corvanthe");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 9, "Corvantha");
  IByteChunk other;
  other.PutBytes(bytes.data(), static_cast<int>(bytes.size()));

  plug->GetParam(kGain)->Set(1.0);
  EXPECT_EQ(Read(other, 0).end, other.Size());
  EXPECT_FALSE(Read(other, 0).applied);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0);
}

TEST_F(StateChunk, TheBypassWordAfterTheChunkIsFoundAtTheReadersResultForBothParities)
{
  for (bool odd : {true, false})
  {
    IByteChunk stream = ChunkWithTextParity(odd);
    stream.PutInt32(1);
    const int end = Read(stream, 0).end;
    int32_t bypass = 0;
    EXPECT_EQ(stream.GetInt32(bypass, end), stream.Size()) << odd;
    EXPECT_EQ(bypass, 1);
  }
}

TEST_F(StateChunk, AStateWithoutTextStillEndsAfterTheInnerVersion)
{
  IByteChunk chunk;
  const int start = BeginStateChunk(chunk);
  EndStateChunk(chunk, start);
  EXPECT_EQ(WordAt(chunk, 20), 4);
  EXPECT_EQ(WordAt(chunk, 4), 20);
  EXPECT_EQ(chunk.Size(), 28);
}

TEST_F(StateChunk, TheShortProductNameIsRejectedInState)
{
  IByteChunk chunk;
  plug->GetParam(kGain)->Set(5.0);
  WriteStateChunk(*plug, chunk);
  std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  const size_t at = bytes.find("<PluginName>Velquin<");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 20, "<PluginName>Quorv<");
  // Two bytes shorter: fix the sizes so that only the name differs.
  IByteChunk alias;
  alias.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  alias.SetInt32At(28, WordAt(alias, 28) - 2);
  alias.SetInt32At(20, WordAt(alias, 20) - 2);
  alias.SetInt32At(4, WordAt(alias, 4) - 2);

  plug->GetParam(kGain)->Set(1.0);
  EXPECT_EQ(Read(alias, 0).end, alias.Size());
  EXPECT_FALSE(Read(alias, 0).applied);
  EXPECT_EQ(plug->GetParam(kGain)->Value(), 1.0);
}

// State saved by version 2.1.15, byte for byte: projects saved with it must keep loading.
TEST_F(StateChunk, AStateSavedByVersion2_1_15StillLoads)
{
  const std::string text =
    "<?xml version=\"1.0\" ?>\n"
    "<PresetXMLTree version=\"1\">\n"
    "    <PluginVendor>Corvanthe</PluginVendor>\n"
    "    <PluginName>Velquin</PluginName>\n"
    "    <PluginVersion>v2.1.15</PluginVersion>\n"
    "    <Preset name=\"Mastering\">\n"
    "        <Parameter>\n"
    "            <Param name=\"GUI Scale\" val=\"1.250000\" />\n"
    "            <Param name=\"Toggle Tooltips\" val=\"0.000000\" />\n"
    "            <Param name=\"OS Mode\" val=\"1.000000\" />\n"
    "            <Param name=\"Gain\" val=\"4.500000\" />\n"
    "            <Param name=\"Attack\" val=\"0.250000\" />\n"
    "            <Param name=\"Release\" val=\"120.000000\" />\n"
    "            <Param name=\"Auto Release\" val=\"1.000000\" />\n"
    "            <Param name=\"Look Ahead\" val=\"1.000000\" />\n"
    "            <Param name=\"Ceiling\" val=\"-0.300000\" />\n"
    "            <Param name=\"Drive\" val=\"1.500000\" />\n"
    "            <Param name=\"Channel Link\" val=\"80.000000\" />\n"
    "            <Param name=\"Meter Mode\" val=\"1.000000\" />\n"
    "            <Param name=\"Limit Mode\" val=\"1.000000\" />\n"
    "            <Param name=\"Saturation Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Ceiling Mode\" val=\"0.000000\" />\n"
    "            <Param name=\"Online Update Check\" val=\"1.000000\" />\n"
    "        </Parameter>\n"
    "    </Preset>\n"
    "</PresetXMLTree>\n";
  // Text of 1160 bytes: inner size 1168 (0x490), outer size 1184 (0x4A0), no padding.
  const std::string header("RIFF\xA0\x04\x00\x00\x01\x00\x00\x00QVCMQVCS\x90\x04\x00\x00\x01\x00\x00\x00\x88\x04\x00\x00", 32);
  ASSERT_EQ(text.size(), 1160u);
  IByteChunk stream;
  stream.PutBytes(header.data(), 32);
  stream.PutBytes(text.data(), static_cast<int>(text.size()));
  stream.PutInt32(1); // VST3 bypass word

  const StateRead read = Read(stream, 0);
  EXPECT_EQ(read.end, 1192);
  EXPECT_TRUE(read.applied);
  const double expected[16] = {1.25, 0, 1, 4.5, 0.25, 120, 1, 1, -0.3, 1.5, 80, 1, 1, 0, 0, 1};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(plug->GetParam(i)->Value(), expected[i]) << plug->GetParam(i)->GetName();
  EXPECT_STREQ(plug->GetPresetName(0), "Mastering");

  // Written again, the same values give the same bytes.
  plug->GetPreset(0)->SetName("Mastering");
  IByteChunk again;
  WriteStateChunk(*plug, again);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetData()), static_cast<size_t>(again.Size())),
            header + text);
}
