// Screenshot: the picture on screen kept as a PNG file for the player (F12).
//
// Contract:
// - ScreenshotName(when, taken) is "hollowmarch-YYYYMMDD-HHMMSS.png" for the
//   broken-down local time `when`. When taken(name) says that name is in
//   use (a second shot within the same second), "-2", "-3", ... goes before
//   ".png", the first free one; after 999 taken names it gives "".
// - SaveScreenshot(width, height, argb) writes A8R8G8B8 pixels (rows top
//   first) into platform::ScreenshotFolder() (made when missing) under a
//   ScreenshotName of the current local time, and writes the trace line
//   "Screenshot saved: <path>". Every failure (no folder, a folder that
//   cannot be made, a file that cannot be written) is an error trace line
//   "Screenshot not saved: ..." naming the place and the reason, and false;
//   the game goes on.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

std::string ScreenshotName(const std::tm& when, const std::function<bool(const std::string&)>& taken);

bool SaveScreenshot(int width, int height, const std::vector<uint32_t>& argb);
