/*
 * Lets the player choose the video options before the main window exists. The dialog is described
 * by constant tables and driven by one procedure, which fills the controls from the settings when
 * it opens and writes them back on OK. The chosen size also goes to the shell state, where
 * FirstFrameInit picks it up for the renderer.
 */
#include "shell/VideoDialog.h"

#include "core/Settings.h"
#include "shell/Resources.h"
#include "shell/ShellState.h"

using namespace platform;

namespace {

// The position in this table is the resolution index held in the settings, so reordering the
// entries changes what a stored index means.
const ResolutionEntry kResolutions[kResolutionCount] = {
    {"320 x 200", 320, 200}, {"400 x 300", 400, 300}, {"640 x 480", 640, 480},
    {"800 x 600", 800, 600}, {"1024 x 768", 1024, 768},
};

// Controls with id -1 are never addressed by the procedure. The two "fast computer" notes belong
// to the check boxes one unit above them: y 71 to shadows, y 55 to antialiasing.
const DialogControl kControls[] = {
    {IDOK, ControlKind::DefaultButton, "OK", 34, 100, 50, 14},
    {IDCANCEL, ControlKind::Button, "Cancel", 104, 100, 50, 14},
    {-1, ControlKind::Label, "Video Resolution:", 13, 16, 56, 8},
    {IDC_RESOLUTION, ControlKind::ComboBox, nullptr, 77, 14, 94, 58},
    {IDC_FULLSCREEN, ControlKind::CheckBox, "Run in FullScreen Mode", 13, 38, 92, 10},
    {IDC_ANTIALIAS, ControlKind::CheckBox, "Use Antialiasing", 13, 54, 67, 10},
    {IDC_SHADOWS, ControlKind::CheckBox, "Generate Shadows", 13, 70, 76, 10},
    {-1, ControlKind::Label, "(requires a fast computer)", 93, 71, 80, 8},
    {-1, ControlKind::Label, "(requires a fast computer)", 84, 55, 80, 8},
    {-1, ControlKind::Picture, kVideoDialogPicture, 182, 13, 67, 95},
};

const DialogTemplate kTemplate = {"Hollowmarch Video Settings", 262, 121, kControls,
                                  static_cast<int>(sizeof kControls / sizeof kControls[0])};

}  // namespace

const DialogTemplate& VideoDialogTemplate() { return kTemplate; }

// An index outside the table falls back to entry 2: both -1 and 5 give 640 x 480.
const ResolutionEntry& Resolution(int index) {
    return kResolutions[index >= 0 && index < kResolutionCount ? index : 2];
}

LResult VideoDialogProcedure(DialogHandle dialog, unsigned message, WParam wParam, LParam) {
    Settings* settings = GetSettings();
    ShellState& shell = GetShellState();
    switch (message) {
    case WM_INITDIALOG:
        // Added in table order, so that a combo box position can serve as the table index.
        for (const ResolutionEntry& entry : kResolutions) AddComboString(dialog, IDC_RESOLUTION, entry.text);
        SetComboSelection(dialog, IDC_RESOLUTION, settings->ResolutionIndex());
        CheckDialogButton(dialog, IDC_FULLSCREEN, settings->FullScreen());
        CheckDialogButton(dialog, IDC_ANTIALIAS, settings->Antialias());
        CheckDialogButton(dialog, IDC_SHADOWS, settings->Shadows());
        return 1;
    case WM_COMMAND:
        // The control's id is in the low 16 bits; anything above them is masked off.
        switch (wParam & 0xFFFF) {
        case IDOK: {
            settings->SetFullScreen(IsDialogButtonChecked(dialog, IDC_FULLSCREEN));
            settings->SetAntialias(IsDialogButtonChecked(dialog, IDC_ANTIALIAS));
            settings->SetShadows(IsDialogButtonChecked(dialog, IDC_SHADOWS));
            const int index = ComboSelection(dialog, IDC_RESOLUTION);
            settings->SetResolutionIndex(index);
            // Guards the table reads: the shell keeps its previous size for an index outside 0 to
            // 4.
            if (index >= 0 && index < kResolutionCount) {
                shell.screenWidth = kResolutions[index].width;
                shell.screenHeight = kResolutions[index].height;
            }
            EndDialog(dialog, 0);
            return 1;
        }
        case IDCANCEL:
            // OK and Cancel both end the dialog with 0, so this flag is what tells main to stop.
            shell.dialogCancelled = true;
            EndDialog(dialog, 0);
            return 1;
        default:
            return 1;
        }
    case WM_CLOSE:
        shell.dialogCancelled = true;
        EndDialog(dialog, static_cast<int>(wParam & 0xFFFF));
        return 1;
    default:
        return 0;
    }
}

int ShowVideoDialog() { return DialogBox(kTemplate, VideoDialogProcedure); }
