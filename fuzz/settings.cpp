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
    unsigned char first[Settings::FileSize];
    loaded.ToBytes(first);
    for (int i = 0; i < Settings::HighScoreCount; ++i)
        if (std::strlen(loaded.HighScoreName(i)) >= Settings::NameSize) __builtin_trap();
    Settings again;
    again.FromBytes(first, Settings::FileSize);
    unsigned char second[Settings::FileSize];
    again.ToBytes(second);
    if (std::memcmp(first, second, sizeof first) != 0) __builtin_trap();
    return 0;
}
