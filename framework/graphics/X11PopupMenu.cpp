// The drawn popup menu of the X11 back end: one override-redirect window per open (sub)menu,
// drawn with the editor's fonts, with the pointer and keyboard grabbed while it is open.
#include "framework/graphics/IPopupMenu.h"
#include "framework/graphics/X11Dialogs.h"
#include "framework/graphics/X11Surface.h"

#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velquin {

using namespace x11dialogs;

namespace {

const IColor kBackground{255, 242, 242, 242};
const IColor kBorder{255, 120, 120, 120};
const IColor kHighlight{255, 48, 96, 176};
const IColor kText{255, 20, 20, 20};
const IColor kHighlightText{255, 255, 255, 255};
const IColor kDisabledText{255, 150, 150, 150};
const IColor kSeparator{255, 200, 200, 200};

constexpr long kMenuEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                             KeyPressMask | StructureNotifyMask;
// How far the pointer moves before a button release counts as a choice: the release of the
// click that opened the menu must not choose the item that happens to lie under the pointer.
constexpr int kDragThresholdPx = 4;
constexpr int kGrabAttempts = 50;
constexpr useconds_t kGrabRetryMicroseconds = 10000;

struct Level
{
  IPopupMenu* menu = nullptr;
  X11Surface surface;
  Canvas canvas;
  std::vector<int> tops; // pixel top of each item, plus the bottom of the last one
  int x = 0, y = 0, w = 0, h = 0;
  int hot = -1;

  bool Contains(int rootX, int rootY) const { return rootX >= x && rootX < x + w && rootY >= y && rootY < y + h; }
  int ItemAt(int rootY) const
  {
    const int localY = rootY - y;
    for (std::size_t i = 0; i + 1 < tops.size(); ++i)
      if (localY >= tops[i] && localY < tops[i + 1])
        return static_cast<int>(i);
    return -1;
  }
};

class MenuSession
{
public:
  MenuSession(const X11ModalContext& context) : mContext(context)
  {
    const int screen = DefaultScreen(context.display);
    mScreenW = DisplayWidth(context.display, screen);
    mScreenH = DisplayHeight(context.display, screen);
  }

  ~MenuSession()
  {
    if (mGrabbed)
    {
      XUngrabPointer(mContext.display, CurrentTime);
      XUngrabKeyboard(mContext.display, CurrentTime);
    }
    mLevels.clear();
    XFlush(mContext.display);
  }

  IPopupMenu* Run(IPopupMenu& menu, const IRECT& anchor)
  {
    int ownerRootX = 0, ownerRootY = 0;
    Window child = 0;
    XTranslateCoordinates(mContext.display, mContext.owner, DefaultRootWindow(mContext.display), 0, 0, &ownerRootX,
                          &ownerRootY, &child);
    const int left = ownerRootX + static_cast<int>(std::lround(anchor.L));
    const int below = ownerRootY + static_cast<int>(std::lround(anchor.B));
    const int above = ownerRootY + static_cast<int>(std::lround(anchor.T));
    if (!Open(menu, left, below, above))
      return nullptr;
    if (!Grab())
      return nullptr;
    QueryPointer(mStartX, mStartY);

    for (;;)
    {
      XEvent event;
      XNextEvent(mContext.display, &event);
      if (!IsOurs(event.xany.window))
      {
        if (mContext.otherWindowEvent && mContext.otherWindowEvent(event))
          return nullptr;
        continue;
      }
      switch (event.type)
      {
      case Expose:
        if (event.xexpose.count == 0)
          for (auto& level : mLevels)
            if (level->surface.GetWindow() == event.xany.window)
              Draw(*level);
        break;
      case MotionNotify:
        while (XCheckTypedEvent(mContext.display, MotionNotify, &event)) {}
        Track(event.xmotion.x_root, event.xmotion.y_root);
        break;
      case ButtonPress:
        if (event.xbutton.button != Button1 && event.xbutton.button != Button3)
          break;
        if (!Inside(event.xbutton.x_root, event.xbutton.y_root))
          return nullptr; // a click elsewhere dismisses
        mPressedInside = true;
        break;
      case ButtonRelease:
        if (event.xbutton.button != Button1 && event.xbutton.button != Button3)
          break;
        if (!mPressedInside && !mMoved)
          break; // the end of the click that opened the menu
        if (IPopupMenu* chosen = ChooseAt(event.xbutton.x_root, event.xbutton.y_root))
          return chosen;
        break;
      case KeyPress:
        if (IPopupMenu* chosen = nullptr; HandleKey(event.xkey, chosen))
          return chosen;
        break;
      default:
        break;
      }
    }
  }

private:
  bool IsOurs(Window window) const
  {
    return std::any_of(mLevels.begin(), mLevels.end(),
                       [window](const auto& level) { return level->surface.GetWindow() == window; });
  }

  bool Inside(int rootX, int rootY) const
  {
    return std::any_of(mLevels.begin(), mLevels.end(),
                       [&](const auto& level) { return level->Contains(rootX, rootY); });
  }

  void QueryPointer(int& x, int& y)
  {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(mContext.display, DefaultRootWindow(mContext.display), &root, &child, &x, &y, &wx, &wy, &mask);
  }

  IText Style(const IColor& color) const
  {
    return IText(kMenuTextSize, color, mContext.fontFamily.c_str(), EAlign::Near, EVAlign::Middle);
  }

  int Px(float points) const { return static_cast<int>(std::lround(points * mContext.scale)); }

  // Opens a level with its top-left corner at (x, y) in root coordinates; `altY` is where its
  // bottom goes when there is no room below.
  bool Open(IPopupMenu& menu, int x, int y, int altBottom)
  {
    auto level = std::make_unique<Level>();
    level->menu = &menu;
    float widest = 0.f;
    int top = Px(2.f);
    for (int i = 0; i < menu.NItems(); ++i)
    {
      const IPopupMenu::Item* item = menu.GetItem(i);
      level->tops.push_back(top);
      if (item->GetIsSeparator())
      {
        top += Px(kMenuSeparatorHeight);
        continue;
      }
      top += Px(kMenuItemHeight);
      if (mContext.fonts)
        widest = std::max(widest, mContext.fonts->Measure(Style(kText), item->GetText()).width);
    }
    level->tops.push_back(top);
    level->h = std::max(top + Px(2.f), Px(kMenuItemHeight));
    level->w = std::max(Px(kMenuCheckColumn + widest + kMenuArrowColumn), Px(kMenuMinWidth));

    level->x = std::clamp(x, 0, std::max(0, mScreenW - level->w));
    level->y = y + level->h <= mScreenH ? y : std::max(0, altBottom - level->h);
    if (!level->surface.Create(mContext.display, DefaultRootWindow(mContext.display), level->x, level->y, level->w,
                               level->h, kMenuEvents, true))
      return false;
    level->canvas.Resize(level->w, level->h);
    XMapRaised(mContext.display, level->surface.GetWindow());
    // Override-redirect: no window manager stands between, the window is viewable once the
    // server has handled the request.
    XSync(mContext.display, False);
    Draw(*level);
    mLevels.push_back(std::move(level));
    return true;
  }

  bool Grab()
  {
    const Window window = mLevels.front()->surface.GetWindow();
    // owner_events: pointer events over a submenu window go to that window. Another client may
    // hold a grab for a moment (the host finishing a click): try for a little while.
    const bool pointer = Retrying([&] {
      return XGrabPointer(mContext.display, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                          GrabModeAsync, GrabModeAsync, kX11None, kX11None, CurrentTime);
    });
    if (!pointer)
      return false;
    // Not owner_events for keys: with it, a key pressed while the pointer is over the editor goes
    // to the editor's window, and the menu never sees its arrow keys. The keyboard can be held by
    // another client for a moment just as the pointer can; a menu that never gets it still works
    // with the pointer.
    Retrying([&] { return XGrabKeyboard(mContext.display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime); });
    mGrabbed = true;
    return true;
  }

  template <typename GrabCall>
  static bool Retrying(GrabCall grab)
  {
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt)
    {
      if (grab() == GrabSuccess)
        return true;
      usleep(kGrabRetryMicroseconds);
    }
    return false;
  }

  void Draw(Level& level)
  {
    Canvas& c = level.canvas;
    c.SetClip(c.Bounds());
    c.Clear(c.Bounds(), kBorder);
    c.Clear({1, 1, level.w - 1, level.h - 1}, kBackground);
    const float s = mContext.scale;
    for (int i = 0; i < level.menu->NItems(); ++i)
    {
      const IPopupMenu::Item* item = level.menu->GetItem(i);
      const int top = level.tops[static_cast<std::size_t>(i)];
      const int bottom = level.tops[static_cast<std::size_t>(i) + 1];
      if (item->GetIsSeparator())
      {
        const int mid = (top + bottom) / 2;
        c.Clear({Px(4.f), mid, level.w - Px(4.f), mid + 1}, kSeparator);
        continue;
      }
      const bool hot = i == level.hot && item->GetEnabled();
      if (hot)
        c.Clear({1, top, level.w - 1, bottom}, kHighlight);
      const IColor textColor = !item->GetEnabled() ? kDisabledText : hot ? kHighlightText : kText;
      const IRECT row(0.f, top / s, level.w / s, bottom / s);
      if (item->GetChecked())
      {
        const float m = row.MH();
        c.FillRect(7.f * s, (m - 4.f) * s, 15.f * s, (m + 4.f) * s, textColor, IBlend());
      }
      if (mContext.fonts)
      {
        mContext.fonts->Draw(c, Style(textColor), item->GetText(),
                             IRECT(kMenuCheckColumn, row.T, row.R - kMenuArrowColumn, row.B), s, IBlend());
        if (item->GetSubmenu())
          mContext.fonts->Draw(c, Style(textColor), ">", IRECT(row.R - kMenuArrowColumn + 6.f, row.T, row.R, row.B), s,
                               IBlend());
      }
    }
    level.surface.Present(c, {c.Bounds()});
  }

  void CloseDeeperThan(std::size_t depth)
  {
    while (mLevels.size() > depth + 1)
      mLevels.pop_back();
  }

  void SetHot(std::size_t depth, int item)
  {
    Level& level = *mLevels[depth];
    if (level.hot == item)
      return;
    level.hot = item;
    Draw(level);
  }

  void Track(int rootX, int rootY)
  {
    if (std::abs(rootX - mStartX) > kDragThresholdPx || std::abs(rootY - mStartY) > kDragThresholdPx)
      mMoved = true;
    // Deepest level first: submenus lie over their parents.
    for (std::size_t d = mLevels.size(); d-- > 0;)
    {
      Level& level = *mLevels[d];
      if (!level.Contains(rootX, rootY))
        continue;
      const int item = level.ItemAt(rootY);
      const bool sameBranch = item >= 0 && item == level.hot && mLevels.size() > d + 1;
      if (!sameBranch)
        CloseDeeperThan(d);
      SetHot(d, item);
      if (!sameBranch && item >= 0)
        OpenSubmenuOf(d, item);
      return;
    }
  }

  void OpenSubmenuOf(std::size_t depth, int item)
  {
    Level& level = *mLevels[depth];
    const IPopupMenu::Item* entry = level.menu->GetItem(item);
    if (!entry || !entry->GetSubmenu() || !entry->GetEnabled())
      return;
    const int top = level.y + level.tops[static_cast<std::size_t>(item)];
    Open(*entry->GetSubmenu(), level.x + level.w - Px(2.f), top, top + Px(kMenuItemHeight));
  }

  IPopupMenu* ChooseAt(int rootX, int rootY)
  {
    for (std::size_t d = mLevels.size(); d-- > 0;)
    {
      Level& level = *mLevels[d];
      if (!level.Contains(rootX, rootY))
        continue;
      return Choose(level, level.ItemAt(rootY));
    }
    return nullptr;
  }

  static IPopupMenu* Choose(Level& level, int item)
  {
    const IPopupMenu::Item* entry = level.menu->GetItem(item);
    if (!entry || !entry->GetIsChoosable())
      return nullptr;
    level.menu->SetChosenItemIdx(item);
    return level.menu;
  }

  // True when the menu is done; `chosen` is then the choice or nullptr.
  bool HandleKey(XKeyEvent& event, IPopupMenu*& chosen)
  {
    const KeySym keysym = XLookupKeysym(&event, 0);
    Level& level = *mLevels.back();
    const int n = level.menu->NItems();
    switch (keysym)
    {
    case XK_Escape: chosen = nullptr; return true;
    case XK_Return:
    case XK_KP_Enter:
      chosen = Choose(level, level.hot);
      if (chosen)
        return true;
      if (level.hot >= 0)
        OpenSubmenuOf(mLevels.size() - 1, level.hot);
      return false;
    case XK_Left:
      if (mLevels.size() > 1)
        mLevels.pop_back();
      return false;
    case XK_Right:
      if (level.hot >= 0)
        OpenSubmenuOf(mLevels.size() - 1, level.hot);
      return false;
    case XK_Up:
    case XK_Down:
    {
      const int step = keysym == XK_Down ? 1 : -1;
      int item = level.hot;
      for (int tries = 0; tries < n; ++tries)
      {
        item = item < 0 ? (step > 0 ? 0 : n - 1) : (item + step + n) % n;
        if (!level.menu->GetItem(item)->GetIsSeparator())
          break;
      }
      SetHot(mLevels.size() - 1, item);
      return false;
    }
    default: return false;
    }
  }

  const X11ModalContext& mContext;
  std::vector<std::unique_ptr<Level>> mLevels;
  int mScreenW = 0, mScreenH = 0;
  int mStartX = 0, mStartY = 0;
  bool mMoved = false;
  bool mPressedInside = false;
  bool mGrabbed = false;
};

} // namespace

IPopupMenu* RunX11PopupMenu(const X11ModalContext& context, IPopupMenu& menu, const IRECT& anchorPixels)
{
  if (!context.display || !context.owner || menu.NItems() == 0)
    return nullptr;
  MenuSession session(context);
  return session.Run(menu, anchorPixels);
}

} // namespace velquin
