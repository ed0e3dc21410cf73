/*
 * Finds the devsim program, converts its loopback addresses between text, host and network order,
 * and runs it as a child process driven over two pipes. Start spawns it with stdin and stdout on
 * those pipes, then blocks until its first output line. Command writes lines to its stdin, and
 * Stop closes that pipe, sends SIGTERM and reaps the child. Start calls Stop first, so one object
 * holds at most one child.
 */
#include "devsim_child.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "device_simulator.h"

extern char** environ;

namespace nms::bench {

std::string DevsimBesideThisProgram() {
    char path[4096];
    // readlink does not add a terminator, so one byte is kept free for the 0 written below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "./devsim";
    path[n] = 0;
    const std::string s(path);
    // For example, "/a/build/bin/network_bench" becomes "/a/build/bin/devsim".
    return s.substr(0, s.rfind('/')) + "/devsim";
}

bool ParseFirstAddress(const std::string& text, uint32_t* hostOrder) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    const uint32_t host = ntohl(a.s_addr);
    if ((host & 0xFF) == 0 || (host & 0xFF) == 0xFF)
        return false;
    *hostOrder = host;
    return true;
}

uint32_t DevsimAddress(uint32_t first, int n) {
    // SimLoopbackAddressFrom yields network order, which DevsimAddressNet returns unchanged.
    return ntohl(test::SimLoopbackAddressFrom(first, n));
}

uint32_t DevsimAddressNet(uint32_t first, int n) {
    return test::SimLoopbackAddressFrom(first, n);
}

std::string AddressText(uint32_t hostOrder) {
    char text[INET_ADDRSTRLEN] = {};
    const in_addr a{htonl(hostOrder)};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

bool DevsimChild::Start(const std::string& path, const std::vector<std::string>& args) {
    Stop();
    // Close-on-exec, so that a later child does not hold this one's pipes: a devsim must see its stdin
    // end when the benchmark ends, however it ends (the dup2 below makes the child's own copies without it).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's pipe ends so that fgets sees end of file if the child dies,
    // instead of blocking.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    m_pid = pid;
    m_toChild = in[1];
    m_fromChild = fdopen(out[0], "r");
    if (!m_fromChild)
        close(out[0]);
    char line[128];
    // fgets returns null when the child exits before printing anything, and Stop then reaps it.
    if (m_fromChild && std::fgets(line, sizeof line, m_fromChild) && std::strncmp(line, "ready", 5) == 0)
        return true;
    Stop();
    return false;
}

void DevsimChild::Command(const std::string& line) const {
    if (m_toChild < 0)
        return;
    // A failed write is ignored; both benchmarks ignore SIGPIPE, so a dead child does not kill
    // them.
    const std::string text = line + "\n";
    (void)!write(m_toChild, text.data(), text.size());
}

void DevsimChild::Stop() {
    if (m_pid <= 0)
        return;
    close(m_toChild);
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    if (m_fromChild)
        std::fclose(m_fromChild);
    // After this reset, a second Stop or the destructor returns at once.
    m_pid = -1;
    m_toChild = -1;
    m_fromChild = nullptr;
}

}  // namespace nms::bench
