// Letterbox: where a picture of a fixed size is shown in a window of any
// size, and which picture pixel a window point lands on.
//
// Contract:
// - LetterboxRect gives the largest rectangle of the picture's shape that
//   fits the window, centred; what is left over on two opposite sides is
//   bars. A window of the picture's size (or of its shape) is covered
//   exactly. Sizes of 0 or below give the whole window.
// - WindowToPicture turns a window point into a picture pixel. Points on a
//   bar go to the nearest edge of the picture, so a pointer over a bar
//   points at the picture's edge and never outside it. With the picture
//   shown 1:1 a point is its own pixel.
// - PictureToWindow is the way back: the window point at the middle of where
//   a picture pixel is shown, so WindowToPicture gives that pixel again.
// - Pure functions: the graphics device uses them to place the picture, the
//   window's mouse messages to report positions in the picture.
#pragma once

namespace platform {

struct ShownRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

ShownRect LetterboxRect(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

void WindowToPicture(const ShownRect& shown, int pictureWidth, int pictureHeight, int windowX, int windowY,
                     int& pictureX, int& pictureY);

void PictureToWindow(const ShownRect& shown, int pictureWidth, int pictureHeight, int pictureX, int pictureY,
                     int& windowX, int& windowY);

}  // namespace platform
