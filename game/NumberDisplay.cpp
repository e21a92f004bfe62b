/*
 * Shows a non-negative number as a row of digit sprites, created in the game manager's overlay
 * from the lowest digit leftwards and removed on destruction.
 */
#include "game/NumberDisplay.h"

#include <cstdio>

#include "game/GameManager.h"
#include "scene/SceneObject.h"

NumberDisplay::NumberDisplay(int value, float left, float top, float right, float bottom, bool alignRight) {
    if (value < 0) return;
    OverlayManager* overlay = GetGameManager()->Overlay();
    float width = right - left;
    int count = 0;
    // Runs at least once, so 0 still gets a digit; beyond kMaxDigits the highest digits are
    // dropped.
    do {
        char file[32];
        std::snprintf(file, sizeof file, "Data\\text-digit%d.bmp", value % 10);
        float shift = float(count) * 1.02f * width;
        digits[count++] = overlay->CreateSprite(left - shift, top, right - shift, bottom, file);
        value /= 10;
    } while (value > 0 && count < kMaxDigits);

    // The units digit fills the given box, so left alignment shifts the row right until the
    // leading digit is there: two digits of width 0.05 move by 0.102.
    if (!alignRight) {
        // Overlay units span -1..1 across the screen: twice the screen fraction.
        float move = float(count - 1) * 1.02f * width * 2.0f;
        for (int k = 0; k < count; ++k)
            if (SceneObject* sprite = overlay->GetSprite(digits[k])) sprite->Translate(Vector3(move, 0.0f, 0.0f));
    }
}

NumberDisplay::~NumberDisplay() {
    OverlayManager* overlay = GetGameManager()->Overlay();
    for (int id : digits)
        if (id > 0) overlay->RemoveSprite(id);
}

void NumberDisplay::SetAlpha(int a) {
    OverlayManager* overlay = GetGameManager()->Overlay();
    // Alpha is the top byte over white: 128 gives 0x80FFFFFF, and 256 wraps to 0.
    uint32_t colour = (uint32_t(a & 0xFF) << 24) + 0xFFFFFFu;
    for (int id : digits)
        if (SceneObject* sprite = overlay->GetSprite(id)) sprite->SetColour(colour);
}

int NumberDisplay::DigitCount() const {
    int count = 0;
    for (int id : digits)
        if (id > 0) ++count;
    return count;
}
