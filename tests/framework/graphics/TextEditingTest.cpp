#include "framework/graphics/TextEditModel.h"
#include "framework/graphics/Utf8.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// Every character is 10 units wide.
TextEditModel MakeModel()
{
  return TextEditModel([](std::u32string_view line) {
    std::vector<float> offsets(line.size() + 1);
    for (std::size_t i = 0; i < offsets.size(); ++i)
      offsets[i] = 10.f * static_cast<float>(i);
    return offsets;
  });
}

IKeyPress Key(EKey key, bool shift = false) { return IKeyPress("", key, shift); }

} // namespace

TEST(TextEditModel, StartsWithEverythingSelectedSoTypingReplacesIt)
{
  TextEditModel m = MakeModel();
  m.Reset("-12.5", 0);
  EXPECT_EQ(m.SelectionStart(), 0);
  EXPECT_EQ(m.SelectionEnd(), 5);
  m.Key(IKeyPress("3"));
  EXPECT_EQ(m.GetUtf8(), "3");
}

TEST(TextEditModel, EditsWithTheUsualKeys)
{
  TextEditModel m = MakeModel();
  m.Reset("abcd", 0);
  m.Key(Key(EKey::End));
  m.Key(Key(EKey::Backspace));
  EXPECT_EQ(m.GetUtf8(), "abc");
  m.Key(Key(EKey::Home));
  m.Key(Key(EKey::Delete));
  EXPECT_EQ(m.GetUtf8(), "bc");
  m.Key(Key(EKey::Right));
  m.Key(IKeyPress("X"));
  EXPECT_EQ(m.GetUtf8(), "bXc");
  m.Key(Key(EKey::Left, true));
  m.Key(Key(EKey::Left, true));
  EXPECT_EQ(m.SelectionEnd() - m.SelectionStart(), 2);
  m.Key(IKeyPress("y"));
  EXPECT_EQ(m.GetUtf8(), "yc");
  m.Key(IKeyPress("z", EKey::None, false, true)); // undo the typing
  EXPECT_EQ(m.GetUtf8(), "c");
  m.Key(IKeyPress("z", EKey::None, false, true)); // and the replaced selection
  EXPECT_EQ(m.GetUtf8(), "bXc");
  m.Key(IKeyPress("a", EKey::None, false, true)); // select all
  m.Key(Key(EKey::Backspace));
  EXPECT_EQ(m.GetUtf8(), "");
}

TEST(TextEditModel, LeavesEnterEscapeAndTabToTheCaller)
{
  TextEditModel m = MakeModel();
  m.Reset("1", 0);
  EXPECT_FALSE(m.Key(Key(EKey::Enter)));
  EXPECT_FALSE(m.Key(Key(EKey::Escape)));
  EXPECT_FALSE(m.Key(Key(EKey::Tab)));
  EXPECT_EQ(m.GetUtf8(), "1");
}

TEST(TextEditModel, TakesNoControlCharactersAndNoMoreThanTheLimit)
{
  TextEditModel m = MakeModel();
  m.Reset("", 4);
  m.Key(IKeyPress("1\t2\n3\x7f"));
  EXPECT_EQ(m.GetUtf8(), "123");
  m.Key(IKeyPress("45"));
  EXPECT_EQ(m.GetUtf8(), "1234");
  m.Reset("abcdefgh", 4);
  EXPECT_EQ(m.GetUtf8(), "abcd");
  m.Reset("two\nlines", 0);
  EXPECT_EQ(m.GetUtf8(), "twolines");
}

TEST(TextEditModel, PlacesTheCaretWherePressedAndSelectsByDragging)
{
  TextEditModel m = MakeModel();
  m.Reset("abcdef", 0);
  m.Click(21.f); // inside the third character, nearer its left edge
  EXPECT_EQ(m.Cursor(), 2);
  EXPECT_EQ(m.SelectionStart(), m.SelectionEnd());
  m.Drag(49.f);
  EXPECT_EQ(m.SelectionStart(), 2);
  EXPECT_EQ(m.SelectionEnd(), 5);
}

TEST(TextEditModel, CountsCharactersNotBytes)
{
  TextEditModel m = MakeModel();
  m.Reset("5 \xC2\xB5s", 0); // "5 µs"
  EXPECT_EQ(m.GetText().size(), 4u);
  m.Key(Key(EKey::End));
  m.Key(Key(EKey::Left));
  m.Key(Key(EKey::Backspace));
  EXPECT_EQ(m.GetUtf8(), "5 s");
}

TEST(Utf8, DecodesMalformedBytesAsReplacementCharacters)
{
  EXPECT_EQ(DecodeUtf8("a\xC3\xA9"), U"a\u00E9");
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x8E\xB5"), U"\U0001F3B5");
  EXPECT_EQ(DecodeUtf8("\xC3"), U"\uFFFD");             // cut short
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), U"\uFFFD\uFFFD");   // overlong
  EXPECT_EQ(DecodeUtf8("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD"); // surrogate
  EXPECT_EQ(DecodeUtf8("\xFF" "b"), U"\uFFFDb");
  EXPECT_EQ(EncodeUtf8(U"a\u00E9\U0001F3B5"), "a\xC3\xA9\xF0\x9F\x8E\xB5");
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Velquin \xE2\x80\x93 2.1")), "Velquin \xE2\x80\x93 2.1");
}
