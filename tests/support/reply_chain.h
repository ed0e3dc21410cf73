// A page's reply chain played step by step with one reply handled in time, late (its wait ran out
// first), missing (the wait runs out and the reply never comes) or twice, and the untouched write that
// follows: what the tests of a chain's late, missing and repeated replies share.
//
//   QTest::mouseClick(page.m_parse, Qt::LeftButton);
//   const test::ChainPlay play = test::PlayChain(fx, page, replies, /*at=*/2, test::ReplyCase::kLate);
//   const test::WriteOutcome set = test::PressWrite(fx, page.m_set);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page_fixture.h"

class QAbstractButton;

namespace nms::test {

enum class ReplyCase { kInTime, kLate, kMissing, kTwice };

struct ChainReply {
    uint8_t command = 0;
    std::vector<uint8_t> payload;
    uint8_t b = 1, c = 1;
};

struct ChainPlay {
    std::vector<SentPacket> sent;  // every request the page queued, the one the chain began with first
    bool lateWaits = true;         // the request that the late reply sent runs under a wait
};

// Takes what the page queued, then feeds the replies in order, taking what the page queues after each.
// Reply `at` is handled as `how` says: kLate fires the wait's time-out before it, kTwice feeds it again
// right behind it, kMissing fires the time-out in its place and stops the chain there.
ChainPlay PlayChain(PageFixture& fx, CFormTemplateView& page, const std::vector<ChainReply>& replies, int at,
                    ReplyCase how);

// Each request as its command followed by at most payloadBytes bytes of its payload.
std::vector<std::vector<uint8_t>> RequestHeads(const std::vector<SentPacket>& sent, size_t payloadBytes);

// What an untouched write did: the request it queued, or else the text of the box it showed instead.
struct WriteOutcome {
    std::optional<SentPacket> sent;
    std::string message;
};
WriteOutcome PressWrite(PageFixture& fx, QAbstractButton* button);

}  // namespace nms::test
