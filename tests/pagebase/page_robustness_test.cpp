// Every page of every variant takes random replies, clicks, typing, timer expiries and a device that goes
// offline and comes back without reading past what arrived, crashing or hanging (the sanitizer builds run
// it too), and keeps the driver's rules: the device busy exactly while the page waits, no wait without its
// time-out or past it, nothing sent to an offline device by a click or typing. The same driver feeds the
// page_reply_fuzz target.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "page_reply_driver.h"

namespace nms {
namespace page_robustness_test {

// The catalogue is cut into shards that ctest runs side by side; each variant has its own random sequence,
// so a failure replays the same way whichever shard runs it.
constexpr int kShards = 8;

class PageRobustnessTest : public ::testing::TestWithParam<int> {};

TEST_P(PageRobustnessTest, EveryPageTakesRandomInput) {
    const auto variants = test::AllPageVariants();
    ASSERT_FALSE(variants.empty());
    for (size_t v = size_t(GetParam()); v < variants.size(); v += kShards) {
        SCOPED_TRACE(variants[v].first + " " + std::to_string(variants[v].second));
        std::mt19937 random(uint32_t(20261210 + v));
        for (int round = 0; round < 25; ++round) {
            std::vector<uint8_t> input(size_t(random() % 900));
            for (uint8_t& b : input)
                b = uint8_t(random());
            std::string broken;
            test::DrivePage(v, input.data(), input.size(), &broken);
            EXPECT_EQ(broken, "") << "round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, PageRobustnessTest, ::testing::Range(0, kShards));

}  // namespace page_robustness_test
}  // namespace nms
