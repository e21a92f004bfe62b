// OpenUrl: hands a web address to the desktop's browser. False on failure.
#pragma once

namespace platform {

bool OpenUrl(const char* url);

}  // namespace platform
