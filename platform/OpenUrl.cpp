/*
 * Gives a non-empty address to SDL_OpenURL; null or empty returns false.
 */
#include "platform/OpenUrl.h"

#include <SDL.h>

namespace platform {

bool OpenUrl(const char* url) { return url && *url && SDL_OpenURL(url) == 0; }

}  // namespace platform
