// Reading a file the operator named (in a file dialog, or as the stored path of the device list). A name
// may lead to something that is not a file at all: a FIFO, whose open waits for a writer that may never
// come, a folder, a device, a socket. These open without ever waiting and read only regular files; anything
// else is refused and the operator told so, in one box, by these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nms {

enum class ChosenFileError {
    kNone,
    kCannotOpen,      // no such file, no permission: nothing said here, each reader says what it says
    kNotRegularFile,  // refused; the operator was shown NotRegularFileText
};

// "Cannot open <path>: it is not a regular file."
std::string NotRegularFileText(const std::string& path);

// Opens path for reading ("rb"), or returns null with the reason in *error (when given).
std::FILE* OpenChosenFile(const std::string& path, ChosenFileError* error = nullptr);

// Reads the file's first maxBytes bytes (all of it when shorter) into *bytes; false with the reason in
// *error (when given), *bytes then untouched.
bool ReadChosenFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes,
                    ChosenFileError* error = nullptr);

}  // namespace nms
