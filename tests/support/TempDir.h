// A temporary working directory for one test: created with mkdtemp, made the
// current directory, and removed (with the previous directory restored) at
// the end of the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/hm-test-XXXXXX";
        char* made = mkdtemp(pattern);
        if (made) path = made;
        previous = std::filesystem::current_path();
        if (!path.empty()) std::filesystem::current_path(path);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path; }
    bool Ok() const { return !path.empty(); }

    static std::string ReadAll(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }

private:
    std::string path;
    std::filesystem::path previous;
};
