// The launcher: checks that the graphics library loads, then starts the
// program named by the first word of "launch.dat" in the current directory.
// It has no window of its own and always exits with 0.
#include <cstdio>
#include <string>

#include "platform/DynamicLibrary.h"
#include "platform/MessageBox.h"
#include "platform/OpenUrl.h"
#include "platform/ProgramStart.h"

namespace {

// Where players get a working OpenGL driver.
constexpr const char* kDriverDownloadPage = "https://www.khronos.org/opengl/wiki/Getting_Started#Downloading_OpenGL";

// The first blank-delimited word of the file (at most 127 characters); empty
// when the file is missing or holds no word.
std::string FirstWordOf(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "rt");
    if (!file) return "";
    char word[128] = {};
    if (std::fscanf(file, "%127s", word) != 1) word[0] = '\0';
    std::fclose(file);
    return word;
}

}  // namespace

int main() {
    if (!platform::LibraryLoads(platform::GraphicsLibraryName())) {
        platform::BoxResult answer = platform::MessageBox(
            nullptr,
            "OpenGL 2.1 or newer it's required to play this game. It could not be found on your computer.\n"
            "Press Yes to go to OpenGL web site and install it or no to exit the game.",
            "OpenGL problem", platform::BoxButtons::YesNo, platform::BoxIcon::Warning);
        if (answer == platform::BoxResult::Yes) platform::OpenUrl(kDriverDownloadPage);
        return 0;
    }

    const std::string program = FirstWordOf("launch.dat");
    if (program.empty()) return 0;
    std::string directory = platform::CurrentDirectory();
    if (directory.empty()) return 0;
    directory += "/";
    platform::StartProgram(program.c_str(), directory.c_str());
    return 0;
}
