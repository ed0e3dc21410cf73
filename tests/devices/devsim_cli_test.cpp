// devsim as the operator runs it: a separate process, driven over UDP, ended by a signal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_packet.h"
#include "devices/network_thread.h"
#include "devices/reply_view.h"

extern char** environ;

namespace nms {
namespace {

// devsim with standard input and output on pipes; standard input stays open, as in a terminal.
class Devsim {
public:
    explicit Devsim(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), NMS_DEVSIM_PATH);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, NMS_DEVSIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        m_stdout = fdopen(out[0], "r");
    }
    ~Devsim() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdin >= 0)
            close(m_stdin);
        if (m_stdout)
            fclose(m_stdout);
    }
    bool Started() const { return m_pid > 0 && m_stdout; }
    std::string ReadLine() {
        char line[256];
        return m_stdout && std::fgets(line, sizeof line, m_stdout) ? std::string(line) : std::string();
    }
    // True when the process ended within about ten seconds (a guard against a hang, not a measurement).
    bool Ended() {
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return m_reaped = true;
            usleep(10000);
        }
        return false;
    }
    pid_t Pid() const { return m_pid; }
    // The one device --list printed (its port and type code), then "ready 1"; false, with the line that did
    // not fit, otherwise.
    bool Listed(unsigned* port, unsigned* type) {
        unsigned index = 0;
        char address[32] = {};
        const std::string listed = ReadLine();
        if (std::sscanf(listed.c_str(), "%u %31s %u %x", &index, address, port, type) != 4) {
            ADD_FAILURE() << "not a device line: " << listed;
            return false;
        }
        const std::string ready = ReadLine();
        if (ready != "ready 1\n") {
            ADD_FAILURE() << "not ready: " << ready;
            return false;
        }
        return true;
    }
    void Type(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_stdin, text.data(), text.size()), ssize_t(text.size()));
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    FILE* m_stdout = nullptr;
    bool m_reaped = false;
};

// A socket of its own that sent one request to the device at 127.0.9.1:port (-1 when none could be made).
int SendRequest(uint16_t port, uint8_t command, uint8_t b = 1, uint8_t c = 1, uint16_t type = 0x2101) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.9.1");
    uint8_t packet[64];
    int length = 0;
    BuildPacket(type, command, b, c, packet, &length, nullptr, 0);
    sendto(fd, packet, size_t(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// The datagrams that come to fd, the first within firstWaitMs, each other within waitMs of the last, up to
// most; the socket is closed.
std::vector<std::vector<uint8_t>> Collect(int fd, int firstWaitMs, int waitMs, size_t most) {
    std::vector<std::vector<uint8_t>> replies;
    pollfd p{fd, POLLIN, 0};
    while (fd >= 0 && replies.size() < most && poll(&p, 1, replies.empty() ? firstWaitMs : waitMs) == 1) {
        std::vector<uint8_t> reply(70000);
        const ssize_t n = recv(fd, reply.data(), reply.size(), 0);
        if (n <= 0)
            break;
        reply.resize(size_t(n));
        replies.push_back(std::move(reply));
    }
    if (fd >= 0)
        close(fd);
    return replies;
}

// One request to a device at 127.0.9.1:port and the replies that come, each within waitMs of the last, up
// to most.
std::vector<std::vector<uint8_t>> Replies(uint16_t port, uint8_t command, uint8_t b, uint8_t c, uint16_t type,
                                          int waitMs, size_t most) {
    return Collect(SendRequest(port, command, b, c, type), waitMs, waitMs, most);
}

// Milliseconds since a moment taken with Now().
long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// True once devsim took every line typed before: the device hears from a socket of the test, then a line
// asks the device to send it a datagram (command 99), which leaves only after the lines before it were done.
bool Synced(Devsim& devsim, uint16_t port) {
    const int fd = SendRequest(port, 1);
    pollfd p{fd, POLLIN, 0};
    bool got = false;
    uint8_t buffer[2048];
    if (fd >= 0 && poll(&p, 1, 10000) == 1 && recv(fd, buffer, sizeof buffer, 0) > 0) {
        devsim.Type("send 0 99 01");
        while (!got && poll(&p, 1, 10000) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const int length = CheckedPacketLength(buffer, int(n));
            got = length > 0 && ReplyView(buffer, length).Command() == 99;
        }
    }
    if (fd >= 0)
        close(fd);
    return got;
}

// One request and its reply; empty when none came.
std::vector<uint8_t> Ask(uint16_t port, uint8_t command, uint8_t b, uint8_t c, uint16_t type = 0x2101) {
    auto replies = Replies(port, command, b, c, type, 10000, 1);
    return replies.empty() ? std::vector<uint8_t>() : std::move(replies.front());
}

TEST(DevsimCli, ServesTheConfigurationFlashAndEndsOnSignalsWhileInputIsOpen) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Devsim devsim({"--first-address", "127.0.9.1", "--port", "0", "--config-flash", "--list"});
        ASSERT_TRUE(devsim.Started());
        unsigned port = 0, type = 0;
        ASSERT_TRUE(devsim.Listed(&port, &type));
        EXPECT_EQ(type, 0x2101u);

        const std::vector<uint8_t> reply = Ask(uint16_t(port), 23, 1, 251);
        const int length = CheckedPacketLength(reply.data(), int(reply.size()));
        ASSERT_GT(length, 0);
        const ReplyView view(reply.data(), length);
        EXPECT_EQ(view.Command(), 23);
        EXPECT_EQ(view.B(), 1);
        EXPECT_EQ(view.PayloadLength(), 1024);

        ASSERT_EQ(kill(devsim.Pid(), signal), 0);
        EXPECT_TRUE(devsim.Ended());
    }
}

// A DVB-T/T2 modulator answers its Get with the DVB-T block, or with --dvbt2 with the DVB-T2 block and
// header byte 2 = 8 (the marker the page switches its layout on).
TEST(DevsimCli, ServesTheDvbT2BlockOnRequest) {
    for (const bool dvbt2 : {false, true}) {
        SCOPED_TRACE(dvbt2 ? "--dvbt2" : "DVB-T");
        std::vector<std::string> args = {"--first-address", "127.0.9.1", "--port", "0",
                                         "--type",          "4106",      "--list"};
        if (dvbt2)
            args.push_back("--dvbt2");
        Devsim devsim(args);
        ASSERT_TRUE(devsim.Started());
        unsigned port = 0, type = 0;
        ASSERT_TRUE(devsim.Listed(&port, &type));
        const std::vector<uint8_t> reply = Ask(uint16_t(port), 0x33, 1, 1, 0x4106);
        const int length = CheckedPacketLength(reply.data(), int(reply.size()));
        ASSERT_GT(length, 0);
        const ReplyView view(reply.data(), length);
        EXPECT_EQ(view.Command(), 0x33);
        EXPECT_EQ(view.B(), dvbt2 ? 8 : 1);
        EXPECT_EQ(view.PayloadLength(), 55);
        ASSERT_EQ(kill(devsim.Pid(), SIGTERM), 0);
        EXPECT_TRUE(devsim.Ended());
    }
}

// Asks device 127.0.9.1:port for its version and collects the replies that come, each within waitMs of
// the last, up to most.
std::vector<std::vector<uint8_t>> VersionReplies(uint16_t port, int waitMs, size_t most = 8) {
    return Replies(port, 2, 1, 1, 0x2101, waitMs, most);
}
// The same, the first reply awaited for up to ten seconds (a guard against a hang, not a measurement).
std::vector<std::vector<uint8_t>> VersionRepliesThen(uint16_t port, int waitMs, size_t most = 8) {
    return Collect(SendRequest(port, 2), 10000, waitMs, most);
}

// A slow device that answers after the page gave up, and one that sends every reply twice: what the
// pages' late and repeated replies are tried against.
TEST(DevsimCli, DelaysAndRepeatsTheRepliesOfACommandOnRequest) {
    Devsim devsim(
        {"--first-address", "127.0.9.1", "--port", "0", "--list", "--delay", "0x02:400", "--repeat", "2:3"});
    ASSERT_TRUE(devsim.Started());
    unsigned port = 0, type = 0;
    ASSERT_TRUE(devsim.Listed(&port, &type));

    // Nothing before the delay (at least 400 ms), then three copies.
    const long asked = Now();
    const auto late = VersionReplies(uint16_t(port), 10000, 3);
    EXPECT_GE(Now() - asked, 400);
    ASSERT_EQ(late.size(), 3u);
    for (const auto& reply : late) {
        const int length = CheckedPacketLength(reply.data(), int(reply.size()));
        ASSERT_GT(length, 0);
        EXPECT_EQ(ReplyView(reply.data(), length).Command(), 2);
    }
    EXPECT_EQ(late[0], late[2]);

    // Set back from standard input: one reply at once.
    devsim.Type("delay 0 2 0");
    devsim.Type("repeat all 0x02 1");
    ASSERT_TRUE(Synced(devsim, uint16_t(port)));
    const auto prompt = VersionRepliesThen(uint16_t(port), 300);
    EXPECT_EQ(prompt.size(), 1u);
    ASSERT_EQ(kill(devsim.Pid(), SIGTERM), 0);
    EXPECT_TRUE(devsim.Ended());
}

// One request's reply held back while the others go at once: an older read's reply that comes while a
// newer read already waits. Counted from the start (the flag) or from the command typed.
TEST(DevsimCli, HoldsBackTheReplyToOneRequestOnRequest) {
    Devsim devsim({"--first-address", "127.0.9.1", "--port", "0", "--list", "--delay-nth", "0x02:2:2000"});
    ASSERT_TRUE(devsim.Started());
    unsigned port = 0, type = 0;
    ASSERT_TRUE(devsim.Listed(&port, &type));

    EXPECT_EQ(VersionRepliesThen(uint16_t(port), 300, 1).size(), 1u);  // the first
    // The second is held back 2 s and the third is not: the third's reply comes while the second waits.
    const long asked = Now();
    const int second = SendRequest(uint16_t(port), 2);
    const int third = SendRequest(uint16_t(port), 2);
    EXPECT_EQ(Collect(third, 10000, 0, 1).size(), 1u);
    pollfd held{second, POLLIN, 0};
    EXPECT_EQ(poll(&held, 1, 0), 0) << "the held reply came with the next one";
    EXPECT_EQ(Collect(second, 10000, 0, 1).size(), 1u);
    EXPECT_GE(Now() - asked, 2000);
    // From standard input: the next request but one.
    devsim.Type("delaynth 0 2 2 400");
    ASSERT_TRUE(Synced(devsim, uint16_t(port)));
    EXPECT_EQ(VersionRepliesThen(uint16_t(port), 300, 1).size(), 1u);
    const long askedAgain = Now();
    EXPECT_EQ(VersionRepliesThen(uint16_t(port), 300, 1).size(), 1u);
    EXPECT_GE(Now() - askedAgain, 400);
    ASSERT_EQ(kill(devsim.Pid(), SIGTERM), 0);
    EXPECT_TRUE(devsim.Ended());
}

// Replies that carry less than they should: cut after a number of payload bytes, or zeros in place of
// their payload, so that replies to different requests come back alike.
TEST(DevsimCli, CutsAndZeroesTheRepliesOfACommandOnRequest) {
    Devsim devsim(
        {"--first-address", "127.0.9.1", "--port", "0", "--list", "--version", "01020304", "--cut", "2:3"});
    ASSERT_TRUE(devsim.Started());
    unsigned port = 0, type = 0;
    ASSERT_TRUE(devsim.Listed(&port, &type));
    const auto payload = [&] {
        const auto replies = VersionReplies(uint16_t(port), 5000, 1);
        if (replies.empty())
            return std::vector<uint8_t>{0xEE};
        const int length = CheckedPacketLength(replies[0].data(), int(replies[0].size()));
        const ReplyView view(replies[0].data(), length);
        return std::vector<uint8_t>(view.Payload(), view.Payload() + view.PayloadLength());
    };
    EXPECT_EQ(payload(), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    devsim.Type("cut 0 2 0");
    ASSERT_TRUE(Synced(devsim, uint16_t(port)));
    EXPECT_TRUE(payload().empty());
    devsim.Type("cut all 2 -1");
    devsim.Type("zero 0 0x02 1");
    ASSERT_TRUE(Synced(devsim, uint16_t(port)));
    EXPECT_EQ(payload(), (std::vector<uint8_t>{0, 0, 0, 0}));
    devsim.Type("zero 0 2 0");
    ASSERT_TRUE(Synced(devsim, uint16_t(port)));
    EXPECT_EQ(payload(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x04}));
    ASSERT_EQ(kill(devsim.Pid(), SIGTERM), 0);
    EXPECT_TRUE(devsim.Ended());
}

}  // namespace
}  // namespace nms
