// The short effects: each is a few layers of oscillators and filtered noise.
#include <cmath>

#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Synth.h"

using namespace synth;

namespace {

constexpr int kRate = 22050;

template <typename F>
Track Make(double seconds, F fill) {
    Track t(kRate, size_t(seconds * kRate), false);
    for (size_t i = 0; i < t.Length(); ++i) t.Data()[i] = fill(double(i) / kRate);
    return t;
}

// A dull thud: a falling low sine with a soft, low-passed knock on top.
Track Thud() {
    Noise noise(11);
    Svf knock;
    knock.Set(700.0, 0.8, kRate);
    double phase = 0;
    return Make(0.32, [&](double time) {
        phase += (48.0 + 110.0 * std::exp(-time * 22.0)) / kRate;
        double body = Sine(phase) * std::exp(-time * 13.0);
        float n = knock.Low(noise.Next());
        double click = n * std::exp(-time * 60.0) * 1.6;
        double attack = std::min(1.0, time / 0.002);
        return float((body + click) * attack);
    });
}

// A sharp woody crack: a hard click and two ringing resonances.
Track Crack() {
    Noise noise(23);
    Svf high, wood1, wood2;
    high.Set(3800.0, 1.0, kRate);
    wood1.Set(1250.0, 12.0, kRate);
    wood2.Set(2650.0, 10.0, kRate);
    return Make(0.28, [&](double time) {
        float n = noise.Next();
        high.Low(n);
        float burst = time < 0.004 ? 1.0f : float(std::exp(-(time - 0.004) * 70.0));
        float excite = n * burst;
        wood1.Low(excite);
        wood2.Low(excite);
        double ring = (wood1.band * 1.1 + wood2.band * 0.8) * std::exp(-time * 20.0);
        double snap = high.high * std::exp(-time * 110.0) * 1.4;
        return float(snap + ring);
    });
}

// A bubbly pop: a sine sweeping up quickly, with a tiny noise lip.
Track Pop() {
    Noise noise(5);
    double phase = 0;
    return Make(0.16, [&](double time) {
        phase += (260.0 + 900.0 * std::min(1.0, time / 0.05)) / kRate;
        double e = std::min(1.0, time / 0.003) * std::exp(-time * 32.0);
        double lip = noise.Next() * std::exp(-time * 250.0) * 0.3;
        return float(Sine(phase) * e + lip);
    });
}

// A rising sparkle: a quick bell arpeggio climbing two octaves with glitter.
Track Sparkle() {
    Track t(kRate, size_t(1.1 * kRate), false);
    const char* notes[] = {"C5", "E5", "G5", "C6", "E6", "G6", "C7"};
    for (int i = 0; i < 7; ++i) Bell(t, 0.055 * i, NoteFrequency(notes[i]), 0.55, 0.8f - 0.05f * float(i));
    Noise pick(77);
    for (int i = 0; i < 14; ++i) {
        double when = 0.18 + 0.05 * i + 0.02 * pick.Next();
        double f = MidiFrequency(96 + int((pick.Next() + 1.0f) * 6.0f));
        Bell(t, when, f, 0.3, 0.18f * float(1.0 - i / 16.0));
    }
    return t;
}

// A whoosh: noise through a resonant band sweeping up and back down.
Track Whoosh() {
    Noise noise(41);
    Svf band;
    return Make(0.36, [&](double time) {
        double u = time / 0.36;
        band.Set(350.0 + 2200.0 * std::sin(kPi * std::pow(u, 0.8)), 2.2, kRate);
        band.Low(noise.Next());
        double e = std::sin(kPi * std::min(1.0, u)) * std::sin(kPi * std::min(1.0, u));
        return float(band.band * e);
    });
}

// A descending sad phrase: four falling notes on a soft reed, the last one
// long with a slow vibrato that droops.
Track SadPhrase() {
    Track t(kRate, size_t(2.4 * kRate), false);
    const double notes[] = {67, 66, 65, 64};
    const double starts[] = {0.0, 0.34, 0.68, 1.02};
    const double lengths[] = {0.3, 0.3, 0.3, 1.1};
    for (int i = 0; i < 4; ++i) {
        double f = MidiFrequency(notes[i] - 12), phase = 0, start = starts[i], length = lengths[i];
        Svf tone;
        tone.Set(1400.0, 0.7, kRate);
        long long first = (long long)(start * kRate);
        for (long long k = 0; k < (long long)((length + 0.15) * kRate); ++k) {
            double time = double(k) / kRate;
            double bend = i == 3 ? -0.03 * std::min(1.0, time / 1.1) : 0.0;
            double vib = i == 3 ? 0.012 * Sine(4.5 * time) * std::min(1.0, time * 2) : 0.0;
            phase += f * (1.0 + bend + vib) / kRate;
            double square = (std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0) * 0.5 + Sine(phase) * 0.5;
            double env = std::min(1.0, time / 0.03) * (time < length ? 1.0 : std::max(0.0, 1.0 - (time - length) / 0.15));
            if (i == 3) env *= 1.0 - 0.5 * std::min(1.0, time / 1.1);
            t.Add(first + k, tone.Low(float(square)) * float(env) * 0.8f);
        }
    }
    return t;
}

// A happy fanfare: brassy notes up the major chord, ending on a held chord
// with a bright shimmer.
Track Fanfare() {
    Track t(kRate, size_t(2.0 * kRate), false);
    struct Note {
        double start, length;
        int midi;
    };
    const Note notes[] = {{0.0, 0.12, 72}, {0.14, 0.12, 72}, {0.28, 0.12, 72}, {0.42, 0.3, 76},
                          {0.74, 0.14, 74}, {0.9, 0.14, 76}, {1.06, 0.8, 79}, {1.06, 0.8, 76}, {1.06, 0.8, 72}};
    for (const Note& n : notes) {
        double f = MidiFrequency(n.midi), phase = 0;
        Svf brass;
        long long first = (long long)(n.start * kRate);
        for (long long k = 0; k < (long long)((n.length + 0.12) * kRate); ++k) {
            double time = double(k) / kRate;
            double env = std::min(1.0, time / 0.02) * (time < n.length ? 1.0 : std::max(0.0, 1.0 - (time - n.length) / 0.12));
            brass.Set(700.0 + 2600.0 * env * std::exp(-time * 3.0), 1.2, kRate);
            phase += f * (1.0 + 0.004 * Sine(5.5 * time)) / kRate;
            double saw = 2.0 * std::fmod(phase, 1.0) - 1.0;
            t.Add(first + k, brass.Low(float(saw)) * float(env) * 0.55f);
        }
    }
    Noise noise(9);
    Svf shimmer;
    shimmer.Set(8000.0, 1.0, kRate);
    for (long long k = 0; k < (long long)(0.9 * kRate); ++k) {
        double time = double(k) / kRate;
        shimmer.Low(noise.Next());
        t.Add((long long)(1.06 * kRate) + k, shimmer.high * float(0.18 * std::exp(-time * 4.0)));
    }
    return t;
}

// A soft click: a very short, rounded tick with a little wooden body.
Track Click() {
    return Make(0.05, [](double time) {
        double tick = Sine(2100.0 * time) * std::exp(-time * 400.0);
        double body = Sine(820.0 * time) * std::exp(-time * 140.0) * 0.6;
        return float((tick + body) * std::min(1.0, time / 0.0008));
    });
}

}  // namespace

void BuildSoundEffects(MediaOutput& out) {
    out.Sound("Sounds\\hit.wav", ToPcm(Thud(), 0.9f), kRate);
    out.Sound("Sounds\\hit2.wav", ToPcm(Crack(), 0.85f), kRate);
    out.Sound("Sounds\\pop.wav", ToPcm(Pop(), 0.8f), kRate);
    out.Sound("Sounds\\powerup1.wav", ToPcm(Sparkle(), 0.8f), kRate);
    out.Sound("Sounds\\throw1.wav", ToPcm(Whoosh(), 0.75f), kRate);
    out.Sound("Sounds\\loselevel.wav", ToPcm(SadPhrase(), 0.8f), kRate);
    out.Sound("Sounds\\winlevel.wav", ToPcm(Fanfare(), 0.85f), kRate);
    out.Sound("Sounds\\menu1.wav", ToPcm(Click(), 0.6f), kRate);
}
