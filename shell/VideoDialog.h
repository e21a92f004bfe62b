// VideoDialog: the video settings dialog shown before the main window.
//
// Contract:
// - ShowVideoDialog() shows it modally; on OK the settings receive full
//   screen, antialiasing, shadows and the resolution index, and the shell's
//   screenWidth/screenHeight the chosen size (an index outside 0..4 keeps
//   them). Cancel, Escape or the close box set the shell's dialogCancelled.
//   Nothing is saved here.
// - VideoDialogProcedure is the dialog procedure; VideoDialogTemplate() the
//   dialog's layout in dialog units.
#pragma once

#include "platform/DialogBox.h"

constexpr int IDC_RESOLUTION = 1000;
constexpr int IDC_FULLSCREEN = 1001;
constexpr int IDC_ANTIALIAS = 1002;
constexpr int IDC_SHADOWS = 1003;

int ShowVideoDialog();
platform::LResult VideoDialogProcedure(platform::DialogHandle dialog, unsigned message, platform::WParam wParam,
                                       platform::LParam lParam);
const platform::DialogTemplate& VideoDialogTemplate();
// The resolution list: entry texts and the sizes they select.
struct ResolutionEntry {
    const char* text;
    int width;
    int height;
};
constexpr int kResolutionCount = 5;
const ResolutionEntry& Resolution(int index);
