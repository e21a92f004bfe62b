// Settings: what the game remembers between runs, stored in "data.cfg"
// (213 bytes, packed, 32-bit little-endian integers).
//
// Contract:
// - GetSettings() creates the instance on first use: defaults, then Load().
// - Save() writes the whole file; a crash during the write leaves the previous
//   file intact (written beside it and renamed over it). An unwritable folder
//   is silently not written.
// - Setters clamp as documented; the loader clamps the volumes to 0..10, the
//   difficulty to 0..2 and replaces a start level outside 1..99 by 1.
#pragma once

class Settings {
public:
    static constexpr int kHighScoreCount = 5;
    static constexpr int kNameSize = 25;
    static constexpr int kFileSize = 213;

    Settings();

    void Load();
    void Save() const;

    bool FullScreen() const { return fullScreen; }
    void SetFullScreen(bool on) { fullScreen = on; }
    bool Antialias() const { return antialias; }
    void SetAntialias(bool on) { antialias = on; }
    bool Shadows() const { return shadows; }
    void SetShadows(bool on) { shadows = on; }
    int ResolutionIndex() const { return resolutionIndex; }
    void SetResolutionIndex(int index) { resolutionIndex = index; }
    int SoundVolume() const { return soundVolume; }
    void SetSoundVolume(int volume);
    int MusicVolume() const { return musicVolume; }
    void SetMusicVolume(int volume);
    int Difficulty() const { return difficulty; }
    void SetDifficulty(int value);
    int HighestLevel() const { return highestLevel; }
    void RaiseHighestLevel(int level);
    int LastStartLevel() const { return lastStartLevel; }
    void SetLastStartLevel(int level) { lastStartLevel = level; }
    int HighScore(int i) const;
    const char* HighScoreName(int i) const;
    // Places score below equal scores; saves when it enters the table.
    void InsertHighScore(int score, const char* name);

    // The file image, for tests and for Save/Load.
    void ToBytes(unsigned char (&out)[kFileSize]) const;
    // Reads as many whole fields as `size` bytes hold, then clamps.
    void FromBytes(const unsigned char* bytes, int size);

private:
    struct KeyAssignment {
        int key;
        int second;
        int id;
    };

    bool fullScreen = true;
    KeyAssignment keyAssignments[5];
    int highScores[kHighScoreCount];
    char highScoreNames[kHighScoreCount][kNameSize];
    int soundVolume = 10;
    int difficulty = 1;
    unsigned char reservedByte = 0;
    bool shadows = false;
    bool antialias = false;
    int resolutionIndex = 2;
    int musicVolume = 10;
    int highestLevel = 1;
    int lastStartLevel = 1;
};

Settings* GetSettings();
