// Names that lead to something other than a regular file, for tests of the readers of files the operator
// chooses: a FIFO, a folder, a character device and a socket, in a folder of the test's own.
//
//   test::NotRegularFiles odd("nit");
//   for (const auto& [kind, path] : odd.Paths()) { ... read path, expect a refusal ... }
//
// A reader that opens the FIFO as a plain file would wait in open() for a writer that never comes, and the
// test with it. So while the object lives a thread keeps opening the FIFO's write end for a moment: a reader
// blocked in open() is let go and reads an empty file, and the test ends and fails on what the reader made
// of it rather than hanging. A reader that refuses the FIFO never notices.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace nms::test {

class NotRegularFiles {
public:
    // stem: a word for the folder's name; extension: given to the FIFO, so file filters would list it.
    explicit NotRegularFiles(const std::string& stem, const std::string& extension = "dat") {
        namespace fs = std::filesystem;
        m_dir = (fs::temp_directory_path() / ("odd_" + stem + "_" + std::to_string(::getpid()))).string();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir + "/folder." + extension);
        m_fifo = m_dir + "/pipe." + extension;
        if (::mkfifo(m_fifo.c_str(), 0600) == 0)
            m_paths.emplace_back("FIFO", m_fifo);
        else
            ADD_FAILURE() << "mkfifo " << m_fifo << ": " << std::strerror(errno);
        m_paths.emplace_back("folder", m_dir + "/folder." + extension);
        m_paths.emplace_back("device", "/dev/null");
        const std::string socketPath = m_dir + "/socket." + extension;
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (m_socket >= 0 && socketPath.size() < sizeof address.sun_path) {
            std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
            if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                m_paths.emplace_back("socket", socketPath);
        }
        m_releaser = std::thread([this] {
            while (!m_stop.load()) {
                const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~NotRegularFiles() {
        m_stop.store(true);
        m_releaser.join();
        if (m_socket >= 0)
            ::close(m_socket);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    NotRegularFiles(const NotRegularFiles&) = delete;
    NotRegularFiles& operator=(const NotRegularFiles&) = delete;

    // (kind, path) of every name made.
    const std::vector<std::pair<std::string, std::string>>& Paths() const { return m_paths; }
    const std::string& Folder() const { return m_dir; }

private:
    std::string m_dir, m_fifo;
    int m_socket = -1;
    std::vector<std::pair<std::string, std::string>> m_paths;
    std::atomic<bool> m_stop{false};
    std::thread m_releaser;
};

}  // namespace nms::test
