#pragma once
// A folder of its own for each test, removed afterwards, with small helpers
// to write the fixture files a test needs. Its name is not ASCII, as a
// player's folder may well not be, so every test that reads files proves
// that such a name is found, opened and shown.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempDir {
public:
    TempDir()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                (u8"talvane-test-Données-" + Utf8(std::to_string(rd()) + "-" + std::to_string(rd())));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Paths as the program holds them: UTF-8 text.
    std::string str() const { return Text(path_); }
    const std::filesystem::path& path() const { return path_; }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const auto file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return Text(file);
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static std::string Text(const std::filesystem::path& path)
    {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

private:
    static std::u8string Utf8(const std::string& ascii) { return std::u8string(ascii.begin(), ascii.end()); }

    std::filesystem::path path_;
};
