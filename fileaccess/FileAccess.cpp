/*
 * Turns UTF-8 paths into native ones and wraps a C stdio stream in an object that reports failures
 * by throwing. Opening, reading, measuring, seeking and closing share one pattern: errno is
 * cleared, the library is called, and on failure LastError puts the code into a FileAccessError.
 * The stream pointer is the only state, and it is null once closed. The free functions throw no
 * FileAccessError; they answer with a plain value.
 */
#include "fileaccess/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#ifdef _WIN32
#include <stdio.h>  // _wfopen
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path SystemPath(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// errno as the failed call left it; a library that set none gets EIO, never
// a "success" that would read as no failure at all.
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

// With notAFile set, the code plays no part in the message, so callers pass 0.
FileAccessError::FileAccessError(int code, bool notAFile)
    : std::runtime_error(notAFile ? "not a file" : SystemReason(code)), code_(code), notAFile_(notAFile)
{}

std::string SystemReason(int code)
{
    std::string reason = std::strerror(code);
    // Trims from the end, so "Access denied. " becomes "Access denied" and can be set inside a
    // longer sentence.
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

std::string CurrentDirectory()
{
    std::error_code ec;
    const fs::path dir = fs::current_path(ec);
    return ec ? std::string() : Utf8(dir);
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + char(fs::path::preferred_separator) + name;
}

bool ParentFolderExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(SystemPath(path).parent_path(), ec);
}

bool SystemHighContrast()
{
#ifdef _WIN32
    HIGHCONTRASTW contrast{};
    // Windows reads the structure's size from this field, so it must be set before the call.
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
#else
    return false;
#endif
}

InputFile::InputFile(const std::string& path)
{
    const fs::path where = SystemPath(path);
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing here; it passes both checks
    // below, and the open then supplies the reason.
    const fs::file_status status = fs::status(where, ec);
    // Must precede the next test, since a folder is not a regular file either and would be
    // reported as "not a file".
    if (fs::is_directory(status))
        throw FileAccessError(EISDIR, false);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw FileAccessError(0, true);
    errno = 0;
#ifdef _WIN32
    // N: not inherited by any process started later.
    file_ = ::_wfopen(where.c_str(), L"rbN");
#else
    // e: closed on exec, for the same reason.
    file_ = std::fopen(where.c_str(), "rbe");
#endif
    if (!file_)
        throw FileAccessError(LastError(), false);
}

InputFile::~InputFile()
{
    if (file_)
        std::fclose(file_);
}

std::size_t InputFile::Read(void* into, std::size_t bytes)
{
    if (!file_ || bytes == 0)
        return 0;
    errno = 0;
    const std::size_t got = std::fread(into, 1, bytes, file_);
    // A short count alone means the end of the file; only the stream's error flag makes it a
    // failure.
    if (got < bytes && std::ferror(file_))
        throw FileAccessError(LastError(), false);
    return got;
}

std::string InputFile::ReadRest()
{
    // Read until the end, however long the file has grown or shrunk since
    // anyone measured it.
    std::string bytes;
    // Doubles each round: 40 KiB arrives as 16 KiB, then 24 of the 32 KiB asked for, and that
    // short read ends the loop. A file of exactly 16 KiB takes a second read that returns 0.
    std::size_t chunk = 16 * 1024;
    for (;;) {
        const std::size_t before = bytes.size();
        bytes.resize(before + chunk);
        const std::size_t got = Read(bytes.data() + before, chunk);
        bytes.resize(before + got);
        if (got < chunk)
            return bytes;
        chunk *= 2;
    }
}

std::int64_t InputFile::Size() const
{
    errno = 0;
#ifdef _WIN32
    struct _stat64 status;
    // After Close the null test skips the call, errno stays 0 and the error carries EIO.
    if (!file_ || ::_fstat64(::_fileno(file_), &status) != 0)
        throw FileAccessError(LastError(), false);
#else
    struct stat status;
    if (!file_ || ::fstat(::fileno(file_), &status) != 0)
        throw FileAccessError(LastError(), false);
#endif
    return std::int64_t(status.st_size);
}

void InputFile::SeekTo(std::int64_t offset)
{
    errno = 0;
#ifdef _WIN32
    const int failed = file_ ? ::_fseeki64(file_, offset, SEEK_SET) : -1;
#else
    const int failed = file_ ? ::fseeko(file_, off_t(offset), SEEK_SET) : -1;
#endif
    if (failed != 0)
        throw FileAccessError(LastError(), false);
}

void InputFile::Close()
{
    std::FILE* file = file_;
    // Cleared before fclose, so the destructor cannot close the stream again even when this
    // throws; a second Close does nothing.
    file_ = nullptr;
    errno = 0;
    if (file && std::fclose(file) != 0)
        throw FileAccessError(LastError(), false);
}
