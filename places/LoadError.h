#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

// A place file that cannot be read. The message is shown to the user as it
// stands (the error box adds the closing full stop).
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidFilename = "Invalid filename";
inline constexpr const char* kTooManyOpenFiles = "Too many open files";
inline constexpr const char* kFileAccessDenied = "File access denied";
inline constexpr const char* kInvalidNumericInput = "Invalid numeric input";

// The message for a failure the system reports with errno `err`.
std::string OpenErrorMessage(int err, const std::string& path);
std::string IoErrorMessage(int err);

// The text of the error box: the message with a closing full stop, unless it
// already ends in "." or in a character that sorts before it (")", "!", a
// blank ...). Bytes of UTF-8 beyond ASCII all sort after it.
std::string WithFullStop(std::string_view message);
