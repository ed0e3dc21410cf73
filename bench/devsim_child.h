// devsim run as a child process of a benchmark: its stdin takes commands ("silent all", "restart 0", ...),
// its stdout says "ready" once its sockets are bound.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nms::bench {

// The devsim next to this program (both are built into build/bin).
std::string DevsimBesideThisProgram();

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
