// The multi-channel encoder pages against the simulated devices over real UDP: a read whose second reply
// comes after its wait ran out, while a newer read already waits for its first pair or block, must not
// complete the newer read; that read takes its own replies, and the untouched Set writes what it writes
// after a read in time. The device holds the late replies back itself (one request's reply at a time).
#include <gtest/gtest.h>

#include <QPushButton>
#include <chrono>
#include <functional>
#include <vector>

#include "live_page_test.h"
#include "pages/encoder/encoder8_view.h"
#include "pages/encoder/magnum_view.h"

namespace nms {
namespace encoder_e2e_test {

struct Case {
    const char* what;
    uint16_t type;
    int pageParam;
    std::function<CFormTemplateView*()> make;
    std::function<QPushButton*(CFormTemplateView*)> read;
    std::function<QPushButton*(CFormTemplateView*)> write;
    int writes;  // the requests of one Set (one per pair or block)
};

class EncoderEndToEnd : public test::LivePageTest {
protected:
    void Open(const Case& c) {
        live = std::make_unique<test::LiveDevice>(c.type, 96);
        ASSERT_TRUE(live->Start());
        Adopt(c.make(), c.pageParam, 1000, 720);
    }
    // The payloads of the 0x61 requests the write button's chain sent.
    std::vector<std::vector<uint8_t>> Write(const Case& c) {
        const int before = live->Sim().RequestCount(live->SimIndex(), 0x61);
        Click(c.write(page.get()));
        EXPECT_TRUE(Received(0x61, before + c.writes));
        WaitIdle();
        std::vector<std::vector<uint8_t>> payloads;
        int seen = 0;
        for (const test::SimPacket& p : live->Sim().Requests(live->SimIndex()))
            if (p.command == 0x61 && seen++ >= before)
                payloads.push_back(p.payload);
        return payloads;
    }
};

TEST_F(EncoderEndToEnd, AnOlderReadsLateReplyDoesNotCompleteANewerRead) {
    const Case cases[] = {
        {"0x1808 record pairs", 0x1808, 82, [] { return new Cencoder8; },
         [](CFormTemplateView* p) { return static_cast<Cencoder8*>(p)->m_get; },
         [](CFormTemplateView* p) { return static_cast<Cencoder8*>(p)->m_set; }, 4},
        {"0x1302 Magnum blocks", 0x1302, 81, [] { return new Cmagnum; },
         [](CFormTemplateView* p) { return static_cast<Cmagnum*>(p)->m_get; },
         [](CFormTemplateView* p) { return static_cast<Cmagnum*>(p)->m_set; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c);
        Click(c.read(page.get()));
        const std::vector<std::vector<uint8_t>> inTime = Write(c);
        ASSERT_EQ(inTime.size(), size_t(c.writes));

        // A read whose second reply comes 1.5 s late; its wait ends before (the time-out as the page's
        // timer gives it), and a new read begins whose first reply comes 3 s late.
        test::DeviceSimulator& sim = live->Sim();
        const int index = live->SimIndex();
        const int reads = sim.RequestCount(index, 0x60);
        sim.DelayNthReply(index, 0x60, 2, std::chrono::milliseconds(1500));
        sim.DelayNthReply(index, 0x60, 3, std::chrono::milliseconds(3000));
        c.read(page.get())->click();
        ASSERT_TRUE(Received(0x60, reads + 2));
        page->OnTimer(kWaitTimerId);  // "Operation timeout"
        c.read(page.get())->click();
        ASSERT_TRUE(Received(0x60, reads + 3));
        WaitIdle();
        ASSERT_GT(sim.RequestCount(index, 0x60), reads + 3);  // the new read went on past its first
        Shot(c.type == 0x1808 ? "encoder8_after_late_read" : "magnum_after_late_read");
        EXPECT_EQ(Write(c), inTime);
        page.reset();
        live.reset();
    }
}

}  // namespace encoder_e2e_test
}  // namespace nms
