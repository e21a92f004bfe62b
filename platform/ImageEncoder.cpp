/*
 * Wraps the caller's pixels in an SDL surface without copying them and lets SDL_image save that
 * under a temporary name, which takes the final name only after a complete save.
 */
#include "platform/ImageEncoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb,
                  std::string& why) {
    if (path.empty() || width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) {
        why = "no picture";
        return false;
    }
    // X8R8G8B8: the back buffer's alpha is whatever blending left in it,
    // and a picture of the screen is opaque.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGB888);
    if (!surface) {
        why = SDL_GetError();
        return false;
    }
    const std::string temporary = path + ".part";
    const bool written = IMG_SavePNG(surface, temporary.c_str()) == 0;
    // The message is fetched before the surface is freed, since a later SDL call may replace it.
    if (!written) why = SDL_GetError();
    SDL_FreeSurface(surface);
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written) why = "could not rename the finished file";
    unlink(temporary.c_str());
    // SDL's error string can be empty, and a failure must still give a reason.
    if (why.empty()) why = "could not write the file";
    return false;
}

}  // namespace platform
