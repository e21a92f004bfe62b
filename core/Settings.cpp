/*
 * Keeps the settings in memory and converts them to and from a fixed byte image. Load reads the
 * image into FromBytes, which overwrites the defaults field by field and then clamps; Save builds
 * it with ToBytes and swaps it in through a temporary file. ToBytes and FromBytes must name the
 * same fields in the same order, because the image carries no tags or version.
 */
#include "core/Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/DiskFileStream.h"
#include "core/FileStream.h"
#include "platform/FilePath.h"

namespace {

const char* const kFileName = "data.cfg";
const char* const kTemporaryName = "data.cfg.tmp";
constexpr int kReadFlag = 1;
constexpr int kWriteFlag = 2;

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Writes the file image field by field in file order.
class ImageWriter {
public:
    explicit ImageWriter(unsigned char* out) : out(out) {}
    void Byte(unsigned char value) { out[at++] = value; }
    // Lowest byte first: 500 is written as F4 01 00 00.
    void Int(int value) {
        uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<unsigned char>(bits >> (8 * i));
    }
    void Bytes(const void* data, int count) {
        std::memcpy(out + at, data, static_cast<size_t>(count));
        at += count;
    }

private:
    unsigned char* out;
    int at = 0;
};

// Reads whole fields only; once a field does not fit, every later one is
// left alone, so a short file keeps the defaults from there on.
class ImageReader {
public:
    // Null bytes count as size 0, so every read fails and nothing is dereferenced.
    ImageReader(const unsigned char* bytes, int size) : bytes(bytes), size(bytes ? size : 0) {}
    bool Byte(unsigned char& value) {
        if (!Fits(1)) return false;
        value = bytes[at++];
        return true;
    }
    bool Bool(bool& value) {
        unsigned char byte;
        if (!Byte(byte)) return false;
        value = byte != 0;
        return true;
    }
    bool Int(int& value) {
        if (!Fits(4)) return false;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(bytes[at++]) << (8 * i);
        value = static_cast<int>(bits);
        return true;
    }
    bool Bytes(void* data, int count) {
        if (!Fits(count)) return false;
        std::memcpy(data, bytes + at, static_cast<size_t>(count));
        at += count;
        return true;
    }

private:
    // The stop is permanent. Without it, an Int that fails with two bytes left would let a later
    // Byte take one of them as its own value.
    bool Fits(int count) {
        if (stopped || at + count > size) stopped = true;
        return !stopped;
    }
    const unsigned char* bytes;
    int size;
    int at = 0;
    bool stopped = false;
};

}  // namespace

Settings::Settings() {
    // Scores must stay in descending order, since InsertHighScore stops at the first lower one.
    static const int kDefaultScores[kHighScoreCount] = {500, 300, 200, 150, 100};
    static const char* const kDefaultNames[kHighScoreCount] = {"Ysel", "Bremo", "Kelvaro", "Oru", "Tamb"};
    // The ids run from -1 to -5 and are not part of the image, so loading leaves them as set here.
    for (int i = 0; i < 5; ++i) keyAssignments[i] = {14 + i, 0xFFFF, -(i + 1)};
    for (int i = 0; i < kHighScoreCount; ++i) {
        highScores[i] = kDefaultScores[i];
        // ToBytes copies all 25 bytes of a name, so the bytes after its end must be defined too.
        std::memset(highScoreNames[i], 0, kNameSize);
        std::snprintf(highScoreNames[i], kNameSize, "%s", kDefaultNames[i]);
    }
}

// The writer does not check bounds, so the fields must add up to kFileSize: 1 + 5 × 8 for the keys
// + 5 × 29 for the scores + 4 + 3 + 5 × 4 = 213. A field added here changes that constant and
// needs its counterpart in FromBytes.
void Settings::ToBytes(unsigned char (&out)[kFileSize]) const {
    ImageWriter writer(out);
    writer.Byte(fullScreen ? 1 : 0);
    for (const KeyAssignment& assignment : keyAssignments) {
        writer.Int(assignment.key);
        writer.Int(assignment.second);
    }
    for (int i = 0; i < kHighScoreCount; ++i) {
        writer.Int(highScores[i]);
        writer.Bytes(highScoreNames[i], kNameSize);
    }
    writer.Int(soundVolume);
    writer.Byte(reservedByte);
    writer.Byte(shadows ? 1 : 0);
    writer.Byte(antialias ? 1 : 0);
    writer.Int(resolutionIndex);
    writer.Int(musicVolume);
    writer.Int(highestLevel);
    writer.Int(difficulty);
    writer.Int(lastStartLevel);
}

// Results of the reads are ignored because a failed read leaves its field alone. A 186-byte image,
// for example, sets everything up to the last score name and keeps the present values from the
// sound volume on.
void Settings::FromBytes(const unsigned char* bytes, int size) {
    ImageReader reader(bytes, size);
    reader.Bool(fullScreen);
    for (KeyAssignment& assignment : keyAssignments) {
        reader.Int(assignment.key);
        reader.Int(assignment.second);
    }
    for (int i = 0; i < kHighScoreCount; ++i) {
        reader.Int(highScores[i]);
        reader.Bytes(highScoreNames[i], kNameSize);
        // A damaged file may hold a name without its end; names are texts.
        highScoreNames[i][kNameSize - 1] = '\0';
    }
    reader.Int(soundVolume);
    reader.Byte(reservedByte);
    reader.Bool(shadows);
    reader.Bool(antialias);
    reader.Int(resolutionIndex);
    reader.Int(musicVolume);
    reader.Int(highestLevel);
    reader.Int(difficulty);
    reader.Int(lastStartLevel);

    soundVolume = Clamp(soundVolume, 0, 10);
    musicVolume = Clamp(musicVolume, 0, 10);
    // The difficulty indexes the three difficulty pictures.
    difficulty = Clamp(difficulty, 0, 2);
    // 0, -3 and 100 all become 1; they are not moved to the nearest limit.
    if (lastStartLevel <= 0 || lastStartLevel >= 100) lastStartLevel = 1;
}

void Settings::Load() {
    std::unique_ptr<FileStream> file(OpenFileStream(kFileName, kReadFlag));
    if (!file) return;
    unsigned char image[kFileSize];
    int got = 0;
    // Read may deliver less than asked, so it is repeated until the image is full or a call
    // returns 0 or -1. Only the bytes received are passed on, as the rest of the array is
    // uninitialised.
    while (got < kFileSize) {
        int n = file->Read(image + got, kFileSize - got);
        if (n <= 0) break;
        got += n;
    }
    FromBytes(image, got);
}

void Settings::Save() const {
    unsigned char image[kFileSize];
    ToBytes(image);
    bool written = false;
    {
        std::unique_ptr<DiskFileStream> file(new DiskFileStream(kTemporaryName, kWriteFlag));
        if (!file->IsOpen()) return;
        // Flushed to the disk before the rename, so that the real name never comes to stand for
        // data still in a buffer. The enclosing block ends first and closes the file.
        written = file->Write(image, kFileSize) == kFileSize && file->Flush();
    }
    // On failure only the temporary file is removed and the previous settings stay. The direct C
    // call needs NativePath, which the streams apply by themselves.
    if (!written || !platform::ReplaceFile(kTemporaryName, kFileName))
        std::remove(platform::NativePath(kTemporaryName).c_str());
}

void Settings::SetSoundVolume(int volume) { soundVolume = Clamp(volume, 0, 10); }
void Settings::SetMusicVolume(int volume) { musicVolume = Clamp(volume, 0, 10); }
void Settings::SetDifficulty(int value) { difficulty = Clamp(value, 0, 2); }

void Settings::RaiseHighestLevel(int level) {
    if (level > highestLevel) highestLevel = level;
}

int Settings::HighScore(int i) const { return i >= 0 && i < kHighScoreCount ? highScores[i] : 0; }

const char* Settings::HighScoreName(int i) const {
    return i >= 0 && i < kHighScoreCount ? highScoreNames[i] : "";
}

// With the default table, a score of 200 passes 500, 300 and the equal 200 and takes slot 3; 150
// moves to slot 4 and 100 drops out. A score not above the last entry changes nothing and saves
// nothing.
void Settings::InsertHighScore(int score, const char* name) {
    int slot = 0;
    while (slot < kHighScoreCount && score <= highScores[slot]) ++slot;
    if (slot == kHighScoreCount) return;
    // Runs from the bottom up, so each row is copied down before it is overwritten.
    for (int i = kHighScoreCount - 1; i > slot; --i) {
        highScores[i] = highScores[i - 1];
        std::memcpy(highScoreNames[i], highScoreNames[i - 1], kNameSize);
    }
    highScores[slot] = score;
    // Clears what is left of the longer name that may have stood here; the new one is cut to 24
    // characters.
    std::memset(highScoreNames[slot], 0, kNameSize);
    std::snprintf(highScoreNames[slot], kNameSize, "%s", name ? name : "");
    Save();
}

Settings* GetSettings() {
    // The initialiser runs on the first call only. The object is never deleted, so the pointer
    // stays valid until the process ends.
    static Settings* settings = [] {
        auto* created = new Settings();
        created->Load();
        return created;
    }();
    return settings;
}
