// devsim run as a child process of a benchmark: its stdin takes commands ("silent all", "restart 0", ...),
// its stdout says "ready" once its sockets are bound.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace nms::bench {

// The devsim next to this program (both are built into build/bin).
std::string DevsimBesideThisProgram();

// devsim's address layout (SimLoopbackAddressFrom in the test support): device 0 of a devsim takes its
// --first-address, later devices count up in the last byte and skip the host bytes 0 and 255 (127.0.1.254
// is followed by 127.0.2.1).
constexpr uint32_t kDefaultFirstAddress = 0x7F000101u;  // 127.0.1.1, devsim's own default
// "A.B.C.D" whose last byte is 1 to 254, in host order (as devsim's addresses count up); false otherwise.
bool ParseFirstAddress(const std::string& text, uint32_t* hostOrder);
// Device n of a devsim started at first (host order, last byte 1 to 254), in host order.
uint32_t DevsimAddress(uint32_t first, int n);
// In network order, as device records hold it.
uint32_t DevsimAddressNet(uint32_t first, int n);
std::string AddressText(uint32_t hostOrder);

class DevsimChild {
public:
    DevsimChild() = default;
    ~DevsimChild() { Stop(); }
    DevsimChild(const DevsimChild&) = delete;
    DevsimChild& operator=(const DevsimChild&) = delete;

    // Starts `path` with `args` and waits for its "ready" line. A child that exits or says anything else
    // first (its port taken, say) is ended and waited for: it must not outlive the benchmark.
    bool Start(const std::string& path, const std::vector<std::string>& args);
    // One command line; the newline is added. Does nothing when no child runs.
    void Command(const std::string& line) const;
    // Closes its stdin, ends it and waits for it. Does nothing when no child runs.
    void Stop();

    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    FILE* m_fromChild = nullptr;
};

}  // namespace nms::bench
