#include "WinTestSupport.h"

#include "framework/platform/SharedIdleTimer.h"

#include <winternl.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace velquin::test {

namespace {

constexpr wchar_t kHostClass[] = L"VelquinTestHostWindow";

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterHostClass()
{
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kHostClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

BOOL CALLBACK CountChild(HWND, LPARAM counter)
{
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

bool SystemHelperWindow(HWND window)
{
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  const std::wstring className = name;
  return className == L"IME" || className == L"OleMainThreadWndClass";
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM counter)
{
  if (SystemHelperWindow(window))
    return TRUE;
  ++*reinterpret_cast<int*>(counter);
  EnumChildWindows(window, CountChild, counter); // every descendant
  return TRUE;
}

} // namespace

bool WindowsCanBeShown(std::string& why)
{
  // Under wine the window system is the X server that DISPLAY names (the test script starts one).
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool underWine = ntdll && GetProcAddress(ntdll, "wine_get_version");
  char display[256] = {};
  if (underWine && GetEnvironmentVariableA("DISPLAY", display, sizeof(display)) == 0)
  {
    why = "wine has no X display (DISPLAY is not set)";
    return false;
  }
  TestHostWindow probe(16, 16);
  if (!probe.Ok())
  {
    why = "no window can be created";
    return false;
  }
  return true;
}

TestHostWindow::TestHostWindow(int width, int height)
{
  RegisterHostClass();
  mHwnd = CreateWindowExW(0, kHostClass, L"Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                          nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  DispatchPendingMessages();
}

TestHostWindow::~TestHostWindow()
{
  Destroy();
}

void TestHostWindow::Destroy()
{
  if (mHwnd)
    DestroyWindow(mHwnd);
  mHwnd = nullptr;
  DispatchPendingMessages();
}

void TestHostWindow::Resize(int width, int height)
{
  if (mHwnd)
    SetWindowPos(mHwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<HWND> TestHostWindow::Children() const
{
  std::vector<HWND> children;
  if (!mHwnd)
    return children;
  for (HWND child = GetWindow(mHwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  return children;
}

HWND TestHostWindow::FirstChild() const
{
  return mHwnd ? GetWindow(mHwnd, GW_CHILD) : nullptr;
}

bool ClientSize(HWND window, int& width, int& height)
{
  RECT rect{};
  if (!window || !GetClientRect(window, &rect))
    return false;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  return true;
}

PixelImage Screenshot(HWND window)
{
  PixelImage image;
  int width = 0, height = 0;
  if (!ClientSize(window, width, height) || width <= 0 || height <= 0)
    return image;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(window);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  HBITMAP section = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (section && bits)
  {
    HGDIOBJ old = SelectObject(memoryDc, section);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    const auto* src = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
    {
      image.rgba[i * 4 + 0] = static_cast<std::uint8_t>(src[i] >> 16);
      image.rgba[i * 4 + 1] = static_cast<std::uint8_t>(src[i] >> 8);
      image.rgba[i * 4 + 2] = static_cast<std::uint8_t>(src[i]);
      image.rgba[i * 4 + 3] = 255;
    }
    SelectObject(memoryDc, old);
  }
  if (section)
    DeleteObject(section);
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
  return image;
}

bool IsSharedIdleTimerWindow(HWND window)
{
  wchar_t name[64] = {};
  return window && GetClassNameW(window, name, 64) > 0 &&
         std::wstring(name) == platform::SharedIdleTimerWindowClass();
}

int DispatchPendingMessages()
{
  int timers = 0;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
  {
    // The plug-in instances' idle timer ticks as long as an instance lives: not counted.
    if (msg.message == WM_TIMER && !IsSharedIdleTimerWindow(msg.hwnd))
      ++timers;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return timers;
}

bool PumpUntil(const std::function<void()>& idle, const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end)
  {
    DispatchPendingMessages();
    if (idle)
      idle();
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DispatchPendingMessages();
  return done();
}

void PumpFor(const std::function<void()>& idle, std::chrono::milliseconds duration)
{
  PumpUntil(idle, [] { return false; }, duration);
}

void SendMouse(HWND window, UINT message, int x, int y, WPARAM keys)
{
  SendMessageW(window, message, keys, MAKELPARAM(x, y));
}

void SendKey(HWND window, UINT virtualKey)
{
  SendMessageW(window, WM_KEYDOWN, virtualKey, 1);
  SendMessageW(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void SendText(HWND window, const std::string& ascii)
{
  for (char c : ascii)
    SendMessageW(window, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
}

int CountThreadWindows()
{
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountTopLevel, reinterpret_cast<LPARAM>(&count));
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId() && !SystemHelperWindow(window))
      ++count;
  return count;
}

std::vector<HWND> ThreadWindowsOfClass(const wchar_t* className)
{
  struct Search
  {
    const wchar_t* name;
    std::vector<HWND> found;
  } search{className, {}};
  EnumThreadWindows(
    GetCurrentThreadId(),
    [](HWND window, LPARAM data) -> BOOL {
      auto* s = reinterpret_cast<Search*>(data);
      wchar_t name[64] = {};
      GetClassNameW(window, name, 64);
      if (std::wstring(name) == s->name)
        s->found.push_back(window);
      return TRUE;
    },
    reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int CountThreadWindowsOfClass(const wchar_t* className)
{
  return static_cast<int>(ThreadWindowsOfClass(className).size());
}

HWND TopWindowOfClass(const wchar_t* className)
{
  for (HWND window : ThreadWindowsOfClass(className))
    if (IsWindowVisible(window))
      return window;
  return nullptr;
}

DWORD GdiObjectCount()
{
  if (const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
    return counted;
  // Wine answers 0 (not implemented). Its GDI handle table, published in the process block as
  // the system's is, has an entry for every live object: 64-bit layout, 24 bytes an entry, the
  // object type in byte 14, 0 for a free entry. Under wine the table is the process's own.
  constexpr std::size_t kPebGdiHandleTable = 0xF8;
  constexpr std::size_t kEntryBytes = 24;
  constexpr std::size_t kEntryTypeByte = 14;
  constexpr std::size_t kEntries = 0x10000;
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryProcess>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0)
    return 0;
  const auto* peb = reinterpret_cast<const std::uint8_t*>(basic.PebBaseAddress);
  const auto* table = peb ? *reinterpret_cast<const std::uint8_t* const*>(peb + kPebGdiHandleTable) : nullptr;
  if (!table)
    return 0;
  DWORD live = 0;
  for (std::size_t i = 0; i < kEntries; ++i)
    live += table[i * kEntryBytes + kEntryTypeByte] != 0 ? 1 : 0;
  return live;
}

Rgb PixelOf(const PixelImage& image, int x, int y)
{
  const std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2]};
}

int DifferingPixels(const PixelImage& a, const PixelImage& b, int l, int t, int r, int bottom, int tolerance)
{
  int count = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x)
    {
      const Rgb pa = PixelOf(a, x, y);
      const Rgb pb = PixelOf(b, x, y);
      if (std::abs(pa.r - pb.r) > tolerance || std::abs(pa.g - pb.g) > tolerance || std::abs(pa.b - pb.b) > tolerance)
        ++count;
    }
  return count;
}

} // namespace velquin::test
