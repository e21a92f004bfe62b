// The two music loops: a small sequencer plays written melodies over chord
// progressions with bass, harmony and a rhythm section into looping tracks,
// so the last bar leads into the first without a seam.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Synth.h"

using namespace synth;

namespace {

// Shared by the tracks, the loop length and the written files; all three must agree.
constexpr int kRate = 44100;

// The two lists run in parallel, one entry per bar, and the melody is read by the chord's index,
// so it needs at least as many entries. Each melody bar should add up to four beats, as nothing
// trims a longer one.
struct Song {
    double bpm;
    std::vector<std::string> chords;  // one per bar ("C", "Am", "G7", "Dm/G": two halves)
    std::vector<std::string> melody;  // one per bar: "E5:1 r:0.5 G5:0.5 ..."
};

struct Chord {
    int root;  // MIDI number in octave 3
    std::vector<int> tones;  // semitones above the root
};

// Splits a name into root and kind: "F#m7" gives the root F#3 and the tones 0, 3, 7 and 10. A kind
// not listed becomes a major triad. The name must not be empty, because substr would then throw.
Chord ParseChord(const std::string& name) {
    size_t i = 1;
    while (i < name.size() && (name[i] == '#' || name[i] == 'b')) ++i;
    Chord c;
    c.root = NoteNumber(name.substr(0, i) + "3");
    std::string kind = name.substr(i);
    if (kind == "m") c.tones = {0, 3, 7};
    else if (kind == "7") c.tones = {0, 4, 7, 10};
    else if (kind == "m7") c.tones = {0, 3, 7, 10};
    else if (kind == "maj7") c.tones = {0, 4, 7, 11};
    else c.tones = {0, 4, 7};
    return c;
}

// The chords of one bar: "Dm/G" is two chords of two beats each.
std::vector<Chord> BarChords(const std::string& text) {
    std::vector<Chord> out;
    size_t slash = text.find('/');
    if (slash == std::string::npos) {
        out.push_back(ParseChord(text));
        // A single chord is entered twice, so callers can read two halves from any bar.
        out.push_back(out.back());
    } else {
        out.push_back(ParseChord(text.substr(0, slash)));
        out.push_back(ParseChord(text.substr(slash + 1)));
    }
    return out;
}

struct MelodyNote {
    double beat;
    double length;
    int midi;  // -1 rest
};

// Start beats are the running sum of the lengths: "B4:1.5 A4:0.5 G4:1 D5:1" starts notes at 0,
// 1.5, 2 and 3. Rests are kept as entries with -1 and move the beat on too.
std::vector<MelodyNote> ParseBar(const std::string& text) {
    std::vector<MelodyNote> out;
    std::istringstream in(text);
    std::string token;
    double beat = 0;
    while (in >> token) {
        size_t colon = token.find(':');
        std::string pitch = token.substr(0, colon);
        // A token without a colon lasts one beat.
        double length = colon == std::string::npos ? 1.0 : std::atof(token.c_str() + colon + 1);
        out.push_back({beat, length, pitch == "r" ? -1 : NoteNumber(pitch)});
        beat += length;
    }
    return out;
}

size_t LoopLength(const Song& song) {
    // Beats are a whole number of samples at these tempos, so the loop is exact.
    long long beat = (long long)std::llround(kRate * 60.0 / song.bpm);
    // At 84 beats per minute a beat is 31500 samples, so 16 bars make 2016000, about 45.7 seconds.
    // A tempo that does not divide evenly would be rounded here but not in the note times, and the
    // loop would drift from the beat.
    return size_t(beat * 4 * (long long)song.chords.size());
}

// The calm menu loop: flute over plucked arpeggios, a soft pad and a round bass.
Track MenuMusic() {
    Song song{84.0,
              {"G", "Em", "C", "D", "G", "Em", "Am", "D", "C", "D", "Bm", "Em", "C", "D", "G", "G"},
              {"B4:1.5 A4:0.5 G4:1 D5:1", "E5:2 D5:1 B4:1", "C5:1.5 B4:0.5 A4:1 G4:1", "A4:3 r:1",
               "B4:1.5 A4:0.5 G4:1 B4:1", "D5:1.5 E5:0.5 D5:1 B4:1", "C5:1 B4:1 A4:1 E4:1", "F#4:2 A4:1 r:1",
               "E5:1.5 D5:0.5 C5:1 E5:1", "D5:1.5 C5:0.5 A4:2", "B4:1 D5:1 F#5:1 D5:1", "E5:3 r:1",
               "G5:1.5 E5:0.5 D5:1 C5:1", "D5:1.5 C5:0.5 A4:1 F#4:1", "G4:3 r:1", "r:2 D5:0.5 C5:0.5 B4:0.5 A4:0.5"}};
    double beat = 60.0 / song.bpm;
    size_t length = LoopLength(song);
    // Every instrument has a track of the same rate and length, so the parts line up when mixed
    // and can be balanced separately at the end.
    Track lead(kRate, length, true), arp(kRate, length, true), pad(kRate, length, true), bass(kRate, length, true),
        drums(kRate, length, true);
    // Each call that takes a seed gets the next number, which varies the hits while the fixed
    // start keeps every run the same. An added call shifts the seeds of all later ones.
    uint32_t seed = 100;
    for (size_t bar = 0; bar < song.chords.size(); ++bar) {
        double t0 = double(bar) * 4 * beat;
        std::vector<Chord> chords = BarChords(song.chords[bar]);
        for (int half = 0; half < 2; ++half) {
            const Chord& c = chords[size_t(half)];
            double th = t0 + half * 2 * beat;
            // Chords sound an octave above the parsed root and stop 0.05 seconds before the next
            // half bar.
            for (int tone : c.tones) Pad(pad, th, MidiFrequency(c.root + 12 + tone), 2 * beat - 0.05, 0.5f);
            // Arpeggio in eighths: root, fifth, octave, third up high.
            const int pattern[4] = {0, 2, 4, 1};
            for (int k = 0; k < 4; ++k) {
                int idx = pattern[k];
                // An index past the last tone wraps to the start an octave higher. For a major
                // triad the four notes are 12, 19, 24 and 16 semitones above the root.
                int note = c.root + 12 + (idx < int(c.tones.size()) ? c.tones[size_t(idx)] : 12 + c.tones[size_t(idx - int(c.tones.size()))]);
                // Needed for triads, where index 4 would wrap to the third at 28 semitones. Chords
                // of four tones already arrive at 24.
                if (idx == 4) note = c.root + 24;
                Pluck(arp, th + k * 0.5 * beat, MidiFrequency(note), 1.4, k == 0 ? 0.75f : 0.55f, seed++);
            }
            Bass(bass, th, MidiFrequency(c.root - 12), 1.4 * beat, 0.9f);
            // The fifth follows at beat 1.5 and ends at 1.95, just before the next half begins.
            Bass(bass, th + 1.5 * beat, MidiFrequency(c.root - 12 + 7), 0.45 * beat, 0.55f);
        }
        for (int b = 0; b < 4; ++b) {
            double tb = t0 + b * beat;
            if (b == 0 || b == 2) Kick(drums, tb, b == 0 ? 0.55f : 0.4f);
            Shaker(drums, tb, 0.55f, seed++);
            Shaker(drums, tb + 0.5 * beat, 0.8f, seed++);
            if (b == 1 || b == 3) HiHat(drums, tb, 0.4f, 0.18, seed++);
        }
        // Notes are held for 95% of their written length, which leaves a short gap between them.
        for (const MelodyNote& n : ParseBar(song.melody[bar]))
            if (n.midi >= 0) Flute(lead, t0 + n.beat * beat, MidiFrequency(n.midi), n.length * beat * 0.95, 0.8f, seed++);
    }
    // The echo works on a copy of the lead with half the arpeggio added, so the dry parts stay
    // untouched and the echo has its own level in the mix. Its time is taken from the beat and
    // follows the tempo.
    Track echoSend = lead;
    echoSend.Mix(arp, 0.5f);
    Echo(echoSend, beat * 0.75, 0.35f, 1.0f, 0.5);
    Track mix(kRate, length, true);
    mix.Mix(lead, 0.55f);
    mix.Mix(arp, 0.45f);
    mix.Mix(echoSend, 0.2f);
    mix.Mix(pad, 0.35f);
    mix.Mix(bass, 0.6f);
    mix.Mix(drums, 0.45f);
    return mix;
}

// The lively level loop: whistled tune, bouncing bass, off-beat marimba
// chords and a full little drum kit.
Track LevelMusic() {
    // At 120 beats per minute a beat is 22050 samples, so these 24 bars last exactly 48 seconds.
    Song song{120.0,
              {"C", "Am", "F", "G", "C", "Am", "Dm/G", "C", "F", "G", "Em", "Am", "F", "G", "C", "C",
               "C", "Am", "F", "G", "F", "G", "C", "G7"},
              {"E5:0.5 G5:0.5 r:0.5 G5:0.5 A5:0.5 G5:0.5 E5:1", "C5:0.5 E5:0.5 r:0.5 E5:0.5 D5:0.5 C5:0.5 A4:1",
               "F4:0.5 A4:0.5 C5:0.5 F5:0.5 E5:0.5 D5:0.5 C5:1", "D5:1.5 B4:0.5 G4:1 r:1",
               "E5:0.5 G5:0.5 r:0.5 G5:0.5 C6:0.5 B5:0.5 G5:1", "A5:0.5 G5:0.5 E5:0.5 C5:0.5 D5:0.5 E5:0.5 A4:1",
               "F5:1 E5:0.5 D5:0.5 B4:1 D5:1", "C5:2 r:2",
               "A4:0.5 C5:0.5 F5:1 E5:0.5 F5:0.5 A5:1", "G5:0.5 F5:0.5 D5:1 B4:1 D5:1",
               "E5:0.5 G5:0.5 B5:1 A5:0.5 G5:0.5 E5:1", "A5:1.5 G5:0.5 E5:1 C5:1",
               "F5:0.5 E5:0.5 D5:0.5 C5:0.5 A4:1 C5:1", "D5:0.5 E5:0.5 F5:0.5 G5:0.5 B5:1 G5:1",
               "C6:1.5 G5:0.5 E5:1 G5:1", "C6:2 r:2",
               "r:2 G5:0.5 E5:0.5 G5:1", "r:2 A5:0.5 E5:0.5 C5:1", "r:2 F5:0.5 A5:0.5 C6:1", "B5:1 A5:0.5 G5:0.5 D5:2",
               "A5:0.5 G5:0.5 F5:0.5 E5:0.5 F5:1 A5:1", "G5:0.5 F5:0.5 E5:0.5 D5:0.5 B4:1 D5:1",
               "E5:1 C5:1 G4:1 C5:1", "D5:1 F5:0.5 E5:0.5 D5:0.5 B4:0.5 G4:1"}};
    double beat = 60.0 / song.bpm;
    size_t length = LoopLength(song);
    Track lead(kRate, length, true), chords(kRate, length, true), pad(kRate, length, true), bass(kRate, length, true),
        drums(kRate, length, true);
    uint32_t seed = 900;
    for (size_t bar = 0; bar < song.chords.size(); ++bar) {
        double t0 = double(bar) * 4 * beat;
        std::vector<Chord> barChords = BarChords(song.chords[bar]);
        // True in bars 8, 16 and 24, the last of each group of eight. The final one leads back
        // into bar 1 as the track loops.
        bool fill = bar % 8 == 7;
        for (int half = 0; half < 2; ++half) {
            const Chord& c = barChords[size_t(half)];
            double th = t0 + half * 2 * beat;
            for (int tone : c.tones) Pad(pad, th, MidiFrequency(c.root + 12 + tone), 2 * beat - 0.05, 0.35f);
            for (int e = 0; e < 4; ++e) {
                // Bass bounces between root and octave on the eighths.
                int note = c.root - 12 + ((e % 2) ? 12 : 0);
                // The last eighth takes the fifth in place of the octave, so the line runs low
                // root, root, low root, fifth.
                if (e == 3) note = c.root - 12 + 7;
                Bass(bass, th + e * 0.5 * beat, MidiFrequency(note), 0.4 * beat, e % 2 ? 0.6f : 0.85f);
            }
            for (int off = 0; off < 2; ++off)
                for (int tone : c.tones) Marimba(chords, th + (off + 0.5) * beat, MidiFrequency(c.root + 24 + tone), 0.35f);
        }
        for (int b = 0; b < 4; ++b) {
            double tb = t0 + b * beat;
            if (b == 0 || b == 2) Kick(drums, tb, 0.85f);
            // An extra, softer kick half a beat after the third beat of every second bar.
            if (b == 2 && bar % 2 == 1) Kick(drums, tb + 0.5 * beat, 0.5f);
            if (b == 1 || b == 3) Snare(drums, tb, 0.6f, seed++);
            HiHat(drums, tb, 0.7f, 0.05, seed++);
            HiHat(drums, tb + 0.5 * beat, 0.5f, 0.05, seed++);
            if (fill && b == 3) {
                // Three more strokes on the sixteenths after the fourth beat, each louder than the
                // last, to lead into the next group of eight.
                Snare(drums, tb + 0.25 * beat, 0.35f, seed++);
                Snare(drums, tb + 0.5 * beat, 0.45f, seed++);
                Snare(drums, tb + 0.75 * beat, 0.55f, seed++);
            }
        }
        // A longer hit opens bars 1, 9 and 17, each right after a fill once the track is looping.
        if (bar % 8 == 0) HiHat(drums, t0, 0.45f, 0.6, seed++);
        for (const MelodyNote& n : ParseBar(song.melody[bar]))
            if (n.midi >= 0) Whistle(lead, t0 + n.beat * beat, MidiFrequency(n.midi), n.length * beat * 0.85, 0.8f);
    }
    Track echoSend = lead;
    Echo(echoSend, beat * 0.5, 0.3f, 1.0f, 0.4);
    Track mix(kRate, length, true);
    mix.Mix(lead, 0.5f);
    mix.Mix(echoSend, 0.18f);
    mix.Mix(chords, 0.4f);
    mix.Mix(pad, 0.25f);
    mix.Mix(bass, 0.6f);
    mix.Mix(drums, 0.5f);
    return mix;
}

}  // namespace

// The rate passed to Sound must be the one the tracks were made with, or the music would play at
// the wrong speed and pitch.
void BuildMenuMusic(MediaOutput& out) { out.Sound("Sounds\\music1.wav", ToPcm(MenuMusic(), 0.8f), kRate); }

void BuildLevelMusic(MediaOutput& out) { out.Sound("Sounds\\level1.wav", ToPcm(LevelMusic(), 0.8f), kRate); }
