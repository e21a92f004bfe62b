// data.cfg: read from a file as the game starts; the image it would write
// back must read as itself (nothing read is lost or invented on the way).
#include <cstdint>
#include <cstring>

#include "core/Settings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    if (!WriteInput("data.cfg", data, size)) return 0;
    Settings loaded;
    loaded.Load();
    unsigned char first[Settings::kFileSize];
    loaded.ToBytes(first);
    for (int i = 0; i < Settings::kHighScoreCount; ++i)
        if (std::strlen(loaded.HighScoreName(i)) >= Settings::kNameSize) __builtin_trap();
    Settings again;
    again.FromBytes(first, Settings::kFileSize);
    unsigned char second[Settings::kFileSize];
    again.ToBytes(second);
    if (std::memcmp(first, second, sizeof first) != 0) __builtin_trap();
    return 0;
}
