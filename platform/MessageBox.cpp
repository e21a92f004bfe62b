/*
 * Fills in an SDL message box description, shows it modally and maps the id of the pressed button
 * to a BoxResult.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include "platform/WindowRecord.h"

namespace platform {

BoxResult MessageBox(WindowHandle owner, const char* text, const char* caption, BoxButtons buttons, BoxIcon icon) {
    enum { kOkId = 1, kYesId = 6, kNoId = 7 };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kOkId, "OK"}};
    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYesId, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNoId, "No"}};
    SDL_MessageBoxData data;
    SDL_zero(data);
    // BoxIcon::None has no flag of its own and shares the information one.
    data.flags = icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                 : icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR
                                          : SDL_MESSAGEBOX_INFORMATION;
    data.window = SdlWindow(owner);
    data.title = caption ? caption : "";
    data.message = text ? text : "";
    if (buttons == BoxButtons::YesNo) {
        data.numbuttons = 2;
        data.buttons = yesNo;
    } else {
        data.numbuttons = 1;
        data.buttons = ok;
    }
    int pressed = -1;
    // The result is checked before pressed, which tells nothing when the box could not be shown.
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return BoxResult::Failed;
    switch (pressed) {
    case kOkId: return BoxResult::Ok;
    case kYesId: return BoxResult::Yes;
    case kNoId: return BoxResult::No;
    // A box closed without a button leaves -1 here; a question then counts as No, so closing it
    // never agrees to anything.
    default: return buttons == BoxButtons::YesNo ? BoxResult::No : BoxResult::Ok;
    }
}

}  // namespace platform
