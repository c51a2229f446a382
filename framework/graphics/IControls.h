#pragma once

// The stock controls in one include.
#include "framework/graphics/IBitmapBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/ICornerResizerControl.h"
#include "framework/graphics/IKnobControls.h"
#include "framework/graphics/ISwitchControls.h"
#include "framework/graphics/ITextControl.h"
#include "framework/graphics/ITextEntryControl.h"
