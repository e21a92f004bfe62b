// Volume: the mapping from a volume setting (0..10) to hundredths of a
// decibel: trunc(10000 * ln(v + 1) / ln 11 - 10000), so 10 -> 0, 5 -> -2527,
// 1 -> -7109, 0 -> -10000. The shell and the options page both use it.
#pragma once

int VolumeFromSetting(int setting);
