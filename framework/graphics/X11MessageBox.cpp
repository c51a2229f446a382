// The drawn message box of the X11 back end: a dialog window over the editor with the text,
// wrapped, and one OK button.
#include "framework/graphics/X11Dialogs.h"
#include "framework/graphics/X11Surface.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace velquin {

namespace {

constexpr float kTextSize = 13.f;
constexpr float kPadding = 16.f;
constexpr float kMaxTextWidth = 420.f;
constexpr float kMinWidth = 220.f;
constexpr float kButtonW = 80.f;
constexpr float kButtonH = 26.f;

const IColor kBackground{255, 240, 240, 240};
const IColor kText{255, 20, 20, 20};
const IColor kButtonBorder{255, 110, 110, 110};
const IColor kButtonFace{255, 225, 225, 225};
const IColor kButtonPressed{255, 190, 200, 215};

constexpr long kBoxEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;

// Lines no wider than maxWidth points, broken between words; a word longer than a line keeps
// a line of its own.
std::vector<std::string> WrapText(FontStore* fonts, const IText& style, const std::string& text, float maxWidth)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size())
  {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    std::size_t pos = 0;
    while (pos < paragraph.size())
    {
      std::size_t next = paragraph.find(' ', pos);
      if (next == std::string::npos)
        next = paragraph.size();
      const std::string word = paragraph.substr(pos, next - pos);
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && fonts && fonts->Measure(style, candidate).width > maxWidth)
      {
        lines.push_back(line);
        line = word;
      }
      else
        line = candidate;
      pos = next + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The top-level window that holds the owner window: dialogs stay above it.
Window TopLevelOf(Display* display, Window window)
{
  Window current = window;
  for (;;)
  {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count))
      return current;
    if (children)
      XFree(children);
    if (parent == root || parent == 0)
      return current;
    current = parent;
  }
}

} // namespace

void RunX11MessageBox(const X11ModalContext& context, const std::string& text, const std::string& caption)
{
  Display* display = context.display;
  if (!display)
    return;
  const float s = context.scale;
  auto px = [s](float points) { return static_cast<int>(std::lround(points * s)); };
  const IText style(kTextSize, kText, context.fontFamily.c_str(), EAlign::Near, EVAlign::Top);

  const std::vector<std::string> lines = WrapText(context.fonts, style, text, kMaxTextWidth);
  float textW = 0.f;
  float lineAdvance = kTextSize * 1.3f;
  if (context.fonts)
  {
    for (const std::string& line : lines)
      textW = std::max(textW, context.fonts->Measure(style, line).width);
    const TextExtent one = context.fonts->Measure(style, "Ag");
    if (one.lineAdvance > 0.f)
      lineAdvance = one.lineAdvance;
  }
  const float textH = lineAdvance * static_cast<float>(lines.size());
  const float wPt = std::max(kMinWidth, textW + 2.f * kPadding);
  const float hPt = kPadding + textH + kPadding + kButtonH + kPadding;
  const IRECT button((wPt - kButtonW) / 2.f, hPt - kPadding - kButtonH, (wPt + kButtonW) / 2.f, hPt - kPadding);
  const int w = px(wPt), h = px(hPt);

  // Centred over the editor, inside the screen.
  const Window root = DefaultRootWindow(display);
  int ownerX = 0, ownerY = 0;
  Window child = 0;
  XWindowAttributes owner{};
  if (context.owner && XGetWindowAttributes(display, context.owner, &owner))
    XTranslateCoordinates(display, context.owner, root, 0, 0, &ownerX, &ownerY, &child);
  const int screen = DefaultScreen(display);
  const int x = std::clamp(ownerX + (owner.width - w) / 2, 0, std::max(0, DisplayWidth(display, screen) - w));
  const int y = std::clamp(ownerY + (owner.height - h) / 2, 0, std::max(0, DisplayHeight(display, screen) - h));

  X11Surface surface;
  if (!surface.Create(display, root, x, y, w, h, kBoxEvents, false))
    return;
  const Window window = surface.GetWindow();

  XStoreName(display, window, caption.c_str());
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
  Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dialogType), 1);
  if (context.owner)
    XSetTransientForHint(display, window, TopLevelOf(display, context.owner));
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSizeHints hints{};
  hints.flags = PPosition | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.min_width = hints.max_width = w;
  hints.min_height = hints.max_height = h;
  XSetWMNormalHints(display, window, &hints);

  Canvas canvas;
  canvas.Resize(w, h);
  bool pressed = false;
  auto draw = [&]() {
    canvas.SetClip(canvas.Bounds());
    canvas.Clear(canvas.Bounds(), kBackground);
    if (context.fonts)
      for (std::size_t i = 0; i < lines.size(); ++i)
      {
        const float top = kPadding + lineAdvance * static_cast<float>(i);
        context.fonts->Draw(canvas, style, lines[i], IRECT(kPadding, top, wPt - kPadding, top + lineAdvance), s,
                            IBlend());
      }
    canvas.FillRect(button.L * s, button.T * s, button.R * s, button.B * s, kButtonBorder, IBlend());
    canvas.FillRect(button.L * s + 1.f, button.T * s + 1.f, button.R * s - 1.f, button.B * s - 1.f,
                    pressed ? kButtonPressed : kButtonFace, IBlend());
    if (context.fonts)
      context.fonts->Draw(canvas, IText(kTextSize, kText, context.fontFamily.c_str()), "OK", button, s, IBlend());
    surface.Present(canvas, {canvas.Bounds()});
  };

  XMapRaised(display, window);
  bool done = false;
  while (!done)
  {
    XEvent event;
    XNextEvent(display, &event);
    if (event.xany.window != window)
    {
      if (context.otherWindowEvent && context.otherWindowEvent(event))
        break;
      continue;
    }
    const auto onButton = [&](int bx, int by) { return button.GetScaled(s).Contains(static_cast<float>(bx), static_cast<float>(by)); };
    switch (event.type)
    {
    case MapNotify:
      // Keys reach the box even where no window manager gives it the focus.
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      break;
    case Expose:
      if (event.xexpose.count == 0)
        draw();
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1 && onButton(event.xbutton.x, event.xbutton.y))
      {
        pressed = true;
        draw();
      }
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1 && pressed)
      {
        done = onButton(event.xbutton.x, event.xbutton.y);
        pressed = false;
        draw();
      }
      break;
    case KeyPress:
    {
      const KeySym keysym = XLookupKeysym(&event.xkey, 0);
      done = keysym == XK_Return || keysym == XK_KP_Enter || keysym == XK_Escape || keysym == XK_space;
      break;
    }
    case ClientMessage:
      done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
      break;
    default:
      break;
    }
  }
  surface.Destroy();
}

} // namespace velquin
