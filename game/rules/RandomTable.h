// RandomTable: 971 values of the run-time random generator, read in a cycle.
// Level layouts and the ant paths are reproducible only through it.
//
// Contract:
// - Fill(seed) seeds the shared generator (SeedRandom, scene/Geometry.h) and
//   stores the next 971 outputs as Random01 values (v / 32767, 0 to 1), then
//   rewinds. The shared generator's state is left where the fill ends.
// - Next() returns the value at the read position and advances it; after the
//   last value it starts again at the first.
// - A new table is filled with seed 0 (and so reseeds the shared generator).
#pragma once

class RandomTable {
public:
    static constexpr int kSize = 971;

    RandomTable() { Fill(0); }
    explicit RandomTable(int seed) { Fill(seed); }

    void Fill(int seed);
    float Next();
    // Value i (0 to kSize - 1) without moving the read position; 0 outside.
    float Value(int i) const { return i >= 0 && i < kSize ? values[i] : 0.0f; }
    int Position() const { return position; }

private:
    float values[kSize];
    int position = 0;
};
