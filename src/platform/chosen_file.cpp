#include "platform/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/prompt.h"

namespace nms {

std::string NotRegularFileText(const std::string& path) {
    return "Cannot open " + path + ": it is not a regular file.";
}

std::FILE* OpenChosenFile(const std::string& path, ChosenFileError* error) {
    ChosenFileError dummy;
    ChosenFileError& why = error ? *error : dummy;
    why = ChosenFileError::kCannotOpen;
    // Non-blocking, so that a FIFO opens at once instead of waiting for a writer; the kind is then asked of
    // the descriptor itself, never of the name, which may meanwhile lead elsewhere.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all: refused like the other kinds, so the operator learns why.
        struct stat st {};
        if (errno == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            why = ChosenFileError::kNotRegularFile;
            ShowMessageBox(NotRegularFileText(path));
        }
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = ChosenFileError::kNotRegularFile;
        ShowMessageBox(NotRegularFileText(path));
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    why = ChosenFileError::kNone;
    return file;
}

bool ReadChosenFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes,
                    ChosenFileError* error) {
    std::FILE* file = OpenChosenFile(path, error);
    if (!file)
        return false;
    // In blocks, not all at once: a limit far above the file's size costs nothing.
    std::vector<uint8_t> data;
    uint8_t block[1 << 16];
    while (data.size() < maxBytes) {
        const size_t want = std::min(sizeof block, maxBytes - data.size());
        const size_t n = std::fread(block, 1, want, file);
        data.insert(data.end(), block, block + n);
        if (n < want)
            break;
    }
    std::fclose(file);
    *bytes = std::move(data);
    return true;
}

}  // namespace nms
