// NumberDisplay: a non-negative integer shown as a row of digit sprites
// ("Data\text-digit%d.bmp").
//
// Contract:
// - The rectangle (screen fractions) is the size and place of one digit.
//   alignRight: the last digit takes the rectangle and higher digits stand
//   1.02 digit widths further left each; otherwise the first digit takes it
//   and the number reads on to the right.
// - 0 shows one digit; a negative value shows nothing.
// - Destroying the display removes its sprites from the game's overlay,
//   which keeps them as spares for the next digits (OverlayManager), and its
//   own block is recycled (core/Recycled.h): a counter that changes, or a
//   popup, makes nothing in steady play.
#pragma once

#include "core/Recycled.h"

class NumberDisplay : public Recycled<NumberDisplay> {
public:
    static constexpr int kMaxDigits = 10;

    NumberDisplay(int value, float left, float top, float right, float bottom, bool alignRight);
    virtual ~NumberDisplay();
    NumberDisplay(const NumberDisplay&) = delete;
    NumberDisplay& operator=(const NumberDisplay&) = delete;

    // Colour (a << 24) + 0xFFFFFF on every digit.
    void SetAlpha(int a);
    // Sprite id of digit k counted from the least significant; 0 when none.
    int DigitSprite(int k) const { return (k >= 0 && k < kMaxDigits) ? digits[k] : 0; }
    int DigitCount() const;

private:
    int digits[kMaxDigits] = {};
};
