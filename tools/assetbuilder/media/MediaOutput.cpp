/*
 * Writes pictures and sounds below the game folder and records what was written. Both kinds first
 * turn the game path into a disk path, and only a successful write adds the name to the list,
 * which belongs to the caller and must outlive the object. A failure is printed and remembered,
 * yet later calls still run.
 */
#include "tools/assetbuilder/media/MediaOutput.h"

#include <cstdio>
#include <utility>

#include "tools/formats/WaveWriter.h"

MediaOutput::MediaOutput(std::string dir, std::vector<std::string>& list) : gameDir(std::move(dir)), written(list) {}

std::string MediaOutput::FilePath(const std::string& gamePath) const {
    std::string path = gamePath;
    for (char& c : path)
        if (c == '\\') c = '/';
    return gameDir + "/" + path;
}

void MediaOutput::Picture(const std::string& gamePath, const Canvas& canvas) {
    std::string file = FilePath(gamePath);
    // Compares the last four characters, case included. Any other ending, or a path of four
    // characters or fewer, matches no writer and is reported as a failed write.
    std::string ext = gamePath.size() > 4 ? gamePath.substr(gamePath.size() - 4) : "";
    bool saved = false;
    if (ext == ".bmp") saved = canvas.SaveBmp(file);
    else if (ext == ".png") saved = canvas.SavePng(file);
    else if (ext == ".jpg") saved = canvas.SaveJpeg(file, 90);
    if (!saved) {
        std::fprintf(stderr, "assetbuilder: cannot write %s\n", file.c_str());
        good = false;
        return;
    }
    written.push_back(gamePath);
    // The entry stores its own Canvas, because callers may pass a temporary.
    pictures.push_back({gamePath, canvas});
}

void MediaOutput::Sound(const std::string& gamePath, const std::vector<int16_t>& samples, int rate) {
    std::string file = FilePath(gamePath);
    if (!WriteWave(file, samples, rate, 1)) {
        std::fprintf(stderr, "assetbuilder: cannot write %s\n", file.c_str());
        good = false;
        return;
    }
    written.push_back(gamePath);
}
