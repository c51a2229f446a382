#include "framework/graphics/MakeGraphics.h"


namespace velquin {

namespace {

thread_local void* tParentWindowBeingOpened = nullptr;

} // namespace

void* EditorParentWindowBeingOpened()
{
  return tParentWindowBeingOpened;
}

ScopedEditorParentWindow::ScopedEditorParentWindow(void* parentWindow) : mPrevious(tParentWindowBeingOpened)
{
  tParentWindowBeingOpened = parentWindow;
}

ScopedEditorParentWindow::~ScopedEditorParentWindow()
{
  tParentWindowBeingOpened = mPrevious;
}

} // namespace velquin
