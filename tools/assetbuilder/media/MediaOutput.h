// MediaOutput: where the picture and sound makers hand in their files.
//
// Contract:
// - Picture/Sound write one file under the game folder, choosing the writer
//   by the game path's extension (.bmp 24-bit, .png with alpha, .jpg), and
//   record the game path ("Data\\hand.bmp") in `written`.
// - Every picture is also kept for the contact sheet, in the order given.
// - ok() turns false after the first failed write (the reason is printed).
#pragma once

#include <string>
#include <vector>

#include "tools/formats/Canvas.h"

class MediaOutput {
public:
    MediaOutput(std::string gameDir, std::vector<std::string>& written);

    void Picture(const std::string& gamePath, const Canvas& canvas);
    void Sound(const std::string& gamePath, const std::vector<int16_t>& samples, int rate);

    bool ok() const { return good; }
    struct Entry {
        std::string name;
        Canvas picture;
    };
    const std::vector<Entry>& Pictures() const { return pictures; }
    std::string FilePath(const std::string& gamePath) const;

private:
    std::string gameDir;
    std::vector<std::string>& written;
    std::vector<Entry> pictures;
    bool good = true;
};

// The makers, one per group of files; each writes only its own files, so
// they may run side by side.
void BuildTitle(MediaOutput& out);        // the two intro halves
void BuildMenuScreens(MediaOutput& out);  // menu picture, panel, logo, pause, black, icon, dialog picture
// The desktop's icons in the hicolor theme's layout, outside Data: the
// install copies icons/hicolor as it is.
constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};
void BuildDesktopIcons(MediaOutput& out);  // icons/hicolor/NxN/apps/hollowmarch.png
void BuildLoading(MediaOutput& out, int picture);  // antloading1..5
void BuildMenuWords(MediaOutput& out);    // menu items, captions, arrows, pips, difficulty
void BuildHud(MediaOutput& out);          // digits, icons, hand, meter, banner, outcome, particles
void BuildHelp(MediaOutput& out);         // the eight how-to-play pictures
void BuildSoundEffects(MediaOutput& out);
void BuildMenuMusic(MediaOutput& out);
void BuildLevelMusic(MediaOutput& out);
bool WriteContactSheet(const std::vector<const MediaOutput*>& parts, const std::string& path);
