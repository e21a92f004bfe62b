// Synth: the small synthesiser the effects and the music are made with.
//
// Contract:
// - A Track is a mono float buffer at a fixed rate. A looping track wraps
//   every write past its end to its start, so release tails of the last notes
//   sound at the beginning and the loop has no seam; a one-shot track drops
//   writes past its end.
// - Instruments add one note to a track at a start time (seconds); they are
//   pure functions of their arguments (noise comes from a seeded generator).
// - ToPcm scales the track to the given peak and converts to 16-bit samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr double kPi = 3.14159265358979323846;

class Track {
public:
    Track(int rate, size_t length, bool loop);
    int Rate() const { return rate; }
    size_t Length() const { return data.size(); }
    bool Loops() const { return loop; }
    void Add(long long index, float value);
    float At(long long index) const;
    std::vector<float>& Data() { return data; }
    const std::vector<float>& Data() const { return data; }
    // Adds another track of the same rate and length, times gain.
    void Mix(const Track& other, float gain);

private:
    int rate;
    bool loop;
    std::vector<float> data;
};

// Deterministic white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 1u) {}
    float Next();

private:
    uint32_t state;
};

// State-variable filter (low, band and high outputs); the cutoff may change
// every sample.
class Svf {
public:
    void Set(double cutoff, double q, int rate);
    float Low(float in);   // runs one step, returns the low-pass output
    float band = 0, low = 0, high = 0;

private:
    float k = 1.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, ic1 = 0.0f, ic2 = 0.0f;
};

// Frequency of a note name such as "A4", "F#3", "Bb5".
double NoteFrequency(const std::string& name);
int NoteNumber(const std::string& name);  // MIDI number, 60 = C4; -1 for none
double MidiFrequency(double note);
// sin(2 pi cycles) from a table (accurate to about 1e-7).
double Sine(double cycles);

// Instruments (amplitude about 1 at full velocity).
void Pluck(Track& t, double start, double freq, double length, float velocity, uint32_t seed);
void Bell(Track& t, double start, double freq, double length, float velocity);
void Marimba(Track& t, double start, double freq, float velocity);
void Pad(Track& t, double start, double freq, double length, float velocity);
void Bass(Track& t, double start, double freq, double length, float velocity);
void Flute(Track& t, double start, double freq, double length, float velocity, uint32_t seed);
void Whistle(Track& t, double start, double freq, double length, float velocity);
void Kick(Track& t, double start, float velocity);
void Snare(Track& t, double start, float velocity, uint32_t seed);
void HiHat(Track& t, double start, float velocity, double length, uint32_t seed);
void Shaker(Track& t, double start, float velocity, uint32_t seed);

// Cyclic feedback echo with a damped repeat; on a looping track the echoes
// of the end continue at the start.
void Echo(Track& t, double delay, float feedback, float wet, double damping);

std::vector<int16_t> ToPcm(const Track& t, float peak);

}  // namespace synth
