#pragma once
// The one unit that asks the operating system: about files, and whether the
// user turned on a high-contrast theme. Everywhere else a path is UTF-8 text;
// here it becomes the system's own (wide on Windows), so a data folder named
// "Données" opens, and is named in messages, on every system.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

// A file that could not be opened or read, with the system's error number
// (errno), or a path that names something other than a file or a folder
// (a FIFO, a device), which is refused before it is opened so that it cannot
// hang start-up.
class FileAccessError : public std::runtime_error {
public:
    FileAccessError(int code, bool notAFile);
    int Code() const { return code_; }
    bool NotAFile() const { return notAFile_; }

private:
    int code_;
    bool notAFile_;
};

// The system's text for error number `code`, without trailing blanks or full stops.
std::string SystemReason(int code);

// The working directory, or empty if the system cannot say.
std::string CurrentDirectory();

// `folder`, the system's separator and `name`.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether the folder that would hold `path` exists.
bool ParentFolderExists(const std::string& path);

// Whether the system reports a high-contrast theme: Windows' own setting.
// Elsewhere the desktop says it through the toolkit, if at all, so false.
bool SystemHighContrast();

// A file opened for reading in binary mode, read from its first byte on.
class InputFile {
public:
    // Throws FileAccessError. A folder fails as EISDIR on every system, as
    // reading one does on Linux.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `bytes` bytes from where the last read ended; fewer only at the
    // end of the file. Throws FileAccessError.
    std::size_t Read(void* into, std::size_t bytes);
    // Every byte from where the last read ended on. Throws FileAccessError.
    std::string ReadRest();
    // The file's length as the system gives it now. Throws FileAccessError.
    std::int64_t Size() const;
    // Moves the next read to `offset` from the first byte, which may lie past
    // the end (the next read then gives nothing). Throws FileAccessError.
    void SeekTo(std::int64_t offset);
    // Throws FileAccessError if the system reports a failure.
    void Close();
    // The open file, for a reader that takes one (Qt's QFile does); it stays
    // this object's to close.
    std::FILE* Handle() const { return file_; }

private:
    std::FILE* file_ = nullptr;
};
