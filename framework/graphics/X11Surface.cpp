#include "framework/graphics/X11Surface.h"

#include "framework/graphics/X11ErrorTrap.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace velquin {

namespace {

int ShiftOf(unsigned long mask)
{
  return mask == 0 ? 0 : std::countr_zero(mask);
}

} // namespace

X11Surface::~X11Surface()
{
  Destroy();
}

bool X11Surface::Create(Display* display, Window parent, int x, int y, int width, int height, long eventMask,
                        bool overrideRedirect)
{
  Destroy();
  if (!display || width <= 0 || height <= 0)
    return false;
  mDisplay = display;
  const int screen = DefaultScreen(display);
  mVisual = DefaultVisual(display, screen);
  mDepth = DefaultDepth(display, screen);
  if (mVisual->c_class != TrueColor && mVisual->c_class != DirectColor)
  {
    mDisplay = nullptr;
    return false; // palette displays are not worth supporting any more
  }
  mRedShift = ShiftOf(mVisual->red_mask);
  mGreenShift = ShiftOf(mVisual->green_mask);
  mBlueShift = ShiftOf(mVisual->blue_mask);

  XSetWindowAttributes attributes{};
  attributes.event_mask = eventMask;
  attributes.override_redirect = overrideRedirect ? True : False;
  attributes.colormap = DefaultColormap(display, screen);
  attributes.border_pixel = 0;
  attributes.background_pixmap = kX11None; // we paint every pixel ourselves: no flash of a background
  // The host's window may use another visual than ours, so colormap and border are given.
  mWindow = XCreateWindow(display, parent, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                          mDepth, InputOutput, mVisual,
                          CWEventMask | CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap, &attributes);
  if (!mWindow)
  {
    mDisplay = nullptr;
    return false;
  }
  mGC = XCreateGC(display, mWindow, 0, nullptr);
  mWidth = width;
  mHeight = height;
  return true;
}

void X11Surface::Destroy()
{
  if (!mDisplay)
    return;
  ReleaseImage();
  if (mGC)
    XFreeGC(mDisplay, mGC);
  if (mWindow)
    XDestroyWindow(mDisplay, mWindow);
  XFlush(mDisplay);
  mGC = nullptr;
  mWindow = 0;
  mDisplay = nullptr;
  mWidth = mHeight = 0;
}

void X11Surface::ForgetDestroyedWindow()
{
  if (!mDisplay)
    return;
  ReleaseImage();
  if (mGC)
    XFreeGC(mDisplay, mGC);
  mGC = nullptr;
  mWindow = 0;
}

void X11Surface::Resize(int width, int height)
{
  if (!mDisplay || !mWindow || width <= 0 || height <= 0 || (width == mWidth && height == mHeight))
    return;
  mWidth = width;
  mHeight = height;
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void X11Surface::ReleaseImage()
{
  if (!mImage)
    return;
  if (mShmAttached)
  {
    XShmDetach(mDisplay, &mShm);
    XSync(mDisplay, False);
    shmdt(mShm.shmaddr);
    mShmAttached = false;
    mShm = {};
  }
  mImage->data = nullptr; // the memory is ours (shared segment or vector), not Xlib's
  XDestroyImage(mImage);
  mImage = nullptr;
  mPlainPixels.clear();
  mPlainPixels.shrink_to_fit();
}

bool X11Surface::CreateSharedImage()
{
  if (mShmRefused || !XShmQueryExtension(mDisplay))
    return false;
  XImage* image = XShmCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, nullptr, &mShm,
                                  static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight));
  if (!image)
    return false;
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(mHeight);
  mShm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (mShm.shmid < 0)
  {
    XDestroyImage(image);
    mShm = {};
    return false;
  }
  mShm.shmaddr = static_cast<char*>(shmat(mShm.shmid, nullptr, 0));
  if (mShm.shmaddr == reinterpret_cast<char*>(-1))
  {
    shmctl(mShm.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    mShm = {};
    return false;
  }
  image->data = mShm.shmaddr;
  mShm.readOnly = False;

  // XShmAttach reports failure (a server on another machine cannot see our memory) only as a
  // protocol error.
  X11ErrorTrap trap(mDisplay);
  trap.SyncAndCheck();
  const Status attached = XShmAttach(mDisplay, &mShm);
  const bool attachFailed = trap.SyncAndCheck();
  // Marked for removal now: the segment goes away with the last detach, even if we crash.
  shmctl(mShm.shmid, IPC_RMID, nullptr);

  if (!attached || attachFailed)
  {
    shmdt(mShm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    mShm = {};
    mShmRefused = true;
    return false;
  }
  mImage = image;
  mShmAttached = true;
  return true;
}

bool X11Surface::EnsureImage()
{
  if (mImage && mImage->width == mWidth && mImage->height == mHeight)
    return true;
  ReleaseImage();
  if (CreateSharedImage())
    return true;
  XImage* image = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 32, 0);
  if (!image)
    return false;
  mPlainPixels.assign(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(mHeight), 0);
  image->data = mPlainPixels.data();
  mImage = image;
  return true;
}

void X11Surface::Convert(const PixelImage& pixels, const PixelRect& area)
{
  const unsigned long redMax = mVisual->red_mask >> mRedShift;
  const unsigned long greenMax = mVisual->green_mask >> mGreenShift;
  const unsigned long blueMax = mVisual->blue_mask >> mBlueShift;
  const bool eightBitChannels = redMax == 255 && greenMax == 255 && blueMax == 255;
  const bool nativeWords = mImage->bits_per_pixel == 32 &&
                           (mImage->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
  for (int y = area.t; y < area.b; ++y)
  {
    const std::uint8_t* src = pixels.Row(y) + static_cast<std::size_t>(area.l) * 4;
    if (eightBitChannels && nativeWords)
    {
      auto* dst = reinterpret_cast<std::uint32_t*>(mImage->data + static_cast<std::size_t>(y) * mImage->bytes_per_line) +
                  area.l;
      for (int x = area.l; x < area.r; ++x, src += 4)
        *dst++ = (std::uint32_t{src[0]} << mRedShift) | (std::uint32_t{src[1]} << mGreenShift) |
                 (std::uint32_t{src[2]} << mBlueShift);
      continue;
    }
    for (int x = area.l; x < area.r; ++x, src += 4)
    {
      const unsigned long pixel = ((src[0] * redMax / 255) << mRedShift) | ((src[1] * greenMax / 255) << mGreenShift) |
                                  ((src[2] * blueMax / 255) << mBlueShift);
      XPutPixel(mImage, x, y, pixel);
    }
  }
}

void X11Surface::Present(const Canvas& canvas, const std::vector<PixelRect>& areas)
{
  if (!mDisplay || !mWindow || areas.empty() || !EnsureImage())
    return;
  const PixelRect limit = canvas.Bounds().Intersect({0, 0, mWidth, mHeight});
  bool any = false;
  for (const PixelRect& requested : areas)
  {
    const PixelRect area = requested.Intersect(limit);
    if (area.Empty())
      continue;
    Convert(canvas.Pixels(), area);
    const auto w = static_cast<unsigned>(area.r - area.l);
    const auto h = static_cast<unsigned>(area.b - area.t);
    if (mShmAttached)
      XShmPutImage(mDisplay, mWindow, mGC, mImage, area.l, area.t, area.l, area.t, w, h, False);
    else
      XPutImage(mDisplay, mWindow, mGC, mImage, area.l, area.t, area.l, area.t, w, h);
    any = true;
  }
  if (!any)
    return;
  // The server reads shared memory after the request: wait for it before we write there again.
  if (mShmAttached)
    XSync(mDisplay, False);
  else
    XFlush(mDisplay);
}

} // namespace velquin
