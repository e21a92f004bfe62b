// DialogBox: a modal dialog built from a dialog template, driven by a dialog
// procedure the way a Windows dialog is (shown with GTK 3).
//
// Contract:
// - Positions and sizes in the template are dialog units of an 8-point
//   dialog font: one unit is 1.5 pixels across and 1.625 pixels down.
// - The procedure receives WM_INITDIALOG once the controls exist; WM_COMMAND
//   with the control id in the low 16 bits of wParam when a button or check
//   box is clicked (check boxes toggle themselves first); WM_COMMAND IDOK when
//   Enter is pressed, wherever the focus is; WM_COMMAND IDCANCEL for Escape;
//   WM_CLOSE for the window's close box.
// - Tab moves through the controls in template order; the first focusable
//   control has the focus at the start.
// - DialogBox returns the EndDialog result, -1 when no dialog can be shown
//   (no display). It must run before any SDL window exists.
// - A Picture control shows the image file named by its text (a game name,
//   see platform/FilePath.h) in a frame; a missing file leaves the frame empty.
#pragma once

#include "platform/Messages.h"

namespace platform {

struct DialogRecord;
using DialogHandle = DialogRecord*;
using DialogProcedure = LResult (*)(DialogHandle dialog, unsigned message, WParam wParam, LParam lParam);

enum class ControlKind { DefaultButton, Button, Label, ComboBox, CheckBox, Picture };

struct DialogControl {
    int id;  // -1 for controls without an id
    ControlKind kind;
    const char* text;
    int x, y, width, height;
};

struct DialogTemplate {
    const char* caption;
    int width, height;
    const DialogControl* controls;
    int controlCount;
};

int DialogBox(const DialogTemplate& dialogTemplate, DialogProcedure procedure);

void AddComboString(DialogHandle dialog, int id, const char* text);
// index -1 clears the selection.
void SetComboSelection(DialogHandle dialog, int id, int index);
// -1 when nothing is selected.
int ComboSelection(DialogHandle dialog, int id);
void CheckDialogButton(DialogHandle dialog, int id, bool checked);
bool IsDialogButtonChecked(DialogHandle dialog, int id);
void EndDialog(DialogHandle dialog, int result);

// Pixels of a dialog-unit distance.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

}  // namespace platform
