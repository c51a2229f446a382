#pragma once

#include "framework/graphics/Canvas.h"
#include "framework/graphics/PixelImage.h"

#include "framework/graphics/X11Headers.h"

#include <vector>

namespace velquin {

// An X11 window that shows a software canvas: areas of the canvas are converted to the
// window's pixel format in a client-side image and copied to the window, through shared memory
// when the server offers it on this connection, otherwise with XPutImage.
class X11Surface
{
public:
  X11Surface() = default;
  ~X11Surface();
  X11Surface(const X11Surface&) = delete;
  X11Surface& operator=(const X11Surface&) = delete;

  // Creates the window (not yet mapped). An override-redirect window is placed by us, not by a
  // window manager (menus). False when the window cannot be created.
  bool Create(Display* display, Window parent, int x, int y, int width, int height, long eventMask,
              bool overrideRedirect);
  void Destroy();
  // The window was destroyed by someone else (with the host's window it belonged to): nothing
  // is sent to it any more.
  void ForgetDestroyedWindow();

  Window GetWindow() const { return mWindow; }
  Display* GetDisplay() const { return mDisplay; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  bool UsesSharedMemory() const { return mShmAttached; }

  // Changes the window's size; the image follows at the next Present.
  void Resize(int width, int height);

  // Copies the areas of the canvas (canvas pixels) to the window. The canvas is premultiplied,
  // painted over an opaque background, so its colour channels are shown as they are.
  void Present(const Canvas& canvas, const std::vector<PixelRect>& areas);

private:
  bool EnsureImage();
  void ReleaseImage();
  bool CreateSharedImage();
  void Convert(const PixelImage& pixels, const PixelRect& area);

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  GC mGC = nullptr;
  Visual* mVisual = nullptr;
  int mDepth = 0;
  int mWidth = 0;
  int mHeight = 0;

  XImage* mImage = nullptr;
  std::vector<char> mPlainPixels; // owned pixel memory of a plain (not shared) image
  XShmSegmentInfo mShm{};
  bool mShmAttached = false;
  bool mShmRefused = false; // the server cannot reach our memory: plain images from now on
  int mRedShift = 16, mGreenShift = 8, mBlueShift = 0;
};

} // namespace velquin
