#include "platform/Letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform {

ShownRect LetterboxRect(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
    ShownRect shown{0, 0, std::max(0, windowWidth), std::max(0, windowHeight)};
    if (pictureWidth <= 0 || pictureHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return shown;
    // Compared in 64 bits: window width x picture height overflows 32 bits
    // for no real screen, but the test costs nothing.
    const int64_t wide = int64_t(windowWidth) * pictureHeight;
    const int64_t tall = int64_t(windowHeight) * pictureWidth;
    if (wide > tall) {
        // Bars left and right.
        shown.width = static_cast<int>((tall + pictureHeight / 2) / pictureHeight);
        shown.x = (windowWidth - shown.width) / 2;
    } else if (wide < tall) {
        // Bars above and below.
        shown.height = static_cast<int>((wide + pictureWidth / 2) / pictureWidth);
        shown.y = (windowHeight - shown.height) / 2;
    }
    return shown;
}

void WindowToPicture(const ShownRect& shown, int pictureWidth, int pictureHeight, int windowX, int windowY,
                     int& pictureX, int& pictureY) {
    if (shown.width <= 0 || shown.height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        pictureX = windowX;
        pictureY = windowY;
        return;
    }
    auto map = [](int point, int start, int shownSize, int pictureSize) {
        const int64_t inside = std::clamp<int64_t>(int64_t(point) - start, 0, shownSize - 1);
        // The picture pixel whose shown area holds the point's pixel centre.
        return static_cast<int>((inside * 2 + 1) * pictureSize / (int64_t(shownSize) * 2));
    };
    pictureX = map(windowX, shown.x, shown.width, pictureWidth);
    pictureY = map(windowY, shown.y, shown.height, pictureHeight);
}

void PictureToWindow(const ShownRect& shown, int pictureWidth, int pictureHeight, int pictureX, int pictureY,
                     int& windowX, int& windowY) {
    if (shown.width <= 0 || shown.height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        windowX = pictureX;
        windowY = pictureY;
        return;
    }
    auto map = [](int point, int start, int shownSize, int pictureSize) {
        const int64_t inside = std::clamp<int64_t>(point, 0, pictureSize - 1);
        // The shown pixel that holds the picture pixel's centre.
        return start + static_cast<int>((inside * 2 + 1) * shownSize / (int64_t(pictureSize) * 2));
    };
    windowX = map(pictureX, shown.x, shown.width, pictureWidth);
    windowY = map(pictureY, shown.y, shown.height, pictureHeight);
}

}  // namespace platform
