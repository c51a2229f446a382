#include "framework/graphics/TextEditModel.h"

#include "framework/graphics/Utf8.h"

#include <algorithm>

namespace velquin {

namespace {

struct EditBuffer
{
  std::u32string text;
  std::vector<float> offsets{0.f};
  int maxLength = 0;
  TextEditModel::MeasureFunc measure;

  void Remeasure()
  {
    offsets = measure ? measure(text) : std::vector<float>(text.size() + 1, 0.f);
    if (offsets.size() != text.size() + 1)
      offsets.assign(text.size() + 1, 0.f);
  }
};

} // namespace

} // namespace velquin

// The editing engine works on our buffer through these hooks. Special keys carry a bit that no
// Unicode code point has, so they never insert text.
#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_STRING velquin::EditBuffer
#define STB_TEXTEDIT_UNDOSTATECOUNT 64
#define STB_TEXTEDIT_UNDOCHARCOUNT 512
#define STB_TEXTEDIT_K_SHIFT 0x40000000
#define VELQUIN_K 0x20000000
#define STB_TEXTEDIT_K_LEFT (VELQUIN_K | 1)
#define STB_TEXTEDIT_K_RIGHT (VELQUIN_K | 2)
#define STB_TEXTEDIT_K_UP (VELQUIN_K | 3)
#define STB_TEXTEDIT_K_DOWN (VELQUIN_K | 4)
#define STB_TEXTEDIT_K_LINESTART (VELQUIN_K | 5)
#define STB_TEXTEDIT_K_LINEEND (VELQUIN_K | 6)
#define STB_TEXTEDIT_K_TEXTSTART (VELQUIN_K | 7)
#define STB_TEXTEDIT_K_TEXTEND (VELQUIN_K | 8)
#define STB_TEXTEDIT_K_DELETE (VELQUIN_K | 9)
#define STB_TEXTEDIT_K_BACKSPACE (VELQUIN_K | 10)
#define STB_TEXTEDIT_K_UNDO (VELQUIN_K | 11)
#define STB_TEXTEDIT_K_REDO (VELQUIN_K | 12)
#define STB_TEXTEDIT_K_PGUP (VELQUIN_K | 13)
#define STB_TEXTEDIT_K_PGDOWN (VELQUIN_K | 14)
#define STB_TEXTEDIT_STRINGLEN(obj) static_cast<int>((obj)->text.size())
#define STB_TEXTEDIT_GETCHAR(obj, i) ((obj)->text[static_cast<std::size_t>(i)])
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_KEYTOTEXT(k) (((k) & (VELQUIN_K | STB_TEXTEDIT_K_SHIFT)) ? -1 : (k))
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) velquin_textedit_width(obj, n, i)
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) velquin_textedit_layout(r, obj, n)
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) velquin_textedit_delete(obj, i, n)
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) velquin_textedit_insert(obj, i, c, n)

// Declarations first: the hooks below need the row type, the engine needs the hooks.
#include <stb_textedit.h>

namespace {

float velquin_textedit_width(velquin::EditBuffer* b, int lineStart, int i)
{
  const auto k = static_cast<std::size_t>(lineStart + i);
  return k + 1 < b->offsets.size() ? b->offsets[k + 1] - b->offsets[k] : 0.f;
}

void velquin_textedit_layout(StbTexteditRow* r, velquin::EditBuffer* b, int lineStart)
{
  // One line holds everything.
  r->x0 = 0.f;
  r->x1 = b->offsets.back();
  r->baseline_y_delta = 1.f;
  r->ymin = 0.f;
  r->ymax = 1.f;
  r->num_chars = static_cast<int>(b->text.size()) - lineStart;
}

void velquin_textedit_delete(velquin::EditBuffer* b, int pos, int n)
{
  b->text.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
  b->Remeasure();
}

int velquin_textedit_insert(velquin::EditBuffer* b, int pos, const char32_t* chars, int n)
{
  if (b->maxLength > 0 && static_cast<int>(b->text.size()) + n > b->maxLength)
    return 0;
  b->text.insert(static_cast<std::size_t>(pos), chars, static_cast<std::size_t>(n));
  b->Remeasure();
  return 1;
}

} // namespace

#define STB_TEXTEDIT_IMPLEMENTATION
#include <stb_textedit.h>

namespace velquin {

struct TextEditModel::Impl
{
  EditBuffer buffer;
  STB_TexteditState state{};
};

TextEditModel::TextEditModel(MeasureFunc measure) : mImpl(std::make_unique<Impl>())
{
  mImpl->buffer.measure = std::move(measure);
  stb_textedit_initialize_state(&mImpl->state, 1);
}

TextEditModel::~TextEditModel() = default;

void TextEditModel::Reset(const std::string& utf8, int maxLength)
{
  EditBuffer& b = mImpl->buffer;
  b.maxLength = std::max(maxLength, 0);
  b.text.clear();
  for (char32_t c : DecodeUtf8(utf8))
    if (c != U'\n' && c != U'\r')
      b.text.push_back(c);
  if (b.maxLength > 0 && static_cast<int>(b.text.size()) > b.maxLength)
    b.text.resize(static_cast<std::size_t>(b.maxLength));
  b.Remeasure();
  stb_textedit_initialize_state(&mImpl->state, 1);
  SelectAll();
}

std::string TextEditModel::GetUtf8() const { return EncodeUtf8(mImpl->buffer.text); }
const std::u32string& TextEditModel::GetText() const { return mImpl->buffer.text; }
int TextEditModel::Cursor() const { return mImpl->state.cursor; }
int TextEditModel::SelectionStart() const { return std::min(mImpl->state.select_start, mImpl->state.select_end); }
int TextEditModel::SelectionEnd() const { return std::max(mImpl->state.select_start, mImpl->state.select_end); }
const std::vector<float>& TextEditModel::Offsets() const { return mImpl->buffer.offsets; }

void TextEditModel::SelectAll()
{
  mImpl->state.select_start = 0;
  mImpl->state.select_end = static_cast<int>(mImpl->buffer.text.size());
  mImpl->state.cursor = mImpl->state.select_end;
}

bool TextEditModel::Key(const IKeyPress& key)
{
  const int shift = key.S ? STB_TEXTEDIT_K_SHIFT : 0;
  int code = 0;
  switch (key.key)
  {
    case EKey::Left: code = STB_TEXTEDIT_K_LEFT; break;
    case EKey::Right: code = STB_TEXTEDIT_K_RIGHT; break;
    case EKey::Home: code = STB_TEXTEDIT_K_LINESTART; break;
    case EKey::End: code = STB_TEXTEDIT_K_LINEEND; break;
    case EKey::Delete: code = STB_TEXTEDIT_K_DELETE; break;
    case EKey::Backspace: code = STB_TEXTEDIT_K_BACKSPACE; break;
    case EKey::Up:
    case EKey::Down: return true; // one line: nowhere to go
    case EKey::Enter:
    case EKey::Escape:
    case EKey::Tab: return false;
    case EKey::None: break;
  }
  if (code != 0)
  {
    stb_textedit_key(&mImpl->buffer, &mImpl->state, code | shift);
    return true;
  }
  if (key.C)
  {
    if (key.utf8 == "a" || key.utf8 == "A")
      SelectAll();
    else if (key.utf8 == "z" || key.utf8 == "Z")
      stb_textedit_key(&mImpl->buffer, &mImpl->state, key.S ? STB_TEXTEDIT_K_REDO : STB_TEXTEDIT_K_UNDO);
    return true;
  }
  for (char32_t c : DecodeUtf8(key.utf8))
    if (c >= 0x20 && c != 0x7F) // typed text only, no control characters
      stb_textedit_key(&mImpl->buffer, &mImpl->state, static_cast<int>(c));
  return true;
}

void TextEditModel::Click(float x)
{
  stb_textedit_click(&mImpl->buffer, &mImpl->state, x, 0.5f);
}

void TextEditModel::Drag(float x)
{
  stb_textedit_drag(&mImpl->buffer, &mImpl->state, x, 0.5f);
}

} // namespace velquin
