#include "framework/graphics/WinCursors.h"

namespace velquin {

LPCWSTR SystemCursorId(ECursor cursor)
{
  switch (cursor)
  {
  case ECursor::Arrow: return IDC_ARROW;
  case ECursor::IBeam: return IDC_IBEAM;
  case ECursor::Wait: return IDC_WAIT;
  case ECursor::Cross: return IDC_CROSS;
  case ECursor::UpArrow: return IDC_UPARROW;
  case ECursor::SizeNWSE: return IDC_SIZENWSE;
  case ECursor::SizeNESW: return IDC_SIZENESW;
  case ECursor::SizeWE: return IDC_SIZEWE;
  case ECursor::SizeNS: return IDC_SIZENS;
  case ECursor::SizeAll: return IDC_SIZEALL;
  case ECursor::No: return IDC_NO;
  case ECursor::Hand: return IDC_HAND;
  case ECursor::AppStarting: return IDC_APPSTARTING;
  case ECursor::Help: return IDC_HELP;
  }
  return IDC_ARROW;
}

HCURSOR SystemCursorFor(ECursor cursor)
{
  return LoadCursorW(nullptr, SystemCursorId(cursor));
}

} // namespace velquin
