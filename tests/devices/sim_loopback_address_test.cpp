// The simulated devices' loopback addresses: devsim's layout from its first address on, which the benchmarks
// rely on to list the devices devsim serves.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "device_simulator.h"

namespace nms {
namespace sim_loopback_address_test {

// Takes the address in network byte order and returns it as dotted text, so expected values can be
// written as strings.
std::string Dotted(uint32_t networkOrder) {
    char text[INET_ADDRSTRLEN] = {};
    const in_addr a{networkOrder};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Parses dotted text and returns it in host byte order, which SimLoopbackAddressFrom takes as its
// first address.
uint32_t Host(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}

TEST(SimLoopbackAddress, CountsUpSkippingHostBytesZeroAnd255) {
    const struct {
        const char* first;
        int index;
        const char* expected;
    } cases[] = {
        {"127.0.1.1", 0, "127.0.1.1"},      {"127.0.1.1", 253, "127.0.1.254"},
        {"127.0.1.1", 254, "127.0.2.1"},    {"127.0.1.1", 399, "127.0.2.146"},
        {"127.0.1.1", 9999, "127.0.40.94"}, {"127.0.9.200", 54, "127.0.9.254"},
        {"127.0.9.200", 55, "127.0.10.1"},  {"127.0.60.1", 1, "127.0.60.2"},
        {"127.0.255.254", 1, "127.1.0.1"},  {"127.0.255.1", 508, "127.1.1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dotted(test::SimLoopbackAddressFrom(Host(c.first), c.index)), c.expected)
            << c.first << " + " << c.index;
}

TEST(SimLoopbackAddress, DefaultStartsAt127_0_1_1) {
    // These indices cross the 254-per-byte boundary and span tens of thousands of devices.
    for (int index : {0, 1, 253, 254, 1000, 49999})
        EXPECT_EQ(test::SimLoopbackAddress(index), test::SimLoopbackAddressFrom(Host("127.0.1.1"), index))
            << index;
    // One absolute value pins the default layout, in case both functions drift together.
    EXPECT_EQ(Dotted(test::SimLoopbackAddress(49999)), "127.0.197.216");
}

}  // namespace sim_loopback_address_test
}  // namespace nms
