/*
 * Exercises ProcessorChain and its ProcessorList: cursor-based indexed access, the ownership modes
 * that decide how processors are released when the chain is destroyed, Configure passing settings
 * to each processor, and Process running only the active processors in list order.
 * RecordingProcessor appends each call it receives to a shared Log and can set a flag when it is
 * destroyed, so tests can check both call order and whether the chain deleted it. Block bundles
 * two channels of samples with the channel-pointer array that Process takes.
 */
#include "formats/aax/signal/ProcessorChain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velquin::aax {
namespace {

using Log = std::vector<std::string>;

// Writes output = input * 2 + offset and records every call it receives.
class RecordingProcessor : public ChainProcessor
{
public:
  // The log must outlive the processor, because every call writes to it; the destruction flag is
  // optional.
  RecordingProcessor(std::string name, Log* log, bool* destroyed = nullptr)
    : mName(std::move(name)), mLog(log), mDestroyed(destroyed)
  {
  }
  ~RecordingProcessor() override
  {
    if (mDestroyed != nullptr)
      *mDestroyed = true;
  }

  // The loop covers only mChannelCount channels, which SetChannelCount sets, so nothing is written
  // unless Configure has run first; with an offset of 1, an input of 3 gives 7.
  void Process(const double* const* input, double* const* output, int frameCount) override
  {
    mLog->push_back(mName + ".Process");
    lastInput = input;
    for (int channel = 0; channel < mChannelCount; ++channel)
      for (int frame = 0; frame < frameCount; ++frame)
        output[channel][frame] = input[channel][frame] * 2.0 + offset;
  }
  void SetChannelCount(int channelCount) override
  {
    mChannelCount = channelCount;
    mLog->push_back(mName + ".SetChannelCount(" + std::to_string(channelCount) + ")");
  }
  void SetIntSetting(int value) override
  {
    mLog->push_back(mName + ".SetIntSetting(" + std::to_string(value) + ")");
  }
  void SetRealSetting(double value) override
  {
    mLog->push_back(mName + ".SetRealSetting(" + std::to_string(value) + ")");
  }
  // Returns the public byte as it is; tests set values other than 0 and 1 to check what counts as
  // active.
  std::uint8_t IsActive() override { return active; }

  std::uint8_t active = 1;
  double offset = 0.0;
  // Records the input pointer of the last call, so a test can tell whether the chain passed the
  // caller's buffer or its own.
  const double* const* lastInput = nullptr;

private:
  std::string mName;
  Log* mLog;
  bool* mDestroyed;
  int mChannelCount = 0;
};

// A two-channel block with its channel-pointer array.
struct Block
{
  // The channels array points into the vectors in samples, which are built first because members
  // initialise in declaration order.
  explicit Block(std::vector<double> left, std::vector<double> right)
    : samples{std::move(left), std::move(right)}, channels{samples[0].data(), samples[1].data()}
  {
  }
  std::vector<double> samples[2];
  double* channels[2];
};

class ProcessorChainCursor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (const char* name : {"first", "second", "third"})
    {
      // The chain takes the raw pointers and, in its default mode, deletes them; processors keeps
      // copies only for comparison, and they are valid while chain lives.
      processors.push_back(new RecordingProcessor(name, &log));
      chain.Append(processors.back());
    }
  }

  Log log;
  ProcessorChain chain;
  std::vector<ChainProcessor*> processors;
};

TEST_F(ProcessorChainCursor, AppendLeavesTheCursorOnTheNewLastNode)
{
  EXPECT_EQ(chain.GetCount(), 3);
  // After three appends the cursor stands on index 2, the last node.
  EXPECT_EQ(chain.GetList().GetCursorIndex(), 2);
}

TEST_F(ProcessorChainCursor, IndexPastEitherEndGivesTheProcessorAtThatEnd)
{
  struct Case
  {
    int index;
    int expectedPosition;
  };
  // Indices past the end are expected to clamp to the last processor and negative ones to the
  // first, and the cursor moves there too; for example, 5 gives position 2 and -100 gives position
  // 0.
  for (const Case& c : {Case{5, 2}, Case{-1, 0}, Case{3, 2}, Case{-100, 0}, Case{100, 2}})
  {
    EXPECT_EQ(chain.GetProcessor(c.index), processors[c.expectedPosition]) << "index " << c.index;
    EXPECT_EQ(chain.GetList().GetCursorIndex(), c.expectedPosition) << "index " << c.index;
  }
}

TEST_F(ProcessorChainCursor, AscendingAndDescendingAccessFollowTheCursor)
{
  for (int index : {0, 1, 2})
  {
    EXPECT_EQ(chain.GetProcessor(index), processors[index]);
    EXPECT_EQ(chain.GetList().GetCursorIndex(), index);
  }
  for (int index : {2, 1, 0})
  {
    EXPECT_EQ(chain.GetProcessor(index), processors[index]);
    EXPECT_EQ(chain.GetList().GetCursorIndex(), index);
  }
  // Jumps in either direction from wherever the cursor stands.
  EXPECT_EQ(chain.GetProcessor(2), processors[2]);
  EXPECT_EQ(chain.GetProcessor(0), processors[0]);
  EXPECT_EQ(chain.GetProcessor(1), processors[1]);
}

TEST(ProcessorList, EmptyListHasNoProcessorAndNoCursor)
{
  ProcessorList list;
  EXPECT_EQ(list.GetCount(), 0);
  // -1 marks the absence of a cursor, and kDispose is the expected default ownership mode.
  EXPECT_EQ(list.GetCursorIndex(), -1);
  EXPECT_EQ(list.GetProcessor(0), nullptr);
  EXPECT_EQ(list.GetProcessor(-1), nullptr);
  EXPECT_EQ(list.GetOwnership(), ProcessorOwnership::kDispose);
}

TEST(ProcessorList, ClearEmptiesTheListAndResetsTheCursor)
{
  Log log;
  ProcessorList list;
  list.Append(new RecordingProcessor("a", &log));
  list.Append(new RecordingProcessor("b", &log));
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  // Clear is expected to return the cursor to -1, and the next Append puts it at 0.
  EXPECT_EQ(list.GetCursorIndex(), -1);
  EXPECT_EQ(list.GetProcessor(0), nullptr);
  list.Append(new RecordingProcessor("c", &log));
  EXPECT_EQ(list.GetCursorIndex(), 0);
}

TEST(ProcessorChainOwnership, ByDefaultTheChainDeletesItsProcessors)
{
  Log log;
  bool firstDestroyed = false;
  bool secondDestroyed = false;
  {
    ProcessorChain chain;
    chain.Append(new RecordingProcessor("a", &log, &firstDestroyed));
    chain.Append(new RecordingProcessor("b", &log, &secondDestroyed));
    chain.Append(nullptr); // a null entry is simply passed over
  }
  // Both flags are set when the chain goes out of scope, and the null entry causes no failure.
  EXPECT_TRUE(firstDestroyed);
  EXPECT_TRUE(secondDestroyed);
}

// The disposal hook is a plain function pointer with no context argument, so results go to a
// global, which each test must clear first.
Log gDisposalLog;
// Deletes after logging, so the destructors still run and the destruction flags get set.
void RecordDisposal(ChainProcessor* processor)
{
  gDisposalLog.push_back(processor == nullptr ? "null" : "disposed");
  delete processor;
}

TEST(ProcessorChainOwnership, DisposeModeCallsTheDisposalFunctionInListOrder)
{
  gDisposalLog.clear();
  Log log;
  bool destroyed[3] = {};
  {
    ProcessorChain chain;
    chain.GetList().SetDisposal(&RecordDisposal);
    for (bool& flag : destroyed)
      chain.Append(new RecordingProcessor("p", &log, &flag));
  }
  // Each of the three processors passed through the disposal function once, and none as null.
  EXPECT_EQ(gDisposalLog, (Log{"disposed", "disposed", "disposed"}));
  for (bool flag : destroyed)
    EXPECT_TRUE(flag);
}

// Owns no memory of its own, so skipping its destructor loses nothing but the flag write.
class PlainProcessor : public ChainProcessor
{
public:
  explicit PlainProcessor(bool* destroyed) : mDestroyed(destroyed) {}
  ~PlainProcessor() override { *mDestroyed = true; }
  void Process(const double* const*, double* const*, int) override {}
  void SetChannelCount(int) override {}
  void SetIntSetting(int) override {}
  void SetRealSetting(double) override {}
  std::uint8_t IsActive() override { return 1; }

private:
  bool* mDestroyed;
};

TEST(ProcessorChainOwnership, FreeMemoryModeReleasesTheMemoryWithoutTheDestructor)
{
  // The sanitizer's leak check confirms that the memory itself is released.
  bool destroyed = false;
  {
    ProcessorChain chain;
    chain.GetList().SetOwnership(ProcessorOwnership::kFreeMemoryOnly);
    chain.Append(new PlainProcessor(&destroyed));
  }
  // The destructor never ran, so the flag stays false even though the memory was released.
  EXPECT_FALSE(destroyed);
}

TEST(ProcessorChainOwnership, AnyOtherModeLeavesTheProcessorsAlone)
{
  // 7 and -1 are not named modes; the test expects the chain to treat them like kLeaveAlone.
  for (ProcessorOwnership mode : {ProcessorOwnership::kLeaveAlone, static_cast<ProcessorOwnership>(7),
                                  static_cast<ProcessorOwnership>(-1)})
  {
    Log log;
    bool destroyed = false;
    // The unique_ptr keeps ownership and deletes the processor at the end of each iteration, after
    // the flag has been checked.
    auto processor = std::make_unique<RecordingProcessor>("mine", &log, &destroyed);
    {
      ProcessorChain chain;
      chain.GetList().SetOwnership(mode);
      chain.Append(processor.get());
    }
    EXPECT_FALSE(destroyed) << static_cast<int>(mode);
  }
}

TEST(ProcessorChain, ConfigureStoresTheSettingsAndPassesThemOnInListOrder)
{
  Log log;
  ProcessorChain chain;
  chain.Append(new RecordingProcessor("a", &log));
  chain.Append(new RecordingProcessor("b", &log));

  // The arguments are the channel count, the integer setting and the real setting, in that order.
  chain.Configure(2, 7, 0.5);

  EXPECT_EQ(chain.GetChannelCount(), 2);
  EXPECT_EQ(chain.GetIntSetting(), 7);
  EXPECT_EQ(chain.GetRealSetting(), 0.5);
  // Each processor receives all three setters before the next one does; std::to_string prints 0.5
  // with six decimals.
  EXPECT_EQ(log, (Log{"a.SetChannelCount(2)", "a.SetIntSetting(7)", "a.SetRealSetting(0.500000)",
                      "b.SetChannelCount(2)", "b.SetIntSetting(7)", "b.SetRealSetting(0.500000)"}));
}

TEST(ProcessorChain, StartsWithZeroSettings)
{
  ProcessorChain chain;
  EXPECT_EQ(chain.GetChannelCount(), 0);
  EXPECT_EQ(chain.GetIntSetting(), 0);
  EXPECT_EQ(chain.GetRealSetting(), 0.0);
}

TEST(ProcessorChain, ProcessWithoutProcessorsCopiesInputToOutput)
{
  ProcessorChain chain;
  chain.Configure(2, 0, 0.0);
  Block input({1.0, 2.0, 3.0}, {-1.0, -2.0, -3.0});
  Block output({0.0, 0.0, 0.0}, {0.0, 0.0, 0.0});

  chain.Process(input.channels, output.channels, 3);

  EXPECT_EQ(output.samples[0], input.samples[0]);
  EXPECT_EQ(output.samples[1], input.samples[1]);
}

TEST(ProcessorChain, ActiveProcessorsRunInOrderEachReadingThePreviousOutput)
{
  Log log;
  ProcessorChain chain;
  auto* first = new RecordingProcessor("first", &log);
  auto* skippedOff = new RecordingProcessor("off", &log);
  auto* skippedTwo = new RecordingProcessor("two", &log);
  auto* last = new RecordingProcessor("last", &log);
  first->offset = 1.0;
  skippedOff->active = 0;
  skippedTwo->active = 2; // only exactly 1 counts as active
  last->offset = 10.0;
  for (ChainProcessor* processor : {static_cast<ChainProcessor*>(first), static_cast<ChainProcessor*>(skippedOff),
                                    static_cast<ChainProcessor*>(skippedTwo), static_cast<ChainProcessor*>(last)})
    chain.Append(processor);
  chain.Configure(2, 0, 0.0);
  // Configure already logged three setter calls per processor, so clearing the log leaves only the
  // Process calls for the check.
  log.clear();

  Block input({1.0, 2.0}, {3.0, 4.0});
  Block output({0.0, 0.0}, {0.0, 0.0});
  chain.Process(input.channels, output.channels, 2);

  EXPECT_EQ(log, (Log{"first.Process", "last.Process"}));
  // (x * 2 + 1) * 2 + 10
  EXPECT_EQ(output.samples[0], (std::vector<double>{16.0, 20.0}));
  EXPECT_EQ(output.samples[1], (std::vector<double>{24.0, 28.0}));
  // Processors read the chain's scratch copy, never the caller's input.
  EXPECT_NE(first->lastInput, static_cast<const double* const*>(input.channels));
  // The caller's input block must be unchanged after processing.
  EXPECT_EQ(input.samples[0], (std::vector<double>{1.0, 2.0}));
}

TEST(ProcessorChain, WithEveryProcessorInactiveTheInputPassesThrough)
{
  Log log;
  ProcessorChain chain;
  auto* off = new RecordingProcessor("off", &log);
  off->active = 0;
  chain.Append(off);
  chain.Configure(2, 0, 0.0);

  Block input({0.25, 0.5}, {0.75, 1.0});
  // The output is filled with 9.0 beforehand, so a missing copy would show.
  Block output({9.0, 9.0}, {9.0, 9.0});
  chain.Process(input.channels, output.channels, 2);

  EXPECT_EQ(output.samples[0], input.samples[0]);
  EXPECT_EQ(output.samples[1], input.samples[1]);
}

} // namespace
} // namespace velquin::aax
