#pragma once
// What every target shares: a private folder for the file under test, and a
// failure that libFuzzer records as a crash with the input that caused it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Prints why, then aborts: a broken invariant is as much a finding as a crash.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "\n*** invariant broken: %s\n", what);
    std::abort();
}

#define FUZZ_REQUIRE(cond)                                                                                             \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::fuzz::Fail(#cond);                                                                                       \
    } while (0)

// One folder per process, in memory where the machine has /dev/shm, so that
// millions of writes neither wear a disk nor collide with a parallel job.
// libFuzzer ends a run without running destructors, so scripts/fuzz.sh puts
// these folders inside one of its own (TALVANE_FUZZ_TMP) and removes that.
class ScratchDir {
public:
    static const std::string& Path()
    {
        static ScratchDir dir;
        return dir.path_;
    }

private:
    ScratchDir()
    {
        const char* given = std::getenv("TALVANE_FUZZ_TMP");
        std::string base = given && *given ? given
                           : std::filesystem::is_directory("/dev/shm")
                               ? "/dev/shm"
                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/talvane-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            Fail("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path_;
};

// Replaces `name` in the scratch folder by the input bytes.
inline std::string WriteInput(const char* name, const uint8_t* data, std::size_t size)
{
    const std::string path = ScratchDir::Path() + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("cannot write the input file");
    auto put = [fd](const void* p, std::size_t n) {
        const char* c = static_cast<const char*>(p);
        while (n > 0) {
            const ssize_t w = ::write(fd, c, n);
            if (w <= 0)
                Fail("short write of the input file");
            c += w;
            n -= std::size_t(w);
        }
    };
    put(data, size);
    ::close(fd);
    return path;
}

// A cheap, stable hash of the input, so that a choice made from it is the
// same when libFuzzer replays the input.
inline uint32_t Hash(const uint8_t* data, std::size_t size)
{
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}
