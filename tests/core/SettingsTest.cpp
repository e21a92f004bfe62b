/*
 * Pins down the 213-byte image of the settings and the rules for loading and saving it. ImageOf
 * turns a Settings into bytes through ToBytes, small helpers read or patch single fields, and
 * FromBytes takes an image back, so many tests can compare whole images. The later tests go
 * through data.cfg with Load, Save and InsertHighScore, which work in the current folder, so they
 * hold a TempDir. The offsets repeated here are the file format: moving one makes existing files
 * load wrongly.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Image = std::vector<unsigned char>;

Image ImageOf(const Settings& settings) {
    unsigned char bytes[Settings::kFileSize];
    settings.ToBytes(bytes);
    return Image(bytes, bytes + Settings::kFileSize);
}

// Builds the number from unsigned bytes, low byte first, so that the top bit can be set without
// signed overflow; four 0xFF bytes come back as -1.
int32_t IntAt(const Image& image, size_t offset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void PutIntAt(Image& image, size_t offset, int32_t value) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

// The file's fields: offset and size, in file order.
struct Field {
    int offset;
    int size;
};
std::vector<Field> FileFields() {
    // The fields leave no gaps: 1 + 10 * 4 + 5 * (4 + 25) = 186, then nine fields of 27 bytes in
    // all reach 213. A score and its name together make the step of 29.
    std::vector<Field> fields = {{0, 1}};
    for (int i = 0; i < 10; ++i) fields.push_back({1 + 4 * i, 4});
    for (int i = 0; i < 5; ++i) {
        fields.push_back({41 + 29 * i, 4});
        fields.push_back({45 + 29 * i, 25});
    }
    for (Field f : {Field{186, 4}, {190, 1}, {191, 1}, {192, 1}, {193, 4}, {197, 4}, {201, 4}, {205, 4}, {209, 4}})
        fields.push_back(f);
    return fields;
}

// A valid image where every field differs from its default.
Image DistinctImage() {
    Settings s;
    s.SetFullScreen(false);
    s.SetShadows(true);
    s.SetAntialias(true);
    s.SetResolutionIndex(3);
    s.SetSoundVolume(4);
    s.SetMusicVolume(7);
    s.SetDifficulty(2);
    s.RaiseHighestLevel(23);
    s.SetLastStartLevel(12);
    Image image = ImageOf(s);
    // The keys, the scores with their names and byte 190 are patched straight into the image,
    // since the setter calls above do not cover them.
    for (int i = 0; i < 10; ++i) PutIntAt(image, 1 + 4 * i, 1000 + i);
    for (int i = 0; i < 5; ++i) {
        PutIntAt(image, 41 + 29 * i, 9000 - i);
        // Clearing all 25 bytes first makes the field independent of the default name that stood
        // there.
        std::memset(&image[45 + 29 * i], 0, 25);
        std::string name = "Player" + std::to_string(i);
        std::memcpy(&image[45 + 29 * i], name.data(), name.size());
    }
    image[190] = 0x5A;
    return image;
}

TEST(SettingsTest, DefaultsAndTheirPlaceInTheFile) {
    Settings s;
    EXPECT_TRUE(s.FullScreen());
    EXPECT_FALSE(s.Shadows());
    EXPECT_FALSE(s.Antialias());
    EXPECT_EQ(s.ResolutionIndex(), 2);
    EXPECT_EQ(s.SoundVolume(), 10);
    EXPECT_EQ(s.MusicVolume(), 10);
    EXPECT_EQ(s.Difficulty(), 1);
    EXPECT_EQ(s.HighestLevel(), 1);
    EXPECT_EQ(s.LastStartLevel(), 1);
    const int scores[] = {500, 300, 200, 150, 100};
    const char* names[] = {"Ysel", "Bremo", "Kelvaro", "Oru", "Tamb"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.HighScore(i), scores[i]);
        EXPECT_STREQ(s.HighScoreName(i), names[i]);
    }

    Image image = ImageOf(s);
    EXPECT_EQ(image[0], 1);
    for (int i = 0; i < 5; ++i) {
        // The ten key numbers form five pairs of 8 bytes: pair 0 has its numbers at 1 and 5, pair
        // 1 at 9 and 13.
        EXPECT_EQ(IntAt(image, 1 + 8 * i), 14 + i) << "key " << i;
        EXPECT_EQ(IntAt(image, 5 + 8 * i), 0xFFFF) << "second key " << i;
        EXPECT_EQ(IntAt(image, 41 + 29 * i), scores[i]);
        EXPECT_STREQ(reinterpret_cast<const char*>(&image[45 + 29 * i]), names[i]);
    }
    EXPECT_EQ(IntAt(image, 186), 10);
    EXPECT_EQ(image[190], 0);
    EXPECT_EQ(image[191], 0);
    EXPECT_EQ(image[192], 0);
    EXPECT_EQ(IntAt(image, 193), 2);
    EXPECT_EQ(IntAt(image, 197), 10);
    EXPECT_EQ(IntAt(image, 201), 1);
    EXPECT_EQ(IntAt(image, 205), 1);
    EXPECT_EQ(IntAt(image, 209), 1);
}

TEST(SettingsTest, SettersLandAtTheirOffsets) {
    Settings s;
    s.SetFullScreen(false);
    s.SetShadows(true);
    s.SetAntialias(true);
    s.SetResolutionIndex(-1);
    s.SetSoundVolume(3);
    s.SetMusicVolume(6);
    s.SetDifficulty(0);
    s.RaiseHighestLevel(17);
    s.SetLastStartLevel(9);
    Image image = ImageOf(s);
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(IntAt(image, 186), 3);
    EXPECT_EQ(image[191], 1);
    EXPECT_EQ(image[192], 1);
    // A resolution index of -1 is stored as it is, not moved into a range.
    EXPECT_EQ(IntAt(image, 193), -1);
    EXPECT_EQ(IntAt(image, 197), 6);
    EXPECT_EQ(IntAt(image, 201), 17);
    EXPECT_EQ(IntAt(image, 205), 0) << "difficulty comes after the highest level";
    EXPECT_EQ(IntAt(image, 209), 9);
}

// Changes one byte at a time and expects the image to come back with just that change, so a field
// read from or written to a wrong place is reported with its offset.
TEST(SettingsTest, EveryByteRoundTripsAtItsOffset) {
    const Image base = DistinctImage();
    {
        Settings s;
        s.FromBytes(base.data(), static_cast<int>(base.size()));
        EXPECT_EQ(ImageOf(s), base);
    }
    // Bytes the loader normalises: the end of each name, the booleans, and the
    // high bytes of the clamped fields are checked by the clamp test instead.
    auto normalised = [](int offset) {
        // The 25th byte of a name, 45 + 24 = 69 for the first entry, has to stay zero as the
        // terminator.
        for (int i = 0; i < 5; ++i)
            if (offset == 45 + 29 * i + 24) return true;
        if (offset == 0 || offset == 191 || offset == 192) return true;
        for (int start : {186, 197, 205, 209})
            if (offset > start && offset < start + 4) return true;
        return false;
    };
    for (int offset = 0; offset < Settings::kFileSize; ++offset) {
        Image changed = base;
        // Booleans flip between 0 and 1. The other normalised bytes are set to zero, which they
        // already hold in the base image. The low byte of a clamped field gets a value inside its
        // range: 5, or 0 for difficulty. The rest move by 0x21, wrapping past 255. That includes
        // name bytes after the terminator, so the loader has to keep those as well.
        if (normalised(offset))
            changed[offset] = offset == 0 || offset == 191 || offset == 192 ? changed[offset] ^ 1 : 0;
        else if (offset == 186 || offset == 197 || offset == 209)
            changed[offset] = 5;
        else if (offset == 205)
            changed[offset] = 0;
        else
            changed[offset] = static_cast<unsigned char>(changed[offset] + 0x21);
        Settings s;
        s.FromBytes(changed.data(), static_cast<int>(changed.size()));
        EXPECT_EQ(ImageOf(s), changed) << "offset " << offset;
    }
}

TEST(SettingsTest, ShortFileKeepsDefaultsForFieldsItDoesNotHold) {
    const Image source = DistinctImage();
    const Image defaults = ImageOf(Settings());
    for (int length = 0; length <= Settings::kFileSize; ++length) {
        Settings s;
        s.FromBytes(source.data(), length);
        Image expected = defaults;
        // A field counts only when its last byte is inside the length. At 189 the sound volume at
        // 186 keeps its default 10; at 190 it becomes 4, while the byte at 190 needs a length of
        // 191.
        for (Field f : FileFields())
            if (f.offset + f.size <= length)
                std::memcpy(&expected[f.offset], &source[f.offset], static_cast<size_t>(f.size));
        EXPECT_EQ(ImageOf(s), expected) << "length " << length;
    }
}

// Volumes go to the nearest end of 0 to 10, and difficulty to the nearest end of 0 to 2. The start
// level differs: outside 1 to 99 it falls back to 1, so 150 loads as 1, not 99. Resolution index
// and highest level, at 193 and 201, load as stored, even the -4.
TEST(SettingsTest, LoaderClampsVolumesDifficultyAndStartLevel) {
    struct Case {
        int offset;
        int32_t stored;
        int32_t loaded;
    } cases[] = {
        {186, 25, 10}, {186, -3, 0},   {186, 0, 0},   {197, 11, 10},  {197, INT32_MIN, 0},
        {205, 7, 2},   {205, -1, 0},   {205, 2, 2},   {209, 0, 1},    {209, 150, 1},
        {209, 100, 1}, {209, 99, 99},  {209, -5, 1},  {193, 7, 7},    {201, -4, -4},
    };
    for (const Case& c : cases) {
        Image image = ImageOf(Settings());
        PutIntAt(image, c.offset, c.stored);
        Settings s;
        s.FromBytes(image.data(), static_cast<int>(image.size()));
        EXPECT_EQ(IntAt(ImageOf(s), c.offset), c.loaded) << "offset " << c.offset << " value " << c.stored;
    }
}

TEST(SettingsTest, DamagedNamesAndBooleansLoadAsValidValues) {
    Image image = ImageOf(Settings());
    // Fills the name field to its last byte, leaving no terminator. The loader has to put one in
    // the 25th byte, which leaves 24 letters.
    std::memset(&image[45], 'A', 25);
    image[0] = 0x80;
    image[191] = 0xFF;
    Settings s;
    s.FromBytes(image.data(), static_cast<int>(image.size()));
    EXPECT_EQ(std::string(s.HighScoreName(0)), std::string(24, 'A'));
    // The stored bytes 0x80 and 0xFF are neither 0 nor 1, yet must load as true.
    EXPECT_TRUE(s.FullScreen());
    EXPECT_TRUE(s.Shadows());
    // Indexes outside 0 to 4 give 0 and an empty name instead of reading beside the table.
    EXPECT_EQ(s.HighScore(-1), 0);
    EXPECT_STREQ(s.HighScoreName(5), "");
}

TEST(SettingsTest, LoadReadsTheFileAndIgnoresBytesBeyondTheLayout) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Image image = DistinctImage();
    std::string bytes(image.begin(), image.end());
    TempDir::WriteAll("data.cfg", bytes + std::string(100, '\x7F'));
    Settings big;
    big.Load();
    EXPECT_EQ(ImageOf(big), image);

    // These 190 bytes end just after the sound volume, so it is loaded, while the resolution index
    // at 193 is not.
    TempDir::WriteAll("data.cfg", bytes.substr(0, 190));
    Settings shortFile;
    shortFile.Load();
    EXPECT_EQ(shortFile.SoundVolume(), 4);
    EXPECT_EQ(shortFile.ResolutionIndex(), 2) << "beyond the end: default";

    std::filesystem::remove("data.cfg");
    Settings none;
    none.Load();
    EXPECT_EQ(ImageOf(none), ImageOf(Settings()));
}

TEST(SettingsTest, SaveWrites213BytesAndReplacesTheOldFile) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("data.cfg", "old");
    Settings s;
    s.SetMusicVolume(3);
    s.Save();
    std::string written = TempDir::ReadAll("data.cfg");
    ASSERT_EQ(written.size(), 213u);
    Image image = ImageOf(s);
    EXPECT_EQ(written, std::string(image.begin(), image.end()));
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";

    Settings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.MusicVolume(), 3);
}

// Save writes data.cfg.tmp first and replaces data.cfg only afterwards, so a failure in the first
// step leaves the old file alone. The test compares the bytes on disk, since Save is called here
// without any result to look at.
TEST(SettingsTest, FailedSaveLeavesThePreviousFileIntact) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Settings first;
    first.SetSoundVolume(2);
    first.Save();
    const std::string before = TempDir::ReadAll("data.cfg");
    // The temporary file cannot be created when its name is taken by a folder.
    std::filesystem::create_directory("data.cfg.tmp");
    Settings second;
    second.SetSoundVolume(9);
    second.Save();
    EXPECT_EQ(TempDir::ReadAll("data.cfg"), before);
}

// A new score goes before the first lower entry, so a tie lands behind the older one: 300 comes
// after Bremo and before Kelvaro's 200. The last entry then falls out. A score of 100 only equals
// Tamb's, so the table stays as it is and no file is written.
TEST(SettingsTest, InsertHighScoreKeepsTheTableOrdered) {
    struct Case {
        int score;
        int scores[5];
        const char* names[5];
        bool saved;
    } cases[] = {
        {150, {500, 300, 200, 150, 150}, {"Ysel", "Bremo", "Kelvaro", "Oru", "New"}, true},
        {100, {500, 300, 200, 150, 100}, {"Ysel", "Bremo", "Kelvaro", "Oru", "Tamb"}, false},
        {1000, {1000, 500, 300, 200, 150}, {"New", "Ysel", "Bremo", "Kelvaro", "Oru"}, true},
        {300, {500, 300, 300, 200, 150}, {"Ysel", "Bremo", "New", "Kelvaro", "Oru"}, true},
        {101, {500, 300, 200, 150, 101}, {"Ysel", "Bremo", "Kelvaro", "Oru", "New"}, true},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh folder, because the existence of data.cfg tells whether this
        // insert saved.
        TempDir dir;
        ASSERT_TRUE(dir.Ok());
        Settings s;
        s.InsertHighScore(c.score, "New");
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s.HighScore(i), c.scores[i]) << "score " << c.score << " entry " << i;
            EXPECT_STREQ(s.HighScoreName(i), c.names[i]) << "score " << c.score << " entry " << i;
        }
        ASSERT_EQ(std::filesystem::exists("data.cfg"), c.saved) << "score " << c.score;
        if (c.saved) {
            Settings loaded;
            loaded.Load();
            EXPECT_EQ(ImageOf(loaded), ImageOf(s));
        }
    }
}

TEST(SettingsTest, InsertHighScoreCutsLongNames) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Settings s;
    s.InsertHighScore(600, "A name much longer than twenty-four letters");
    // The name field has 25 bytes, one of them for the terminator. The cut falls after the 24th
    // character, the blank behind "than".
    EXPECT_STREQ(s.HighScoreName(0), "A name much longer than ");
    EXPECT_STREQ(s.HighScoreName(1), "Ysel");
}

}  // namespace
