/*
 * Synthesises notes and drum hits into float tracks and converts the result to 16-bit samples.
 * Each instrument sets up its own oscillator, noise or filter state and hands Render a function,
 * which is called once per sample in time order and summed into the track through Track::Add.
 * Overlapping notes therefore add up, and in a looping track their tails wrap round to the start.
 * Echo reworks the whole buffer, so it belongs after the notes it should affect. Nothing limits
 * the level until ToPcm scales the loudest sample to the requested peak, so the sums may pass 1.0
 * before that.
 */
#include "tools/assetbuilder/media/Synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

// The length counts samples, not seconds, and the track starts silent.
Track::Track(int r, size_t length, bool l) : rate(r), loop(l), data(length, 0.0f) {}

// Adds to what is there rather than replacing it. With 100 samples, a looping track maps 205 to 5
// and -3 to 97; the extra step is needed because % keeps the sign. Without looping, samples
// outside are dropped, so notes may run past the end.
void Track::Add(long long index, float value) {
    long long n = (long long)data.size();
    if (n == 0) return;
    if (loop) {
        index %= n;
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return;
    }
    data[size_t(index)] += value;
}

// Maps the index as Add does, but reads silence outside a track that doesn't loop.
float Track::At(long long index) const {
    long long n = (long long)data.size();
    if (n == 0) return 0.0f;
    if (loop) {
        index %= n;
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return 0.0f;
    }
    return data[size_t(index)];
}

// Goes sample by sample up to the end of the shorter track, without wrapping or converting rates,
// so both should have the same rate.
void Track::Mix(const Track& other, float gain) {
    for (size_t i = 0; i < data.size() && i < other.data.size(); ++i) data[i] += other.data[i] * gain;
}

float Noise::Next() {
    // A xorshift generator: the sequence depends only on the starting state, so equal seeds give
    // equal sounds. A state of zero would stay zero and yield -1 each time.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The low 24 bits fit a float exactly and map to -1 up to just under 1.
    return float(state & 0xFFFFFF) / float(0x800000) - 1.0f;
}

void Svf::Set(double cutoff, double q, int rate) {
    // The tangent runs off to infinity at half the sample rate, so the cutoff stops at 0.45 of it:
    // 9922.5 Hz for a rate of 22050.
    cutoff = std::clamp(cutoff, 10.0, double(rate) * 0.45);
    double g = std::tan(kPi * cutoff / double(rate));
    // k is the damping, the inverse of q. The coefficients alone change here, not the filter's
    // memory, so Set can be called in the middle of a note to sweep the sound.
    k = float(1.0 / std::max(0.5, q));
    a1 = float(1.0 / (1.0 + g * (g + k)));
    a2 = float(g) * a1;
    a3 = float(g) * a2;
}

float Svf::Low(float in) {
    // Trapezoidal (zero-delay feedback) form: stable at any cutoff.
    float v3 = in - ic2;
    // v1 is the band-pass and v2 the low-pass output. The filter carries state from call to call,
    // so it must run exactly once per sample; callers wanting band or high read those fields after
    // the call.
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = in - k * v1 - v2;
    return low;
}

// Returns a MIDI number: "C4" is 0 + 5 * 12 = 60 and "F#5" is 5 + 1 + 72 = 78. A missing octave
// means 4, and an empty name or a first letter outside capital A to G gives -1.
int NoteNumber(const std::string& name) {
    if (name.empty()) return -1;
    static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = name[0];
    if (letter < 'A' || letter > 'G') return -1;
    int n = kBase[letter - 'A'];
    size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) n += name[i++] == '#' ? 1 : -1;
    int octave = i < name.size() ? std::atoi(name.c_str() + i) : 4;
    return n + (octave + 1) * 12;
}

// Takes whole turns, not radians, so Sine(0.25) is 1. The table has one entry more than kSize so
// that interpolation from the last step can read its right-hand neighbour.
double Sine(double cycles) {
    constexpr int kSize = 8192;
    static const std::vector<float> kTable = [] {
        std::vector<float> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) t[size_t(i)] = float(std::sin(2 * kPi * double(i) / kSize));
        return t;
    }();
    // Using floor rather than truncation makes negative phases wrap properly: -0.25 becomes 0.75.
    double p = (cycles - std::floor(cycles)) * kSize;
    int i = int(p);
    double f = p - i;
    return kTable[size_t(i)] + (kTable[size_t(i) + 1] - kTable[size_t(i)]) * f;
}

// Note 69 is 440 Hz and 12 steps double it, so 81 is 880. Fractions give pitches between the keys.
double MidiFrequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A rejected name isn't reported: its -1 becomes a tone of about 7.7 Hz.
double NoteFrequency(const std::string& name) { return MidiFrequency(NoteNumber(name)); }

namespace {

// Calls fn(k, time) for every sample of a note of `seconds` from `start`.
template <typename F>
void Render(Track& t, double start, double seconds, F fn) {
    // fn runs for every k even where Add drops the sample, so the phases and filters kept inside
    // it advance correctly when a note starts before the track or ends after it.
    long long first = (long long)std::llround(start * t.Rate());
    long long count = (long long)std::ceil(seconds * t.Rate());
    double dt = 1.0 / t.Rate();
    for (long long k = 0; k < count; ++k) t.Add(first + k, fn(k, double(k) * dt));
}

float Env(double time, double attack, double hold, double release) {
    // The release is squared, so it falls fast and then flattens: halfway through, the level is
    // 0.25. An attack of zero never reaches the division.
    if (time < attack) return float(time / attack);
    if (time < attack + hold) return 1.0f;
    double r = (time - attack - hold) / release;
    return r >= 1.0 ? 0.0f : float(1.0 - r) * float(1.0 - r);
}

// A soft six-harmonic saw, read from a table built once.
float SoftSaw(double phase) {
    constexpr int kSize = 4096;
    static const std::vector<float> kTable = [] {
        std::vector<float> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) {
            double p = double(i) / kSize, s = 0;
            // Harmonic h has strength 1/h as in a true saw, but stopping at six keeps the top
            // partial at six times the pitch, which limits aliasing on high notes.
            for (int h = 1; h <= 6; ++h) s += Sine(p * h) / h;
            t[size_t(i)] = float(s * 0.6);
        }
        return t;
    }();
    double p = (phase - std::floor(phase)) * kSize;
    int i = int(p);
    float f = float(p - i);
    return kTable[size_t(i)] + (kTable[size_t(i) + 1] - kTable[size_t(i)]) * f;
}

}  // namespace

void Pluck(Track& t, double start, double freq, double length, float velocity, uint32_t seed) {
    // Karplus-Strong string: a noise burst circulating in a damped delay line.
    int period = std::max(2, int(std::lround(t.Rate() / freq)));
    std::vector<float> line(static_cast<size_t>(period));
    Noise noise(seed);
    Svf tone;
    // Tying the cutoff to the pitch gives low and high strings a similar brightness in their
    // opening burst.
    tone.Set(freq * 6.0, 0.7, t.Rate());
    for (float& s : line) s = tone.Low(noise.Next());
    // Each cell is rewritten once per period, about length * freq times over the note. This factor
    // multiplies up to 0.001 by then, a drop of 60 dB, and needs a positive length and frequency.
    double decay = std::pow(0.001, 1.0 / (length * freq));
    size_t pos = 0;
    float last = 0;
    Render(t, start, length + 0.02, [&](long long k, double time) {
        float cur = line[pos];
        size_t next = (pos + 1) % line.size();
        // Averaging neighbouring cells dulls the high partials a little on each lap, as a real
        // string does.
        line[pos] = float((cur + line[next]) * 0.5 * decay);
        pos = next;
        float fadeOut = time > length ? float(1.0 - (time - length) / 0.02) : 1.0f;
        // The first 32 samples ramp up and the last 20 ms fade out, which avoids clicks at either
        // end.
        float out = (cur * 0.7f + last * 0.3f) * velocity * fadeOut * (k < 32 ? float(k) / 32.0f : 1.0f);
        last = cur;
        return out;
    });
}

// The partials at 2.76 and 5.4 times the pitch aren't whole multiples, which makes the tone
// metallic, and they die sooner than the fundamental. The decay follows the length, leaving about
// 2% at the end.
void Bell(Track& t, double start, double freq, double length, float velocity) {
    Render(t, start, length, [&](long long, double time) {
        double e = std::exp(-time * 4.0 / length) * std::min(1.0, time / 0.002);
        double s = Sine(freq * time) + 0.45 * Sine(freq * 2.76 * time) * std::exp(-time * 6) +
                   0.25 * Sine(freq * 5.4 * time) * std::exp(-time * 12);
        return float(s * e * velocity * 0.6);
    });
}

// Has a fixed length of 0.9 seconds; the higher partials vanish quickly and leave a nearly pure
// tone. The last 0.05 seconds fade to zero.
void Marimba(Track& t, double start, double freq, float velocity) {
    double length = 0.9;
    Render(t, start, length, [&](long long, double time) {
        double e = std::min(1.0, time / 0.0015);
        double s = Sine(freq * time) * std::exp(-time * 5.5) +
                   0.35 * Sine(freq * 4.0 * time) * std::exp(-time * 22) +
                   0.12 * Sine(freq * 9.9 * time) * std::exp(-time * 50);
        double fade = time > length - 0.05 ? (length - time) / 0.05 : 1.0;
        return float(s * e * fade * velocity * 0.7);
    });
}

// Sounds for 0.6 seconds beyond the given length. Three slightly detuned saws drift against each
// other, which gives the slow shimmer.
void Pad(Track& t, double start, double freq, double length, float velocity) {
    const double detune[3] = {0.996, 1.0, 1.0045};
    Svf filter;
    double release = 0.6;
    Render(t, start, length + release, [&](long long k, double time) {
        // Retuning costs a tangent, so it happens only every 64 samples. It includes k = 0, which
        // sets the filter before its first use.
        if (k % 64 == 0) filter.Set(900.0 + 500.0 * std::sin(time * 1.3), 0.8, t.Rate());
        float s = 0;
        for (double d : detune) s += SoftSaw(freq * d * time + d);
        float env = Env(time, 0.35, std::max(0.0, length - 0.35), release);
        return filter.Low(s / 3.0f) * env * velocity * 0.5f;
    });
}

// Decays even while held: after one second about 17% is left. The extra 0.05 seconds take the rest
// down to zero.
void Bass(Track& t, double start, double freq, double length, float velocity) {
    Render(t, start, length + 0.05, [&](long long, double time) {
        double s = Sine(freq * time) + 0.3 * Sine(2 * freq * time) +
                   0.12 * Sine(3 * freq * time);
        double e = std::min(1.0, time / 0.006) * std::exp(-time * 1.8);
        if (time > length) e *= std::max(0.0, 1.0 - (time - length) / 0.05);
        return float(s * e * velocity * 0.7);
    });
}

void Flute(Track& t, double start, double freq, double length, float velocity, uint32_t seed) {
    Noise noise(seed);
    Svf breath;
    breath.Set(freq * 2.0, 2.0, t.Rate());
    double phase = 0;
    Render(t, start, length + 0.12, [&](long long, double time) {
        double vib = time > 0.18 ? 0.005 * Sine(5.2 * time) * std::min(1.0, (time - 0.18) * 3) : 0.0;
        // The phase is accumulated because the frequency varies; multiplying a changing frequency
        // by time would make the pitch swing wider as the note goes on.
        phase += freq * (1.0 + vib) / t.Rate();
        double s = Sine(phase) + 0.22 * Sine(2 * phase) + 0.07 * Sine(3 * phase);
        float env = Env(time, 0.045, std::max(0.0, length - 0.045), 0.12);
        return (float(s) + breath.Low(noise.Next()) * 0.25f) * env * velocity * 0.5f;
    });
}

void Whistle(Track& t, double start, double freq, double length, float velocity) {
    double phase = 0;
    Render(t, start, length + 0.06, [&](long long, double time) {
        // The note starts 3% flat and slides up to pitch within 30 ms.
        double slide = time < 0.03 ? 0.97 + 0.03 * time / 0.03 : 1.0;
        double vib = 0.004 * Sine(6.0 * time);
        phase += freq * slide * (1.0 + vib) / t.Rate();
        double s = Sine(phase) + 0.18 * Sine(2 * phase) + 0.1 * Sine(3 * phase);
        float env = Env(time, 0.012, std::max(0.0, length - 0.05), 0.09);
        return float(s) * env * velocity * 0.45f;
    });
}

void Kick(Track& t, double start, float velocity) {
    double phase = 0;
    Render(t, start, 0.35, [&](long long, double time) {
        // The pitch drops from 140 Hz towards 45 Hz, which makes the thump.
        double f = 45.0 + 95.0 * std::exp(-time * 28.0);
        phase += f / t.Rate();
        double e = std::exp(-time * 9.0) * std::min(1.0, time / 0.001);
        double fade = time > 0.3 ? (0.35 - time) / 0.05 : 1.0;
        return float(Sine(phase) * e * fade * velocity);
    });
}

void Snare(Track& t, double start, float velocity, uint32_t seed) {
    Noise noise(seed);
    Svf band;
    band.Set(2200.0, 0.9, t.Rate());
    Render(t, start, 0.22, [&](long long, double time) {
        band.Low(noise.Next());
        // The low body decays faster than the noise, so the hit ends as a rattle.
        double body = Sine(185.0 * time) * std::exp(-time * 30.0);
        double e = std::exp(-time * 18.0) * std::min(1.0, time / 0.001);
        double fade = time > 0.18 ? (0.22 - time) / 0.04 : 1.0;
        return float((band.band * 0.9 + body * 0.5) * e * fade * velocity);
    });
}

void HiHat(Track& t, double start, float velocity, double length, uint32_t seed) {
    Noise noise(seed);
    Svf filter;
    filter.Set(7500.0, 1.2, t.Rate());
    Render(t, start, length, [&](long long, double time) {
        filter.Low(noise.Next());
        // Decay and final fade both scale with the length, so a short hat closes as smoothly as a
        // long one. The length must be above zero.
        double e = std::exp(-time * 6.0 / length) * std::min(1.0, time / 0.0005);
        double fade = time > length * 0.8 ? (length - time) / (length * 0.2) : 1.0;
        return float(filter.high * e * fade * velocity * 0.5);
    });
}

void Shaker(Track& t, double start, float velocity, uint32_t seed) {
    Noise noise(seed);
    Svf filter;
    filter.Set(5200.0, 1.5, t.Rate());
    Render(t, start, 0.09, [&](long long, double time) {
        filter.Low(noise.Next());
        // Squared below, this half sine swells and falls evenly with its peak at 0.045 seconds, a
        // shake rather than a strike.
        double e = std::sin(kPi * std::min(1.0, time / 0.09));
        return float(filter.band * e * e * velocity * 0.45);
    });
}

void Echo(Track& t, double delay, float feedback, float wet, double damping) {
    std::vector<float>& x = t.Data();
    long long n = (long long)x.size(), d = std::max(1LL, (long long)std::llround(delay * t.Rate()));
    if (n == 0) return;
    std::vector<float> y(x.size(), 0.0f);
    float state = 0.0f;
    float a = float(std::clamp(damping, 0.0, 0.99));
    // A looping track is run twice: on the first lap the end of y is still empty, and on the
    // second the echoes from the end reach the start. The delay must not exceed the length of a
    // looping track.
    long long laps = t.Loops() ? 2 : 1;
    for (long long k = 0; k < n * laps; ++k) {
        long long i = k % n, j = i - d;
        float past = 0.0f;
        if (j >= 0) past = y[size_t(j)];
        else if (t.Loops()) past = y[size_t(j + n)];
        // Smooths the repeats inside the feedback path, so each echo is duller than the one
        // before. Damping of 0 leaves them unfiltered.
        state = state * a + past * (1.0f - a);
        y[size_t(i)] = x[size_t(i)] + feedback * state;
    }
    // y already contains the dry signal, so wet fades in the echoes without lowering the original.
    for (long long i = 0; i < n; ++i) x[size_t(i)] += (y[size_t(i)] - x[size_t(i)]) * wet;
}

std::vector<int16_t> ToPcm(const Track& t, float peak) {
    // The tiny starting value keeps a silent track from dividing by zero. With a peak of 0.9 the
    // loudest sample becomes 29490.
    float maxAbs = 1e-9f;
    for (float s : t.Data()) maxAbs = std::max(maxAbs, std::fabs(s));
    float gain = peak / maxAbs;
    std::vector<int16_t> out(t.Length());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(std::clamp(std::lround(t.Data()[i] * gain * 32767.0f), -32767L, 32767L));
    return out;
}

}  // namespace synth
