#include "audio/Volume.h"

#include <cmath>

int VolumeFromSetting(int setting) {
    // v * 0.1 * 10 is the setting itself; kept in that form so the curve reads
    // as a logarithm of the fraction of full volume.
    double v = double(setting) * 0.1 * 10.0;
    return int(std::trunc(10000.0 * std::log(v + 1.0) / std::log(11.0) - 10000.0));
}
