// devsim: simulated head-end devices on loopback addresses, for trying the program and for benchmarks.
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device_simulator.h"
#include "devsim_device.h"

namespace {

// Printed verbatim by --help or -h and read by nothing else, so an option added to the parser
// below or a stdin command added to the loop at the end only reaches the operator through a line
// here.
const char kHelp[] =
    "usage: devsim [options]\n"
    "\n"
    "Simulates devices of the head-end device protocol over real UDP. Device i (from 0) listens on its own\n"
    "loopback address, 127.0.1.1, 127.0.1.2, ... 127.0.1.254, 127.0.2.1, ... (or from --first-address on),\n"
    "all on one port. Each device answers heartbeats (command 1), the version request (command 2) and\n"
    "configuration operations (command 3, echoing the operation byte), and the commands of the pages that\n"
    "the options and the paragraphs below list for its type; it leaves any other command unanswered.\n"
    "\n"
    "options:\n"
    "  --count N               number of devices (default 1; up to 50,000 and more: beyond 1,000 devices\n"
    "                          on a fixed port they share one socket bound to every local address, and\n"
    "                          each still answers from its own address)\n"
    "  --first-address A.B.C.D address of device 0 (default 127.0.1.1); later devices count up in the last\n"
    "                          byte, skipping .0 and .255\n"
    "  --port P                UDP port of every device (default 2009; 0 lets the system choose per device)\n"
    "  --type CODE             device type code, hex (default 2101)\n"
    "  --heartbeat-payload HEX payload of heartbeat replies (default empty)\n"
    "  --saved-bit             set bit 7 of byte b in heartbeat replies (\"configuration saved\")\n"
    "  --version HEX           payload of version replies (default 01000100: SW 1.00, HW 1.00)\n"
    "  --stamp-command CODE    answer requests with this command (decimal) with 8 bytes of CLOCK_MONOTONIC\n"
    "                          nanoseconds, big-endian (used by the benchmark)\n"
    "  --silent                start with every device silent\n"
    "  --list                  print one line per device: index, address, port, type code\n"
    "  --delay CMD:MS          hold every reply to command CMD (decimal, or hex after 0x) back for MS\n"
    "                          milliseconds: 25000 answers a page's request after its wait ran out\n"
    "  --delay-nth CMD:N:MS    hold the reply to the Nth request with command CMD (1: the first) back for "
    "MS\n"
    "                          milliseconds; given more than once, an older read's reply can come while a\n"
    "                          newer read waits: --delay-nth 0x21:2:24000 --delay-nth 0x21:3:30000\n"
    "  --repeat CMD:N          send every reply to command CMD N times in a row (a device that echoes)\n"
    "  --cut CMD:N             every reply to command CMD keeps only the first N bytes of its payload (0: "
    "an\n"
    "                          empty reply; a reply too short for what the page asked)\n"
    "  --zero CMD              every reply to command CMD carries zeros in place of its payload (a record\n"
    "                          of program 0 with every field 0: replies to different requests alike)\n"
    "  --output-without-flags  the output parameters reply of the one-output multiplexers (0x33) carries\n"
    "                          the ten parameter bytes only, without the table flags byte\n"
    "  --selector-echo N       the two-output multiplexer's PID filter and pass-through tables (0x37, 0x35)\n"
    "                          echo N (0..255) as their selector instead of the table asked for\n"
    "  --scrambler-quirk Q     the scramblers' pages meet a device that departs from the plain answers (may\n"
    "                          be given more than once): ac-steps:N (AC table reads end after N pages),\n"
    "                          misnumber (the ASI QAM modulator with scrambler answers the third program\n"
    "                          request and the second AC page request once with program 1 and page 1,1),\n"
    "                          two-channel (the scrambling QAM modulators carry channel A's second program\n"
    "                          on channel C too), silent-program:C.I (the scrambling QAM modulators never\n"
    "                          answer the program request of channel C (0..3), index I), long-ac (the\n"
    "                          scrambling QAM modulators' AC tables hold six entries of 250 bytes, past\n"
    "                          their first 1024 bytes)\n"
    "  --mux PAGEPARAM         answer the input channel page's commands (0x20 to 0x26) from a small\n"
    "                          multiplex: channel 1 with three programs (the first routed), channel 3 with\n"
    "                          one; PAGEPARAM 1 serves two outputs, 86 the transcoder's 379-byte records\n"
    "                          and the PSI/SI editor's tables (commands 39 to 48): PAT, PMTs, CAT, NIT and\n"
    "                          SDT of two services, which writes replace\n"
    "                          Without --mux the types that show the input channel page (1401, 4111, 2103,\n"
    "                          2133, 2115, 2101, 2102, 2236) serve it and the PSI/SI editors in their own\n"
    "                          variant\n"
    "Every type whose tabs include the PID filter, PID pass-through, PID monitor, IP multiplexer\n"
    "(Cmuxip), output parameters or ASI monitor page answers it (0x33 to 0x38, 0x20 to 0x24, 0x40, 0x70)\n"
    "in the variant the catalogue gives it, from tables that writes replace. Every type whose tabs include\n"
    "the NIT editor answers it (0x2F, 0x30) in the page's model, from a NIT of two transport streams that\n"
    "writes replace; the types without the input channel page whose tabs include the PSI/SI editor answer\n"
    "it (commands 32 and 39 to 48) in the page's variant from the tables --mux serves. Where the page\n"
    "reads one channel (or side) of several, the device keeps one set of tables per channel (the second\n"
    "channel's network \"Velmora Cable B\", transport stream 0x0101) and echoes the channel asked for.\n"
    "  --nit-cut N             the NIT editor's section replies (0x2F) end after N bytes of the section, as\n"
    "                          a reply cut short would (0: an empty reply)\n"
    "  --config-flash          answer the configuration transfer (export 23, erase 24, import 25) from a\n"
    "                          flash of 250 blocks of 1024 bytes (the first 40 hold a pattern, the rest\n"
    "                          erased, 0xFF); imports replace it, so a later export returns what came in\n"
    "  --config-long           the same in the long format: 175 export blocks of 2048 bytes, the erase\n"
    "                          reply says 255 and imports carry their block number\n"
    "Devices of the QAM and QPSK modulator types (4101, 3102, 4102, 4111, 4104, 4144, 4154, 4164, 3104,\n"
    "4114, 4125, 4126, 4153, 4137, 4122, 4107, 4109, 4106, 4117, 4157, 4147, 4127, 4187) answer their\n"
    "parameter records (0x33, 0x70)\n"
    "from what the last write (0x34, 0x71) stored,\n"
    "and the multi-output ones their status (0x40) with moving bitrates.\n"
    "  --dvbt2                 devices of the DVB-T/T2 modulator type (4106) carry the DVB-T2 block: their\n"
    "                          0x33 reply has header byte 2 = 8, so the Modulator page shows the DVB-T2\n"
    "                          layout (without it they carry the DVB-T block)\n"
    "Devices of the CAM receiver, decoder, line adapter, ASI distributor and infrared controller types\n"
    "(5106, 5176, 5217, 5304, 5109, 5101, 7101, 7201) also answer their pages' commands from records\n"
    "they keep; writes replace them and status polls move a little each time.\n"
    "Devices of the SD and HD encoder types (1101, 1102, 1105, 1115, 1815, 1855, 4256, 4202) and the\n"
    "encoder boards of 4101, 4107 and 4106 answer their video, audio and system pages (0x60 to 0x65, and\n"
    "0x33, 0x34 and the status 0x40 of 1101, the status 0x40 of 1105) per encoding channel.\n"
    "Devices of the encoder and encoder-modulator types with an Output page (1102, 1115, 1808, 1815, 1301,\n"
    "1302, 1303, 1855, 4203, 4202, 4208, 4236, 4256) answer it (0x33, 0x34, status 0x40), and every type\n"
    "with an encoder-style TS over IP page answers that (0x58, 0x59).\n"
    "The multi-channel SD encoders answer their Video/Audio page, two channel records a packet (0x60,\n"
    "0x61): 1808 and 4208 (8 channels), 4203 (4) with 126-byte records, 1303 (16) and 4236 (12) with\n"
    "149-byte records. The Magnum encoders (1301: 4 channels, 1302: 8) answer their channel blocks (0x60,\n"
    "0x61), the script texts of each channel pair (0x62, 0x63; the lines keep the line ends they were\n"
    "written with), the reset (0x64) and a text log of three segments (0x08). The types with an ASI page\n"
    "(1102, 1808, 1303, 1115, 1815, 1855) answer its input analysis and program lists (0x20 to 0x26) from\n"
    "an ASI input of three programs.\n"
    "  --help                  this text\n"
    "\n"
    "When every device is bound devsim prints \"ready N\". It then reads commands from standard input, one\n"
    "per line (I is a device index, or \"all\"):\n"
    "  silent I                stop answering\n"
    "  answer I                answer again\n"
    "  restart I               send command 4 (device restart) to the program it last heard from\n"
    "  send I CMD HEX          send a packet with command CMD (decimal) and payload HEX\n"
    "  raw I HEX               send these bytes as one datagram\n"
    "  delay I CMD MS          from now on hold replies to CMD back for MS milliseconds (0: at once)\n"
    "  delaynth I CMD N MS     hold the reply to the Nth request with CMD from now on (1: the next) back\n"
    "                          for MS milliseconds\n"
    "  repeat I CMD N          from now on send replies to CMD N times (1: once)\n"
    "  cut I CMD N             from now on cut replies to CMD after N payload bytes (-1: whole again)\n"
    "  zero I CMD 1|0          from now on send zeros in place of the payload of replies to CMD (0: off)\n"
    "  malformed I KIND CMD    send a faulty packet with command CMD; KIND is crc (one CRC bit flipped),\n"
    "                          short (5 bytes), type (another type code) or length (length field one too\n"
    "                          many)\n"
    "  quit                    end\n"
    "At the end of standard input devsim keeps running until it is interrupted (SIGINT / SIGTERM).\n";

// Reads two characters per byte, so "01000100" yields {0x01, 0x00, 0x01, 0x00}. An odd length
// fails at once, and an empty text succeeds with no bytes, which is how an empty heartbeat payload
// is given. The vector is cleared first, so after a failure it holds only the pairs read before
// the bad one.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        // strtol stops at the first character that is not a hex digit, so in "0g" end points at
        // 'g', *end is nonzero and the whole text is rejected.
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end)
            return false;
        bytes->push_back(uint8_t(v));
    }
    return true;
}

// "CMD:VALUE" with CMD decimal or 0x hex (a command byte) and VALUE a non-negative number.
bool ParseCommandValue(const std::string& text, uint8_t* command, long* value) {
    // Splits at the first colon. The command part goes through strtol with base 0, so "33", "0x21"
    // and "041" all give 33, and it must fall in 0..255 to fit a command byte. The value is
    // decimal and not negative: "0x21:2" gives command 0x21 and value 2. *value is written before
    // its check, but *command only once everything has passed.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    char* end = nullptr;
    const std::string c = text.substr(0, colon), v = text.substr(colon + 1);
    const long cmd = std::strtol(c.c_str(), &end, 0);
    // strtol on an empty string returns 0 with end at the start and *end == 0, so without
    // c.empty() the text ":5" would pass as command 0.
    if (c.empty() || *end || cmd < 0 || cmd > 255)
        return false;
    *value = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || *value < 0)
        return false;
    *command = uint8_t(cmd);
    return true;
}

// "CMD:N:MS": the reply to the Nth request with CMD held back MS milliseconds.
bool ParseNthDelay(const std::string& text, uint8_t* command, long* nth, long* ms) {
    // rfind takes the last colon, so "0x21:2:24000" splits into "0x21:2" for ParseCommandValue
    // (command 0x21, nth 2) and "24000" for the milliseconds. With a single colon, as in "0x21:5",
    // the prefix "0x21" has no colon and the parse fails. nth starts at 1.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || !ParseCommandValue(text.substr(0, colon), command, nth) || *nth < 1)
        return false;
    const std::string v = text.substr(colon + 1);
    char* end = nullptr;
    *ms = std::strtol(v.c_str(), &end, 10);
    return !v.empty() && !*end && *ms >= 0;
}

uint32_t NextAddress(uint32_t hostOrder) {
    do {
        ++hostOrder;
    } while ((hostOrder & 0xFF) == 0 || (hostOrder & 0xFF) == 0xFF);
    return hostOrder;
}

// Returns exit status 2 so that main can hand it straight back with return Fail(...).
int Fail(const std::string& message) {
    std::cerr << "devsim: " << message << " (see devsim --help)\n";
    return 2;
}

}  // namespace

// The work runs in a fixed order. Options are parsed into locals, then every device is added and
// configured before sim.Start, so no device answers with half its settings. Signals are blocked
// before the start, and only after "ready N" are commands read from standard input. Any malformed
// option ends the program with status 2 before a socket is bound.
int main(int argc, char** argv) {
    using nms::test::DeviceSimulator;
    int count = 1;
    // Kept in host order so NextAddress can count up in the last byte; it is turned back into
    // network order with htonl at AddDevice.
    uint32_t first = ntohl(nms::test::SimLoopbackAddress(0));
    long port = 2009;
    uint16_t type = 0x2101;
    std::vector<uint8_t> heartbeat, version = {0x01, 0x00, 0x01, 0x00};
    bool savedBit = false, silent = false, list = false;
    // Stays -1 unless --stamp-command is given. It is handed to the simulator once for all devices
    // after the loop that adds them.
    int stampCommand = -1;
    int muxPageParam = -1;
    int configFlash = 0;  // 1 short format, 2 long format
    bool dvbt2 = false;
    nms::test::ScramblerSimDevice::Quirks scramblerQuirks;
    bool outputWithoutFlags = false;
    int selectorEcho = -1;
    int nitCut = -1;
    // Each entry pairs a command byte with its number. The entries are kept in the order the
    // options came and are applied to every device in that order.
    std::vector<std::pair<uint8_t, long>> delays, repeats, cuts;
    struct NthDelay {
        uint8_t command;
        long nth, ms;
    };
    std::vector<NthDelay> nthDelays;
    std::vector<uint8_t> zeroed;
    // The value lambda consumes the next argument by advancing i, so an option's value is never
    // parsed as an option. It returns false when the option is the last argument.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--count") {
            // atoi gives 0 for text that is not a number, so such a count fails the positive test
            // just as "0" or "-3" do.
            if (!value(&v) || (count = std::atoi(v.c_str())) <= 0)
                return Fail("--count needs a positive number");
        } else if (arg == "--first-address") {
            in_addr a{};
            if (!value(&v) || inet_pton(AF_INET, v.c_str(), &a) != 1)
                return Fail("--first-address needs A.B.C.D");
            first = ntohl(a.s_addr);
        } else if (arg == "--port") {
            // The range check keeps the later uint16_t(port) casts from wrapping.
            if (!value(&v) || (port = std::strtol(v.c_str(), nullptr, 10)) < 0 || port > 65535)
                return Fail("--port needs 0 to 65535");
        } else if (arg == "--type") {
            if (!value(&v))
                return Fail("--type needs a hex code");
            // Read as hex, so "2101" becomes type code 0x2101 and "4106" becomes 0x4106.
            type = uint16_t(std::strtoul(v.c_str(), nullptr, 16));
        } else if (arg == "--heartbeat-payload") {
            if (!value(&v) || !ParseHex(v, &heartbeat))
                return Fail("--heartbeat-payload needs hex bytes");
        } else if (arg == "--version") {
            if (!value(&v) || !ParseHex(v, &version))
                return Fail("--version needs hex bytes");
        } else if (arg == "--stamp-command") {
            if (!value(&v))
                return Fail("--stamp-command needs a command");
            stampCommand = std::atoi(v.c_str());
        } else if (arg == "--saved-bit") {
            savedBit = true;
        } else if (arg == "--silent") {
            silent = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--mux") {
            if (!value(&v))
                return Fail("--mux needs a PageParam");
            muxPageParam = std::atoi(v.c_str());
        } else if (arg == "--config-flash") {
            // --config-flash and --config-long both assign configFlash, so whichever of the two
            // comes last on the command line wins.
            configFlash = 1;
        } else if (arg == "--config-long") {
            configFlash = 2;
        } else if (arg == "--delay" || arg == "--repeat") {
            uint8_t command = 0;
            long n = 0;
            if (!value(&v) || !ParseCommandValue(v, &command, &n))
                return Fail(arg + " needs CMD:NUMBER");
            (arg == "--delay" ? delays : repeats).emplace_back(command, n);
        } else if (arg == "--delay-nth") {
            NthDelay one{};
            if (!value(&v) || !ParseNthDelay(v, &one.command, &one.nth, &one.ms))
                return Fail(arg + " needs CMD:N:MS");
            nthDelays.push_back(one);
        } else if (arg == "--cut") {
            uint8_t command = 0;
            long n = 0;
            if (!value(&v) || !ParseCommandValue(v, &command, &n))
                return Fail(arg + " needs CMD:NUMBER");
            cuts.emplace_back(command, n);
        } else if (arg == "--zero") {
            uint8_t command = 0;
            long n = 0;
            // --zero takes the command alone, so ":1" is appended to satisfy ParseCommandValue's
            // value part and the parsed value is thrown away.
            if (!value(&v) || !ParseCommandValue(v + ":1", &command, &n))
                return Fail(arg + " needs CMD");
            zeroed.push_back(command);
        } else if (arg == "--scrambler-quirk") {
            // ParseQuirk adds to scramblerQuirks rather than replacing it, which is how several
            // --scrambler-quirk options combine.
            if (!value(&v) || !nms::test::ScramblerSimDevice::ParseQuirk(v, &scramblerQuirks))
                return Fail(
                    "--scrambler-quirk needs ac-steps:N, misnumber, two-channel, silent-program:C.I or "
                    "long-ac");
        } else if (arg == "--dvbt2") {
            dvbt2 = true;
        } else if (arg == "--output-without-flags") {
            outputWithoutFlags = true;
        } else if (arg == "--selector-echo") {
            // Only digits are allowed, so a sign such as "-1" is rejected and -1 stays the value
            // meaning the option was not given.
            if (!value(&v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(v.c_str()) > 255)
                return Fail("--selector-echo needs 0 to 255");
            selectorEcho = std::atoi(v.c_str());
        } else if (arg == "--nit-cut") {
            // At most four digits keep the number within 0..9999 before atoi reads it.
            if (!value(&v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos ||
                v.size() > 4)
                return Fail("--nit-cut needs 0 to 9999");
            nitCut = std::atoi(v.c_str());
        } else {
            return Fail("unknown option " + arg);
        }
    }

    // Built once and passed unchanged to MakeDevsimHandler for every device. Each device still
    // gets a handler of its own from a separate call.
    nms::test::DevsimOptions devsimOptions;
    devsimOptions.muxPageParam = muxPageParam;
    devsimOptions.configFlash = configFlash;
    devsimOptions.dvbt2 = dvbt2;
    devsimOptions.scrambler = scramblerQuirks;
    devsimOptions.outputWithoutFlags = outputWithoutFlags;
    devsimOptions.selectorEcho = selectorEcho;
    devsimOptions.nitCut = nitCut;
    // Raised before any device binds a socket, since every device without a shared port holds one
    // descriptor.
    nms::test::RaiseOpenFileLimit();
    DeviceSimulator::Options options;
    options.recordRequests = false;
    // One socket per device runs into the open-file limit at about 20,000 devices.
    if (count > 1000 && port != 0)
        options.sharedPort = uint16_t(port);
    DeviceSimulator sim(options);
    uint32_t address = first;
    for (int i = 0; i < count; ++i, address = NextAddress(address)) {
        // AddDevice takes the address in network order. A negative index means the bind failed;
        // the message then reports errno as AddDevice left it, and the program exits before
        // sim.Start.
        const int index = sim.AddDevice(htonl(address), uint16_t(port), type);
        if (index < 0) {
            in_addr a{htonl(address)};
            return Fail(std::string("cannot bind ") + inet_ntoa(a) + ":" + std::to_string(port) + ": " +
                        std::strerror(errno));
        }
        sim.SetHeartbeatReply(index, heartbeat, savedBit);
        sim.SetVersionPayload(index, version);
        sim.SetSilent(index, silent);
        for (const auto& [command, ms] : delays)
            sim.SetReplyDelay(index, command, std::chrono::milliseconds(ms));
        for (const auto& [command, times] : repeats)
            sim.SetReplyRepeat(index, command, int(times));
        for (const NthDelay& one : nthDelays)
            sim.DelayNthReply(index, one.command, int(one.nth), std::chrono::milliseconds(one.ms));
        for (const auto& [command, bytes] : cuts)
            sim.SetReplyCut(index, command, int(bytes));
        for (uint8_t command : zeroed)
            sim.SetReplyZeroed(index, command, true);
        // An empty handler is not installed, so the device answers only heartbeats, versions and
        // configuration operations.
        if (auto handler = nms::test::MakeDevsimHandler(type, devsimOptions))
            sim.SetHandler(index, std::move(handler));
        if (list) {
            in_addr a{sim.Address(index)};
            std::printf("%d %s %u %04x\n", index, inet_ntoa(a), unsigned(sim.Port(index)), unsigned(type));
        }
    }
    // Set once on the simulator as a whole, not per device.
    sim.SetStampCommand(stampCommand);
    // Signals are taken by one thread with sigwait, not by a handler, so SIGINT / SIGTERM end devsim
    // whether or not standard input is still open.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads created after this call inherit the blocked set, the sigwait thread and any that
    // sim.Start creates included. SIGINT and SIGTERM are then only taken through sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    sim.Start();
    std::printf("ready %d\n", count);
    // Flushed at once, because on a pipe stdout is fully buffered and a test waiting for "ready N"
    // would otherwise stall.
    std::fflush(stdout);
    // The signal set is captured by value. _exit ends the process without running destructors, so
    // the simulator and the reader of standard input need no shutdown. The flush first keeps any
    // --list or ready lines still buffered.
    std::thread([signals] {
        int signal = 0;
        sigwait(&signals, &signal);
        std::fflush(stdout);
        _exit(0);
    }).detach();

    // Maps the KIND word of the malformed command to the simulator's kinds of faulty packets; any
    // other word falls through to the error branch.
    const std::map<std::string, nms::test::Malformation> kinds = {
        {"crc", nms::test::Malformation::BadCrc},
        {"short", nms::test::Malformation::Short},
        {"type", nms::test::Malformation::WrongType},
        {"length", nms::test::Malformation::LengthMismatch}};
    std::string line;
    // One command per line; a blank line leaves command empty and is skipped.
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, which;
        in >> command;
        if (command.empty())
            continue;
        if (command == "quit")
            return 0;
        in >> which;
        std::vector<int> devices;
        if (which == "all") {
            for (int i = 0; i < count; ++i)
                devices.push_back(i);
        } else {
            char* end = nullptr;
            const long index = std::strtol(which.c_str(), &end, 10);
            if (which.empty() || *end || index < 0 || index >= count) {
                std::cerr << "devsim: no device '" << which << "'\n";
                continue;
            }
            devices.push_back(int(index));
        }
        // Up to three more words are read for every command and missing ones stay empty. Each
        // branch below takes only the ones it needs, for example send uses a as the command and b
        // as the payload.
        std::string a, b;
        in >> a >> b;
        std::string third;
        in >> third;
        std::vector<uint8_t> bytes;
        // A parse error breaks out of this loop, so for "all" the error is reported once instead
        // of once per device, since the same text would fail for each of them.
        for (int d : devices) {
            if (command == "silent") {
                sim.SetSilent(d, true);
            } else if (command == "answer") {
                sim.SetSilent(d, false);
            } else if (command == "restart") {
                sim.SendRestart(d);
            } else if (command == "send" && ParseHex(b, &bytes)) {
                sim.SendPacket(d, uint8_t(std::atoi(a.c_str())), bytes);
            } else if (command == "raw" && ParseHex(a, &bytes)) {
                sim.SendRaw(d, bytes);
            } else if ((command == "delay" || command == "repeat") && !a.empty() && !b.empty()) {
                uint8_t code = 0;
                long n = 0;
                if (!ParseCommandValue(a + ":" + b, &code, &n)) {
                    std::cerr << "devsim: cannot do '" << line << "'\n";
                    break;
                }
                if (command == "delay")
                    sim.SetReplyDelay(d, code, std::chrono::milliseconds(n));
                else
                    sim.SetReplyRepeat(d, code, int(n));
            } else if (command == "delaynth" && !a.empty() && !b.empty()) {
                uint8_t code = 0;
                long nth = 0, wait = 0;
                // The words are rebuilt as "CMD:N:MS", for example "0x21:2:24000". A missing third
                // word leaves MS empty, and ParseNthDelay then rejects it.
                if (!ParseNthDelay(a + ":" + b + ":" + third, &code, &nth, &wait)) {
                    std::cerr << "devsim: cannot do '" << line << "'\n";
                    break;
                }
                sim.DelayNthReply(d, code, int(nth), std::chrono::milliseconds(wait));
            } else if ((command == "cut" || command == "zero") && !a.empty() && !b.empty()) {
                uint8_t code = 0;
                long unused = 0;
                char* end = nullptr;
                // N is parsed on its own because ParseCommandValue rejects negative values, and
                // "cut I CMD -1" must pass -1 to restore whole replies. a gets ":0" appended only
                // so that its command can be parsed.
                const long n = std::strtol(b.c_str(), &end, 10);
                if (*end || !ParseCommandValue(a + ":0", &code, &unused)) {
                    std::cerr << "devsim: cannot do '" << line << "'\n";
                    break;
                }
                if (command == "cut")
                    sim.SetReplyCut(d, code, int(n));
                else
                    sim.SetReplyZeroed(d, code, n != 0);
            } else if (command == "malformed" && kinds.count(a)) {
                // The command is decimal through atoi, so "malformed 0 crc 33" sends command 33
                // with one CRC bit flipped.
                sim.SendMalformed(d, kinds.at(a), uint8_t(std::atoi(b.c_str())));
            } else {
                std::cerr << "devsim: cannot do '" << line << "'\n";
                break;
            }
        }
    }
    // Standard input has ended but devices keep answering. SIGINT and SIGTERM are blocked, so
    // pause keeps waiting until the sigwait thread calls _exit.
    for (;;)
        pause();
}
