/*
 * Simulates many UDP devices on one thread. Each device either has its own socket bound to its
 * address, or sits on the shared port, where all such devices use one socket and are told apart by
 * the destination address the kernel reports. Run waits on epoll for the sockets, the stop eventfd
 * and the next held reply's due time, then hands each datagram to HandleDatagram. HandleDatagram
 * counts and records the request, picks a reply under m_mutex, and either sends it at once or
 * queues it for SendDue. The test-side setters and queries reach the same per-device state through
 * m_mutex, and m_received wakes WaitForRequests on every arrival; the destructor stops the loop
 * before closing sockets.
 */
#include "device_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>

#include "devices/device_packet.h"

namespace nms::test {

// Per-device state, written by the setters and read by HandleDatagram under m_mutex. m_devices
// holds these through unique_ptr, so a Device's address stays fixed when the vector grows, and a
// pointer taken under the lock stays valid after the lock is released.
struct DeviceSimulator::Device {
    int fd = -1;
    bool shared = false;  // fd is the shared socket
    uint32_t address = 0;
    uint16_t port = 0;
    uint16_t typeCode = 0;
    // A silent device still counts and records its requests, but never replies.
    bool silent = false;
    std::vector<uint8_t> heartbeatPayload;
    // Chooses the heartbeat reply's c byte: 0x81 when set, 0x01 otherwise.
    bool savedBit = false;
    std::vector<uint8_t> versionPayload = {0x01, 0x00, 0x01, 0x00};
    // Fixed replies by command; a script wins over every built-in reply and over the handler.
    std::map<uint8_t, SimReply> scripts;
    // Called outside the mutex, and only for commands that have no script and no built-in reply.
    Handler handler;
    std::vector<SimPacket> requests;
    std::map<int, int> counts;  // by command
    int total = 0;
    int held = 0;  // delayed replies not sent yet
    // The source of the last request; SendRaw falls back to it when no fixed peer is set.
    sockaddr_in lastPeer{};
    bool hasPeer = false;
    std::map<uint8_t, std::chrono::milliseconds> delays;  // by command
    // By command, then by the request's count (counts[command] once it arrived): the delay of that one.
    std::map<uint8_t, std::map<int, std::chrono::milliseconds>> nthDelays;
    std::map<uint8_t, int> repeats;  // by command
    std::map<uint8_t, int> cuts;     // by command: payload bytes kept
    std::set<uint8_t> zeroed;        // commands whose payloads are zeros
};
static_assert(sizeof(sockaddr_in) == 16, "a delayed reply keeps its sockaddr_in in 16 bytes");

// BuildPacket writes at most the payload size plus kPacketOverhead bytes and reports how many it
// used; the vector is then trimmed to that count. An empty payload is passed as a null pointer
// with length zero.
std::vector<uint8_t> FramePacket(uint16_t type, uint8_t command, const std::vector<uint8_t>& payload,
                                 uint8_t b, uint8_t c) {
    std::vector<uint8_t> packet(payload.size() + kPacketOverhead);
    int length = 0;
    BuildPacket(type, command, b, c, packet.data(), &length, payload.empty() ? nullptr : payload.data(),
                uint16_t(payload.size()));
    packet.resize(size_t(length));
    return packet;
}

std::vector<uint8_t> MalformedPacket(Malformation kind, uint16_t type, uint8_t command,
                                     const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> packet;
    switch (kind) {
        case Malformation::BadCrc:
            packet = FramePacket(type, command, payload);
            // Flipping the lowest bit of the last CRC byte keeps the length right but makes the
            // check fail.
            packet.back() ^= 0x01;
            break;
        case Malformation::Short:
            packet = FramePacket(type, command, payload);
            // Five bytes stop before the length field at bytes 5 and 6, so the result is shorter
            // than any header.
            packet.resize(5);
            break;
        case Malformation::WrongType:
            // XOR with 0x0F00 changes the low four bits of the type's high byte, so every type
            // comes out different.
            packet = FramePacket(uint16_t(type ^ 0x0F00), command, payload);
            break;
        case Malformation::LengthMismatch: {
            packet = FramePacket(type, command, payload);
            const uint16_t claimed = uint16_t(payload.size() + 1);
            // Bytes 5 and 6 carry the payload length, high byte first; the value claimed here is
            // one more than was sent.
            packet[5] = uint8_t(claimed >> 8);
            packet[6] = uint8_t(claimed);
            // The CRC is recomputed over the altered header, so only the length field disagrees
            // with the payload.
            AppendCrc32(packet.data(), int(packet.size()) - kPacketCrcSize);
            break;
        }
    }
    return packet;
}

uint32_t SimLoopbackAddress(int index) {
    return SimLoopbackAddressFrom(0x7F000101u, index);
}

uint32_t SimLoopbackAddressFrom(uint32_t firstHostOrder, int index) {
    // The place among the 254 host bytes of each run, counted from the first run's byte 1.
    const uint32_t place = (firstHostOrder & 0xFFu) - 1 + uint32_t(index);
    // Host bytes 0 and 255 are skipped. Each run of 254 addresses fills low bytes 1 to 254, and
    // then the third byte goes up by one. With a first address whose low byte is 1, index 253
    // gives low byte 254, and index 254 gives the next third byte with low byte 1. The result is
    // in network order.
    return htonl((firstHostOrder & ~0xFFu) + ((place / 254) << 8) + 1 + place % 254);
}

// Lifts the soft descriptor limit to the hard one, so a test with thousands of per-device sockets
// can open them all. A failure here is ignored; AddDevice then simply fails its single retry.
void RaiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

DeviceSimulator::DeviceSimulator() : DeviceSimulator(Options()) {}

// The eventfd is the stop signal. Its epoll data, ~0, cannot clash with a device index or with ~1,
// which marks the shared socket.
DeviceSimulator::DeviceSimulator(Options options) : m_options(options) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = ~uint64_t(0);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_stopFd, &event);
}

// Stop comes first, so the loop thread no longer reads a socket that is being closed. Shared
// devices only borrow m_sharedFd, which is closed once, on its own.
DeviceSimulator::~DeviceSimulator() {
    Stop();
    for (auto& d : m_devices)
        if (!d->shared)
            close(d->fd);
    if (m_sharedFd >= 0)
        close(m_sharedFd);
    close(m_stopFd);
    close(m_epoll);
}

bool DeviceSimulator::OpenSharedSocket() {
    // The shared socket is opened on first use and then reused by every shared device.
    if (m_sharedFd >= 0)
        return true;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);  // which device a datagram was sent to
    // A heartbeat pass over fifty thousand devices arrives faster than one thread answers it: room for
    // the whole pass (about 1.3 KB of kernel memory per datagram), or as much as the system allows.
    int bytes = 128 << 20;
    // SO_RCVBUFFORCE can exceed the system's buffer cap but needs privilege. When it is refused,
    // the plain option asks for the same size and the system caps it.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Bound to every local address, so one socket serves all shared devices on this port.
    local.sin_port = htons(m_options.sharedPort);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return false;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = ~uint64_t(1);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    m_sharedFd = fd;
    return true;
}

int DeviceSimulator::AddDevice(uint32_t address, uint16_t port, uint16_t typeCode) {
    // A device on the shared port gets no socket or epoll entry of its own; it is found by address
    // in m_sharedDevices. A second device with the same address is refused with -1.
    if (m_options.sharedPort != 0 && port == m_options.sharedPort) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sharedDevices.count(address) || !OpenSharedSocket())
            return -1;
        auto device = std::make_unique<Device>();
        device->fd = m_sharedFd;
        device->shared = true;
        device->address = address;
        device->port = port;
        device->typeCode = typeCode;
        const int index = int(m_devices.size());
        m_devices.push_back(std::move(device));
        m_sharedDevices.emplace(address, index);
        return index;
    }
    // Every other device gets a nonblocking socket bound to its own address and port. On EMFILE
    // the limit is raised and the socket is tried once more.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 && errno == EMFILE) {
        RaiseOpenFileLimit();
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof local;
    // Reads back the bound port, so a request for port 0 records the port the system chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    auto device = std::make_unique<Device>();
    device->fd = fd;
    device->address = address;
    device->port = ntohs(local.sin_port);
    device->typeCode = typeCode;
    int index;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        index = int(m_devices.size());
        m_devices.push_back(std::move(device));
    }
    // The device is already in m_devices before its socket joins epoll, so the loop never sees an
    // index without an entry.
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = uint64_t(index);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    return index;
}

int DeviceSimulator::AddDevice(const std::string& dottedAddress, uint16_t port, uint16_t typeCode) {
    in_addr address{};
    // Anything inet_pton does not accept as a dotted IPv4 address gives -1 and leaves the device
    // list unchanged.
    if (inet_pton(AF_INET, dottedAddress.c_str(), &address) != 1)
        return -1;
    return AddDevice(address.s_addr, port, typeCode);
}

int DeviceSimulator::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_devices.size());
}

// at throws on an index that AddDevice never returned.
uint32_t DeviceSimulator::Address(int device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(device))->address;
}

uint16_t DeviceSimulator::Port(int device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(device))->port;
}

uint16_t DeviceSimulator::TypeCode(int device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(device))->typeCode;
}

bool DeviceSimulator::Start() {
    if (m_thread.joinable())
        return true;
    // Empties a stop count left by an earlier Stop; without this, the new loop would see it and
    // return at once. The nonblocking read simply fails when there is nothing to empty.
    uint64_t drained;
    (void)!read(m_stopFd, &drained, sizeof drained);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void DeviceSimulator::Stop() {
    if (!m_thread.joinable())
        return;
    // Wakes epoll_wait through the eventfd; join then waits until Run has returned.
    const uint64_t one = 1;
    (void)!write(m_stopFd, &one, sizeof one);
    m_thread.join();
}

void DeviceSimulator::Run() {
    // 65536 bytes hold any UDP datagram, so none is truncated.
    std::vector<epoll_event> events(256);
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        // The timeout is the time left to the earliest held reply, or -1, which waits without
        // limit when no reply is held.
        const int n = epoll_wait(m_epoll, events.data(), int(events.size()), MillisecondsToNextDue());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Runs on every wake, including timeouts with no events, so delayed replies go out close
        // to their due time.
        SendDue();
        for (int e = 0; e < n; ++e) {
            // The stop signal ends the loop even when other events arrived in the same batch.
            if (events[e].data.u64 == ~uint64_t(0))
                return;
            if (events[e].data.u64 == ~uint64_t(1)) {
                ReceiveShared(buffer);
                continue;
            }
            const int index = int(events[e].data.u64);
            int fd;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                fd = m_devices[size_t(index)]->fd;
            }
            // The sockets are nonblocking, so this reads until recvfrom fails, handling every
            // queued datagram on each wake.
            for (;;) {
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t size = recvfrom(fd, buffer.data(), buffer.size(), 0,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (size < 0)
                    break;
                HandleDatagram(index, buffer.data(), int(size), &from, fromLength);
            }
        }
    }
}

// Drains the shared socket. IP_PKTINFO gives each datagram's destination address, and that address
// picks the device. A datagram sent to an address no device claims is read and dropped.
void DeviceSimulator::ReceiveShared(std::vector<uint8_t>& buffer) {
    for (;;) {
        sockaddr_in from{};
        iovec vector{buffer.data(), buffer.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(m_sharedFd, &message, 0);
        if (size < 0)
            return;
        uint32_t to = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                to = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr.s_addr;
        int index = -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_sharedDevices.find(to);
            if (it != m_sharedDevices.end())
                index = it->second;
        }
        if (index >= 0)
            HandleDatagram(index, buffer.data(), int(size), &from, message.msg_namelen);
    }
}

// A shared device's socket is bound to every address, so the reply names the device's address as
// its source through IP_PKTINFO. A device with its own socket just uses sendto. Returns true only
// when the whole datagram was sent.
bool DeviceSimulator::SendFrom(const Device& device, const uint8_t* data, size_t size, const void* to) {
    if (!device.shared)
        return sendto(device.fd, data, size, 0, static_cast<const sockaddr*>(to), sizeof(sockaddr_in)) ==
               ssize_t(size);
    iovec vector{const_cast<uint8_t*>(data), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = const_cast<void*>(to);
    message.msg_namelen = sizeof(sockaddr_in);
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = device.address;  // the reply leaves from the device's address
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    return sendmsg(device.fd, &message, 0) == ssize_t(size);
}

// The header and CRC are parsed only when the datagram is at least kPacketOverhead bytes long. A
// shorter one keeps the SimPacket defaults but is still counted and recorded.
void DeviceSimulator::HandleDatagram(int index, const uint8_t* data, int size, const void* fromPtr,
                                     unsigned fromLength) {
    const sockaddr_in& from = *static_cast<const sockaddr_in*>(fromPtr);
    SimPacket packet;
    if (size >= kPacketOverhead) {
        packet.type = uint16_t(data[0] << 8 | data[1]);
        packet.b = data[2];
        packet.c = data[3];
        packet.command = data[4];
        packet.payload.assign(data + kPacketHeaderSize, data + size - kPacketCrcSize);
        const uint8_t* c = data + size - kPacketCrcSize;
        const uint32_t carried = uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
        packet.crcOk = Crc32Mpeg2(data, size - kPacketCrcSize) == carried;
    }
    std::optional<SimReply> reply;
    uint16_t type = 0;
    Device* device = nullptr;
    bool stamp = false;
    Handler handler;
    std::chrono::milliseconds delay{0};
    int repeat = 1;
    int cut = -1;
    bool zeroed = false;
    {
        // Everything the reply needs from the Device is copied out under the lock, so the handler,
        // the framing and the sends all run without it.
        std::lock_guard<std::mutex> lock(m_mutex);
        Device& d = *m_devices[size_t(index)];
        ++m_totalReceived;
        ++d.total;
        ++d.counts[packet.command];
        if (m_options.recordRequests)
            d.requests.push_back(packet);
        d.lastPeer = from;
        d.hasPeer = true;
        type = d.typeCode;
        device = &d;
        if (auto it = d.delays.find(packet.command); it != d.delays.end())
            delay = it->second;
        // A one-off delay keyed by this exact request's count, taken after this arrival, overrides
        // the per-command delay and is used up.
        if (auto it = d.nthDelays.find(packet.command); it != d.nthDelays.end()) {
            if (auto one = it->second.find(d.counts[packet.command]); one != it->second.end()) {
                delay = one->second;
                it->second.erase(one);
            }
        }
        if (auto it = d.repeats.find(packet.command); it != d.repeats.end())
            repeat = it->second;
        // Counted from the moment the request is: a test that saw the request sees the reply held.
        if (delay.count() > 0)
            d.held += repeat;
        if (auto it = d.cuts.find(packet.command); it != d.cuts.end())
            cut = it->second;
        zeroed = d.zeroed.count(packet.command) != 0;
        // Reply order: a silent device or a bad CRC gets none. Otherwise the first match wins: a
        // script, the stamp command, heartbeat (1), version (2), an echo of the payload (3), and
        // last the handler.
        if (!d.silent && packet.crcOk) {
            auto script = d.scripts.find(packet.command);
            if (script != d.scripts.end()) {
                reply = script->second;
            } else if (int(packet.command) == m_stampCommand) {
                stamp = true;
                reply = SimReply{packet.command, {}, 1, 1};
            } else if (packet.command == 1) {
                reply = SimReply{1, d.heartbeatPayload, uint8_t(d.savedBit ? 0x81 : 0x01), 1};
            } else if (packet.command == 2) {
                reply = SimReply{2, d.versionPayload, 1, 1};
            } else if (packet.command == 3) {
                reply = SimReply{3, packet.payload, 1, 1};
            } else {
                // The handler is copied so it runs after the lock is released; it may then call
                // back into methods that take m_mutex.
                handler = d.handler;
            }
        }
    }
    // Wakes WaitForRequests once the counts have changed, before any reply is sent.
    m_received.notify_all();
    if (handler)
        reply = handler(packet);
    if (!reply) {
        // With no reply, this takes back the held count added above for replies that will never be
        // sent.
        if (delay.count() > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            device->held -= repeat;
        }
        return;
    }
    // Appends the monotonic time of handling in nanoseconds as eight bytes, high byte first. The
    // time is taken before any delay, and the cut and zeroing applied next act on it too.
    if (stamp) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t ns = uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
        for (int shift = 56; shift >= 0; shift -= 8)
            reply->payload.push_back(uint8_t(ns >> shift));
    }
    if (cut >= 0 && reply->payload.size() > size_t(cut))
        reply->payload.resize(size_t(cut));
    if (zeroed)
        std::fill(reply->payload.begin(), reply->payload.end(), uint8_t(0));
    const std::vector<uint8_t> datagram =
        FramePacket(type, reply->command, reply->payload, reply->b, reply->c);
    (void)fromLength;
    // A repeat of 0 sends nothing. Delayed copies are queued in arrival order together with the
    // sender's address, and SendDue sends them, lowering held by one for each.
    for (int k = 0; k < repeat; ++k) {
        if (delay.count() > 0) {
            Delayed held;
            held.due = std::chrono::steady_clock::now() + delay;
            held.device = index;
            held.datagram = datagram;
            std::memcpy(held.to.data(), &from, sizeof from);
            m_delayed.push_back(std::move(held));
        } else {
            SendFrom(*device, datagram.data(), datagram.size(), &from);
        }
    }
}

// Rounds up: duration_cast truncates, so 2.7 ms left gives 2, and the wait becomes 3 ms, which
// never wakes just before the reply is due. A return of 0 means a reply is already due.
int DeviceSimulator::MillisecondsToNextDue() const {
    if (m_delayed.empty())
        return -1;
    auto next = m_delayed.front().due;
    for (const Delayed& d : m_delayed)
        next = std::min(next, d.due);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : int(left.count()) + 1;
}

// m_delayed is touched by HandleDatagram, SendDue and MillisecondsToNextDue, all called on the
// loop thread, and it takes no lock. m_mutex guards only the device lookup and held.
void DeviceSimulator::SendDue() {
    if (m_delayed.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    // In the order they were held: replies of the same moment keep their order.
    std::vector<Delayed> later;
    for (Delayed& d : m_delayed) {
        if (d.due > now) {
            later.push_back(std::move(d));
            continue;
        }
        Device* device;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            device = m_devices[size_t(d.device)].get();
        }
        sockaddr_in to{};
        std::memcpy(&to, d.to.data(), sizeof to);
        SendFrom(*device, d.datagram.data(), d.datagram.size(), &to);
        std::lock_guard<std::mutex> lock(m_mutex);
        // held drops only after the send, so a test that sees 0 knows the datagram has left.
        --device->held;
    }
    m_delayed = std::move(later);
}

void DeviceSimulator::SetReplyDelay(int device, uint8_t command, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    // A zero or negative delay removes the per-command delay.
    if (delay.count() > 0)
        d.delays[command] = delay;
    else
        d.delays.erase(command);
}

// nth counts from the requests already seen: with 3 of this command received, nth = 2 delays the
// fifth. A later call for the same request replaces the earlier delay, and an nth below 1 is
// ignored.
void DeviceSimulator::DelayNthReply(int device, uint8_t command, int nth, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    if (nth >= 1)
        d.nthDelays[command][d.counts[command] + nth] = delay;
}

int DeviceSimulator::HeldReplies(int device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(device))->held;
}

void DeviceSimulator::SetReplyRepeat(int device, uint8_t command, int times) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    // 1 is the default and is simply erased. A negative count becomes 0, which still counts the
    // request but sends no reply.
    if (times != 1)
        d.repeats[command] = times < 0 ? 0 : times;
    else
        d.repeats.erase(command);
}

void DeviceSimulator::SetReplyCut(int device, uint8_t command, int bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    // A negative byte count removes the cut; 0 keeps no payload bytes.
    if (bytes >= 0)
        d.cuts[command] = bytes;
    else
        d.cuts.erase(command);
}

void DeviceSimulator::SetReplyZeroed(int device, uint8_t command, bool zeroed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    if (zeroed)
        d.zeroed.insert(command);
    else
        d.zeroed.erase(command);
}

void DeviceSimulator::SetSilent(int device, bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.at(size_t(device))->silent = silent;
}

void DeviceSimulator::SetHeartbeatReply(int device, std::vector<uint8_t> payload, bool savedBit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& d = *m_devices.at(size_t(device));
    d.heartbeatPayload = std::move(payload);
    d.savedBit = savedBit;
}

void DeviceSimulator::SetVersionPayload(int device, std::vector<uint8_t> payload) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.at(size_t(device))->versionPayload = std::move(payload);
}

void DeviceSimulator::ScriptReply(int device, uint8_t command, SimReply reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.at(size_t(device))->scripts[command] = std::move(reply);
}

void DeviceSimulator::ClearScript(int device, uint8_t command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.at(size_t(device))->scripts.erase(command);
}

void DeviceSimulator::SetHandler(int device, Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.at(size_t(device))->handler = std::move(handler);
}

// This command is answered with a timestamp-only payload, unless the device has a script for it.
void DeviceSimulator::SetStampCommand(int command) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stampCommand = command;
}

// A port of 0 clears the fixed peer, and SendRaw goes back to each device's last sender.
void DeviceSimulator::SetPeer(uint32_t address, uint16_t port) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peerAddress = address;
    m_peerPort = port;
}

bool DeviceSimulator::SendPacket(int device, uint8_t command, const std::vector<uint8_t>& payload, uint8_t b,
                                 uint8_t c) {
    return SendRaw(device, FramePacket(TypeCode(device), command, payload, b, c));
}

// Unsolicited sends go to the peer set by SetPeer, otherwise to the last address that sent this
// device a request. Returns false when there is neither, or when the send is short.
bool DeviceSimulator::SendRaw(int device, const std::vector<uint8_t>& datagram) {
    sockaddr_in to{};
    const Device* sender;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Device& d = *m_devices.at(size_t(device));
        sender = &d;
        if (m_peerPort) {
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = m_peerAddress;
            to.sin_port = htons(m_peerPort);
        } else if (d.hasPeer) {
            to = d.lastPeer;
        } else {
            return false;
        }
    }
    return SendFrom(*sender, datagram.data(), datagram.size(), &to);
}

std::vector<SimPacket> DeviceSimulator::Requests(int device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(size_t(device))->requests;
}

// A negative command gives the device's total over all commands.
int DeviceSimulator::RequestCount(int device, int command) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device& d = *m_devices.at(size_t(device));
    if (command < 0)
        return d.total;
    auto it = d.counts.find(command);
    return it == d.counts.end() ? 0 : it->second;
}

uint64_t DeviceSimulator::TotalReceived() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_totalReceived;
}

// The predicate is checked under m_mutex after each arrival's notify; the call returns false if
// the timeout passes first.
bool DeviceSimulator::WaitForRequests(int device, int command, int count,
                                      std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_received.wait_for(lock, timeout, [&] {
        const Device& d = *m_devices.at(size_t(device));
        if (command < 0)
            return d.total >= count;
        auto it = d.counts.find(command);
        return it != d.counts.end() && it->second >= count;
    });
}

}  // namespace nms::test
