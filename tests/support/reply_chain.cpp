/*
 * Drives a page through a scripted reply chain using the fixture's reply feed and timer, recording
 * every request the page queues after each step. RequestHeads trims the recorded requests for
 * comparison, and PressWrite observes a single write click.
 */
#include "reply_chain.h"

#include <QAbstractButton>
#include <QTest>
#include <algorithm>

#include "pagebase/form_template_view.h"

namespace nms::test {

ChainPlay PlayChain(PageFixture& fx, CFormTemplateView& page, const std::vector<ChainReply>& replies, int at,
                    ReplyCase how) {
    ChainPlay play;
    // Drains the fixture's queue so each step's requests are recorded in the order the page sent
    // them.
    const auto take = [&] {
        while (std::optional<SentPacket> sent = fx.TakeSentPacket())
            play.sent.push_back(*sent);
    };
    // This first drain records the request the chain began with.
    take();
    for (int i = 0; i < int(replies.size()); ++i) {
        const ChainReply& reply = replies[size_t(i)];
        // For kLate and kMissing the wait's time-out fires before reply at; kMissing then stops,
        // so no later reply is fed.
        if (i == at && (how == ReplyCase::kLate || how == ReplyCase::kMissing))
            fx.FireTimer(&page, kWaitTimerId);
        if (i == at && how == ReplyCase::kMissing)
            break;
        fx.FeedReply(reply.command, reply.payload, reply.b, reply.c);
        // Measured only when a later reply remains; otherwise lateWaits keeps its default of true.
        if (i == at && how == ReplyCase::kLate && i + 1 < int(replies.size()))
            play.lateWaits = page.IsBusy();
        take();
        if (i == at && how == ReplyCase::kTwice) {
            fx.FeedReply(reply.command, reply.payload, reply.b, reply.c);
            take();
        }
    }
    return play;
}

std::vector<std::vector<uint8_t>> RequestHeads(const std::vector<SentPacket>& sent, size_t payloadBytes) {
    std::vector<std::vector<uint8_t>> heads;
    for (const SentPacket& p : sent) {
        std::vector<uint8_t> head = {p.command};
        head.insert(head.end(), p.payload.begin(),
                    p.payload.begin() + std::min(payloadBytes, p.payload.size()));
        heads.push_back(head);
    }
    return heads;
}

WriteOutcome PressWrite(PageFixture& fx, QAbstractButton* button) {
    WriteOutcome outcome;
    // Counting the boxes shown before the click makes only a box from this click count as the
    // message.
    const size_t shown = fx.Prompt().shown.size();
    QTest::mouseClick(button, Qt::LeftButton);
    outcome.sent = fx.TakeSentPacket();
    // The message is taken only when no request was queued.
    if (!outcome.sent && fx.Prompt().shown.size() > shown)
        outcome.message = fx.Prompt().shown.back().text;
    return outcome;
}

}  // namespace nms::test
