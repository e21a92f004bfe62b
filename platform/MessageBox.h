// MessageBox: a modal box with a text, a caption and OK or Yes/No buttons.
//
// Contract: works with or without an owner window, and before SDL video is
// initialised. Returns the button pressed; a box that cannot be shown
// returns BoxResult::Failed (never Yes).
#pragma once

#include "platform/Window.h"

namespace platform {

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Warning, Error };
enum class BoxResult { Failed, Ok, Yes, No };

BoxResult MessageBox(WindowHandle owner, const char* text, const char* caption, BoxButtons buttons, BoxIcon icon);

}  // namespace platform
