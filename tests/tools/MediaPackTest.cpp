// The picture and sound half of the asset pack, checked from the outside:
// the builder is run twice into fresh folders and its files are decoded
// with independent readers.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/formats/WaveWriter.h"

namespace {

// A file that cannot be opened gives an empty vector instead of an error. Callers therefore check
// the size or content themselves; without that, two missing files would compare as equal.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the last four characters, so "Data\\icon.png" gives ".png". A name of four characters or
// fewer gives an empty string, which means a bare ".bmp" does not count as a picture.
std::string Ext(const std::string& name) { return name.size() > 4 ? name.substr(name.size() - 4) : ""; }

// The comparison is case-sensitive and needs the extension to end the line exactly; a stray
// carriage return would turn ".bmp" into "bmp\r" and drop the entry.
bool IsMedia(const std::string& name) {
    std::string e = Ext(name);
    return e == ".bmp" || e == ".png" || e == ".jpg" || e == ".wav";
}

// Game path "Data\x.bmp" -> file in the folder.
std::string FileOf(const std::string& dir, std::string name) {
    // The name comes in by value, so it can be changed in place without touching the caller's
    // list. With the folder "/tmp/a", "Data\icon.png" becomes "/tmp/a/Data/icon.png".
    std::replace(name.begin(), name.end(), '\\', '/');
    return dir + "/" + name;
}

// Runs the builder into fresh folders (side by side when more than one) and
// reads the media names from the list it writes.
class MediaPack : public ::testing::Test {
protected:
    // Succeeds when every run exits with status 0. It fills dirs with one folder per run and
    // appends to names, so a test should call it once, with at least one run, before it uses
    // either.
    bool Build(int runs) {
        // HM_BINARY_DIR has to be a macro holding a string literal, because it is joined to the
        // next literal at compile time.
        const std::string binary = HM_BINARY_DIR "/bin/assetbuilder";
        // Starting at -1 makes a run that never stored its status count as failed. Each thread
        // writes its own element and the vector is not resized, so no lock is needed.
        std::vector<int> results(size_t(runs), -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < runs; ++i) {
            // mkdtemp writes the final name over the six X characters, so it needs a writable
            // array that is fresh on each pass. If it fails, no thread has started yet, and the
            // folders already made are in dirs for TearDown to remove.
            char dirTemplate[] = "/tmp/hm-media-XXXXXX";
            if (!mkdtemp(dirTemplate)) return false;
            dirs.push_back(dirTemplate);
        }
        // This is a second loop on purpose: dirs must have stopped growing before a thread reads
        // it, since push_back may move its elements. The index is captured by value because the
        // loop variable changes while the threads run.
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] {
                // The quotes keep a path with spaces in one piece for the shell. The builder's own
                // output is thrown away, so the exit status is all that comes back from a run.
                results[size_t(i)] = std::system(("\"" + binary + "\" \"" + dirs[size_t(i)] + "\" >/dev/null 2>&1").c_str());
            });
        // Joining makes the results and the written files complete before they are read below. A
        // std::thread destroyed while still joinable would end the whole program.
        for (std::thread& t : threads) t.join();
        // The names come from the first folder alone. With two runs, the test has to compare both
        // lists before it may use these names for the second folder.
        std::ifstream list(dirs[0] + "/assets.txt");
        for (std::string line; std::getline(list, line);)
            if (IsMedia(line)) names.push_back(line);
        return std::all_of(results.begin(), results.end(), [](int r) { return r == 0; });
    }
    // gtest calls this after a fatal failure in the test body too, so failing tests leave no
    // folders behind.
    void TearDown() override {
        for (const std::string& dir : dirs) std::filesystem::remove_all(dir);
    }
    // One folder per run, in run order; index 0 is the run whose list fills names.
    std::vector<std::string> dirs;
    // Game paths with backslashes, in the order of the list. Repeats are kept so that the check
    // for duplicates can see them.
    std::vector<std::string> names;
};

// Every picture and sound the game loads; the rectangle (screen fractions)
// is where an overlay sprite is shown, 0 when it has no single place.
struct Expected {
    // Edges are fractions of the screen's width and height and may lie outside 0 to 1 when a
    // sprite overhangs the screen. A rectangle whose x2 is not greater than x1 turns the shape
    // check off.
    const char* name;
    float x1, y1, x2, y2;
};

// A row does two jobs: it makes the name compulsory in the builder's list, and its rectangle fixes
// the picture's proportions. For menu-start.bmp that is 0.29 * 4 / (0.1 * 3), about 3.87, so a
// picture 100 pixels high should be about 387 wide.
const Expected kPictures[] = {
    {"Data\\introscreen1.png", -0.01f, -0.01f, 0.5f, 1.01f}, {"Data\\introscreen2.png", 0.4995f, -0.01f, 1.01f, 1.01f},
    {"Data\\intro1.jpg", 0.25f, 0, 1.01f, 1.0f}, {"Data\\menuback1.png", -0.01f, -0.01f, 0.46f, 1.1f},
    {"Data\\logo1.png", 0, 0, 0.36f, 0.25f}, {"Data\\menu-paused.png", 0.2f, 0.35f, 0.8f, 0.65f},
    {"Data\\black.bmp", 0, 0, 0, 0}, {"Data\\icon.png", 0, 0, 0, 0}, {"Data\\videodialog.bmp", 0, 0, 0, 0},
    {"Data\\antloading1.png", 0, 0, 1, 1}, {"Data\\antloading2.png", 0, 0, 1, 1}, {"Data\\antloading3.png", 0, 0, 1, 1},
    {"Data\\antloading4.png", 0, 0, 1, 1}, {"Data\\antloading5.png", 0, 0, 1, 1},
    {"Data\\menu-start.bmp", 0, 0.3f, 0.29f, 0.4f}, {"Data\\menu-start2.bmp", -0.01f, 0.295f, 0.3f, 0.405f},
    {"Data\\menu-options.bmp", 0, 0.4f, 0.29f, 0.5f}, {"Data\\menu-options2.bmp", -0.01f, 0.395f, 0.3f, 0.505f},
    {"Data\\menu-high.bmp", 0, 0.5f, 0.29f, 0.6f}, {"Data\\menu-high2.png", -0.01f, 0.495f, 0.3f, 0.605f},
    {"Data\\menu-how.bmp", 0, 0.6f, 0.29f, 0.7f}, {"Data\\menu-how2.bmp", -0.01f, 0.595f, 0.3f, 0.705f},
    {"Data\\menu-quit.bmp", 0, 0.8f, 0.29f, 0.9f}, {"Data\\menu-quit2.bmp", -0.01f, 0.795f, 0.3f, 0.905f},
    {"Data\\menu-quillbrook.bmp", 0.01f, 0.91f, 0.26f, 0.97f}, {"Data\\menu-quillbrook2.bmp", 0, 0.905f, 0.27f, 0.975f},
    {"Data\\menu-sound.bmp", 0.01f, 0.3f, 0.3f, 0.4f}, {"Data\\menu-music.bmp", 0.01f, 0.5f, 0.3f, 0.6f},
    {"Data\\menu-back.bmp", 0.09f, 0.72f, 0.25f, 0.82f}, {"Data\\menu-back2.bmp", 0.08f, 0.715f, 0.26f, 0.825f},
    {"Data\\menu-min.bmp", 0.01f, 0.42f, 0.08f, 0.48f}, {"Data\\menu-max.bmp", 0.21f, 0.42f, 0.28f, 0.48f},
    {"Data\\menu-one.bmp", 0.08f, 0.42f, 0.105f, 0.48f}, {"Data\\menu-one2.bmp", 0.08f, 0.42f, 0.105f, 0.48f},
    {"Data\\menu-difficulty.bmp", 0, 0.65f, 0.29f, 0.75f}, {"Data\\menu-diff0.bmp", 0.06f, 0.75f, 0.24f, 0.85f},
    {"Data\\menu-diff1.bmp", 0.06f, 0.75f, 0.24f, 0.85f}, {"Data\\menu-diff2.bmp", 0.06f, 0.75f, 0.24f, 0.85f},
    {"Data\\menu-diffleft.bmp", 0.01f, 0.75f, 0.07f, 0.85f}, {"Data\\menu-diffleft2.bmp", 0.01f, 0.75f, 0.07f, 0.85f},
    {"Data\\menu-diffright.bmp", 0.23f, 0.75f, 0.29f, 0.85f}, {"Data\\menu-diffright2.bmp", 0.23f, 0.75f, 0.29f, 0.85f},
    {"Data\\clickleft.bmp", 0.42f, 0.1f, 0.67f, 0.35f}, {"Data\\clickright.bmp", 0.72f, 0.05f, 0.97f, 0.28f},
    {"Data\\help1.bmp", 0.35f, 0.32f, 0.75f, 0.43f}, {"Data\\help2.bmp", 0.6f, 0, 0.99f, 0.11f},
    {"Data\\help3-1.bmp", 0.33f, 0.45f, 0.68f, 0.65f}, {"Data\\help3-2.bmp", 0.68f, 0.45f, 1.03f, 0.65f},
    {"Data\\powerups.png", 0.7f, 0.7f, 0.9f, 0.95f}, {"Data\\powerupshelp.png", 0.6f, 0.8f, 0.99f, 0.86f},
    {"Data\\text-digit0.bmp", 0, 0, 0, 0}, {"Data\\text-digit1.bmp", 0, 0, 0, 0}, {"Data\\text-digit2.bmp", 0, 0, 0, 0},
    {"Data\\text-digit3.bmp", 0, 0, 0, 0}, {"Data\\text-digit4.bmp", 0, 0, 0, 0}, {"Data\\text-digit5.bmp", 0, 0, 0, 0},
    {"Data\\text-digit6.bmp", 0, 0, 0, 0}, {"Data\\text-digit7.bmp", 0, 0, 0, 0}, {"Data\\text-digit8.bmp", 0, 0, 0, 0},
    {"Data\\text-digit9.bmp", 0, 0, 0, 0}, {"Data\\text-level.bmp", 0.4f, 0.41f, 0.6f, 0.51f},
    {"Data\\heart.bmp", 0.01f, 0.01f, 0.08f, 0.11f}, {"Data\\score.bmp", 0.9f, 0, 0.99f, 0.13f},
    {"Data\\food.bmp", 0.435f, 0.01f, 0.475f, 0.07f}, {"Data\\hand.bmp", -0.02f, 0, 0.08f, 0.12f},
    {"Data\\metter1.bmp", 0.01f, 0.275f, 0.05f, 0.30f}, {"Data\\metter2.bmp", 0.01f, 0.143f, 0.05f, 0.275f},
    {"Data\\metter3.bmp", 0.01f, 0.12f, 0.05f, 0.145f}, {"Data\\menu-level-start.png", 0.2f, 0.6f, 0.6f, 0.95f},
    {"Data\\menu-level.png", 0.1f, 0.28f, 0.39f, 0.63f}, {"Data\\menu-level2.bmp", 0.52f, 0.41f, 0.77f, 0.49f},
    {"Data\\antlevel.png", 0.65f, 0.55f, 1.0f, 1.0f}, {"Data\\ok.bmp", 0.4f, 0.6f, 0.6f, 0.75f},
    {"Data\\tryagain.bmp", 0.32f, 0.61f, 0.68f, 0.74f}, {"Data\\wasted.bmp", 0.55f, 0.26f, 0.77f, 0.41f},
    {"Data\\spark.bmp", 0, 0, 0, 0}, {"Data\\particlesnow.bmp", 0, 0, 0, 0}, {"Data\\particlecloud.bmp", 0, 0, 0, 0},
};

// These names are checked for presence; the format and level checks run over whatever waves the
// list names.
const char* const kSounds[] = {"Sounds\\hit.wav",      "Sounds\\hit2.wav",    "Sounds\\pop.wav",
                               "Sounds\\powerup1.wav", "Sounds\\throw1.wav",  "Sounds\\loselevel.wav",
                               "Sounds\\winlevel.wav", "Sounds\\menu1.wav",   "Sounds\\music1.wav",
                               "Sounds\\level1.wav"};

// Works in one direction for the tables: a missing name fails, while an extra name in the list is
// allowed as long as its file exists. Duplicates show up as a size difference, since five names
// with one repeat leave a set of four.
void CheckListsEveryPictureAndSoundTheGameLoads(const std::string& dir, const std::vector<std::string>& names) {
    std::set<std::string> listed(names.begin(), names.end());
    EXPECT_EQ(listed.size(), names.size()) << "a file is listed twice";
    for (const Expected& e : kPictures) EXPECT_TRUE(listed.count(e.name)) << e.name;
    for (const char* s : kSounds) EXPECT_TRUE(listed.count(s)) << s;
    for (const std::string& name : names) EXPECT_TRUE(std::filesystem::is_regular_file(FileOf(dir, name))) << name;
}

// Looks at the leading bytes as well as decoding, because IMG_Load recognises these formats by
// content and would accept a PNG stored under a .jpg name.
void CheckPicturesDecodeInTheFormatTheirNamesGive(const std::string& dir, const std::vector<std::string>& names) {
    std::map<std::string, const Expected*> expected;
    // The map holds pointers into kPictures, which lives as long as the program.
    for (const Expected& e : kPictures) expected[e.name] = &e;
    for (const std::string& name : names) {
        if (Ext(name) == ".wav") continue;
        SCOPED_TRACE(name);
        std::string file = FileOf(dir, name);
        std::vector<uint8_t> bytes = ReadAll(file);
        // Guards the fixed offsets read below, the highest being 28. A failed ASSERT leaves this
        // helper, so the remaining names are not examined, but the calling test carries on with
        // its next check.
        ASSERT_GE(bytes.size(), 32u);
        if (Ext(name) == ".bmp") {
            EXPECT_TRUE(bytes[0] == 'B' && bytes[1] == 'M');
            // Byte 28 is the low byte of the bits-per-pixel field: 14 bytes of file header, then
            // 14 bytes into the info header.
            EXPECT_EQ(bytes[28], 24) << "24-bit pixels";
        } else if (Ext(name) == ".png") {
            EXPECT_TRUE(bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G');
        } else {
            EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF);
        }
        SDL_Surface* surface = IMG_Load(file.c_str());
        ASSERT_NE(surface, nullptr) << IMG_GetError();
        // The size is copied out first because the surface is released before the comparison.
        int w = surface->w, h = surface->h;
        SDL_FreeSurface(surface);
        auto found = expected.find(name);
        // A listed picture without a row in the table still has to decode; it just has no shape to
        // compare.
        if (found == expected.end()) continue;
        const Expected& e = *found->second;
        // This also keeps the all-zero rectangles away from the division. For text-level.bmp the
        // wanted ratio is 0.2 * 4 / (0.1 * 3) = 2.667, and the 4% tolerance accepts about 2.56 to
        // 2.77, so 256 x 96 would pass.
        if (e.x2 > e.x1) {
            // Shown on a 4:3 screen: the picture has the rectangle's shape.
            float want = (e.x2 - e.x1) * 4.0f / ((e.y2 - e.y1) * 3.0f), got = float(w) / float(h);
            EXPECT_NEAR(got / want, 1.0f, 0.04f) << w << " x " << h;
        }
    }
}

// These pictures need exact pixel sizes, which the ratio check cannot give: most have no
// rectangle. The alpha flag is compared with the decoded surface, where a zero alpha mask means no
// alpha channel.
void CheckFixedSizePicturesAndTextures(const std::string& dir) {
    struct Fixed {
        const char* name;
        int w, h;
        bool alpha;
    };
    const Fixed fixed[] = {{"Data\\icon.png", 64, 64, true},
                           {"Data\\videodialog.bmp", 100, 155, false},
                           {"Data\\spark.bmp", 64, 64, false},
                           {"Data\\particlesnow.bmp", 32, 32, false},
                           {"Data\\particlecloud.bmp", 64, 64, false}};
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.name);
        SDL_Surface* surface = IMG_Load(FileOf(dir, f.name).c_str());
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->w, f.w);
        EXPECT_EQ(surface->h, f.h);
        EXPECT_EQ(surface->format->Amask != 0, f.alpha);
        SDL_FreeSurface(surface);
    }
}

// Reads the pixel at (x, y) as 0xAARRGGBB.
uint32_t PixelAt(SDL_Surface* s, int x, int y) {
    // Converting gives one known layout whatever the file's format, and pixels from a source
    // without alpha come out as opaque. The pitch is in bytes and may include padding, hence the
    // division by 4. A failed conversion returns 0, which cannot be mistaken for the opaque blue
    // 0xFF0000FF.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return 0;
    uint32_t px = static_cast<uint32_t*>(argb->pixels)[size_t(y) * (argb->pitch / 4) + x];
    SDL_FreeSurface(argb);
    return px;
}

// Keyed bitmaps are sampled at two opposite corners, whereas PNG files are scanned in full. The
// key is exact opaque blue, so even a corner one step off, such as 0xFF0000FE, fails.
void CheckSeeThroughBlueOnlyWhereMeant(const std::string& dir, const std::vector<std::string>& names) {
    // Sprites over the panel or the scene have see-through corners.
    const char* keyed[] = {"Data\\menu-start.bmp", "Data\\menu-back2.bmp", "Data\\menu-diffleft.bmp",
                           "Data\\text-digit0.bmp", "Data\\text-level.bmp", "Data\\hand.bmp", "Data\\ok.bmp"};
    for (const char* name : keyed) {
        SDL_Surface* s = IMG_Load(FileOf(dir, name).c_str());
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(PixelAt(s, 0, 0), 0xFF0000FFu) << name;
        EXPECT_EQ(PixelAt(s, s->w - 1, s->h - 1), 0xFF0000FFu) << name;
        SDL_FreeSurface(s);
    }
    // Pictures with alpha never use the key colour on an opaque pixel.
    for (const std::string& name : names) {
        if (Ext(name) != ".png") continue;
        SDL_Surface* s = IMG_Load(FileOf(dir, name).c_str());
        ASSERT_NE(s, nullptr) << name;
        // Converted once for the whole scan; PixelAt converts the full surface on each call, which
        // is affordable for two corners but not for every pixel.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        ASSERT_NE(argb, nullptr);
        // Counting first gives one failure per picture with the number of bad pixels. Blue that is
        // partly transparent has another alpha byte and is not counted.
        size_t keyedPixels = 0;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                keyedPixels += static_cast<uint32_t*>(argb->pixels)[size_t(y) * (argb->pitch / 4) + x] == 0xFF0000FFu;
        EXPECT_EQ(keyedPixels, 0u) << name;
        SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
    }
}

// Skips a 44-byte header and joins byte pairs, low byte first; the cast restores the sign, so 0x00
// 0x80 becomes -32768. An odd last byte is ignored, a file of 44 bytes or less gives nothing, and
// the samples of several channels stay interleaved.
std::vector<int16_t> Samples(const std::vector<uint8_t>& file) {
    std::vector<int16_t> out;
    for (size_t i = 44; i + 1 < file.size(); i += 2) out.push_back(int16_t(file[i] | (file[i + 1] << 8)));
    return out;
}

void CheckWavesHaveCanonicalHeadersAndSoundLevels(const std::string& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (Ext(name) != ".wav") continue;
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = ReadAll(FileOf(dir, name));
        WaveHeader h;
        ASSERT_TRUE(ParseWaveHeader(file, h));
        EXPECT_TRUE(h.tagsPresent);
        EXPECT_EQ(h.formatTag, 1);
        EXPECT_EQ(h.bitsPerSample, 16);
        EXPECT_TRUE(h.sampleRate == 22050 || h.sampleRate == 44100);
        // The sizes must agree with each other and with the file. Mono at 44100 Hz has blocks of 2
        // bytes and 88200 bytes a second; a file of 1044 bytes must state 1000 data bytes and a
        // RIFF size of 1036.
        EXPECT_EQ(h.blockAlign, h.channels * 2);
        EXPECT_EQ(h.byteRate, h.sampleRate * h.blockAlign);
        EXPECT_EQ(h.dataSize, file.size() - 44);
        EXPECT_EQ(h.riffSize, file.size() - 8);
        int peak = 0;
        // Widening to int before abs matters for -32768, whose positive value does not fit in 16
        // bits. It yields a peak of 32768, which the upper limit rejects.
        for (int16_t s : Samples(file)) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
    }
}

void CheckMusicLoopsAreLongAndSeamless(const std::string& dir) {
    for (const char* name : {"Sounds\\music1.wav", "Sounds\\level1.wav"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = ReadAll(FileOf(dir, name));
        WaveHeader h;
        ASSERT_TRUE(ParseWaveHeader(file, h));
        // The seam test treats neighbouring entries of Samples as neighbours in time, which holds
        // for a single channel only.
        ASSERT_EQ(h.channels, 1);
        std::vector<int16_t> s = Samples(file);
        // At 22050 Hz this asks for more than 882000 samples. It also guarantees that the indexes
        // and the tenth-of-a-second windows below lie inside the data.
        ASSERT_GT(s.size(), size_t(40) * h.sampleRate);
        // Across the seam the wave moves no more than it does next to it.
        size_t n = s.size();
        int seam = std::abs(s[n - 1] - s[0]);
        int before = std::abs(s[n - 1] - s[n - 2]), after = std::abs(s[1] - s[0]);
        // The allowed step grows with the local movement: neighbours of 40 and 120 allow a seam of
        // 360. The floor of 300 keeps a nearly flat passage from failing over a tiny step.
        EXPECT_LE(seam, std::max(3 * std::max(before, after), 300)) << s[n - 1] << " -> " << s[0];
        // Nor is there a jump in loudness: the first and last tenths of a
        // second are alike.
        auto rms = [&](size_t from, size_t count) {
            // The sum is a double because the squares of a few thousand 16-bit samples can exceed
            // a 32-bit integer.
            double sum = 0;
            for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
            return std::sqrt(sum / double(count));
        };
        size_t tenth = h.sampleRate / 10;
        double head = rms(0, tenth), tail = rms(n - tenth, tenth);
        // Each end has to carry real sound; a long fade-in or fade-out would bring that end below
        // 300.
        EXPECT_GT(head, 300.0);
        EXPECT_GT(tail, 300.0);
    }
}

// One build serves all the checks, which only read the folder. The trace scopes name the group in
// each failure message.
TEST_F(MediaPack, EveryFileIsCompleteAndWellFormed) {
    ASSERT_TRUE(Build(1)) << "the asset builder failed";
    const std::string& dir = dirs[0];
    {
        SCOPED_TRACE("list");
        CheckListsEveryPictureAndSoundTheGameLoads(dir, names);
    }
    {
        SCOPED_TRACE("pictures");
        CheckPicturesDecodeInTheFormatTheirNamesGive(dir, names);
        CheckFixedSizePicturesAndTextures(dir);
        CheckSeeThroughBlueOnlyWhereMeant(dir, names);
    }
    {
        SCOPED_TRACE("sounds");
        CheckWavesHaveCanonicalHeadersAndSoundLevels(dir, names);
        CheckMusicLoopsAreLongAndSeamless(dir);
    }
}

TEST_F(MediaPack, TwoRunsWriteIdenticalBytes) {
    ASSERT_TRUE(Build(2)) << "the asset builder failed";
    // Without this, an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(names.empty());
    // Equal lists are what allow the names of the first run to stand for both folders.
    EXPECT_EQ(ReadAll(dirs[0] + "/assets.txt"), ReadAll(dirs[1] + "/assets.txt"));
    for (const std::string& name : names) {
        std::vector<uint8_t> a = ReadAll(FileOf(dirs[0], name)), b = ReadAll(FileOf(dirs[1], name));
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name << " differs between runs";
    }
}

}  // namespace
