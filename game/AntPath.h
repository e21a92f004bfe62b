// AntPath: the forty fixed ground paths the ants (and the enemies, backwards)
// walk across the field.
//
// Contract: BuildAntPaths lays out all forty paths inside the rectangle
// x in [minX, maxX], z in [minZ, maxZ]; it is called once when the game
// manager initialises.
#pragma once

void BuildAntPaths(float minX, float maxX, float minZ, float maxZ);
