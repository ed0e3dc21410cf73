// The program pages of the one-channel CAM receiver (0x5106, one source of five) and of the CAM receiver
// with multiplexer (0x5176, the inputs RF and ASI) read the same chain: parse, CA table / CAT, configuration,
// then programs 1..n, every reply naming the source or input it answers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "pages/ird/cam_ird_view.h"
#include "pages/ird/cam_mux_view.h"

namespace nms {
namespace cam_program_pages_test {

using test::PageFixture;

struct PageKind {
    const char* what;
    uint16_t type;
    std::function<std::unique_ptr<CFormTemplateView>()> make;
    // Chooses the source or input (list index) without reading it.
    std::function<void(CFormTemplateView*, int)> choose;
    std::function<QPushButton*(CFormTemplateView*)> parse, refresh;
    std::vector<uint8_t> chain;  // what a Refresh asks for before program 1
    size_t record;               // the program record's size
};

std::vector<PageKind> Kinds() {
    return {
        {"0x5106 Program",
         0x5106,
         [] { return std::make_unique<CCAMIRDView>(); },
         [](CFormTemplateView* p, int source) {
             static_cast<CCAMIRDView*>(p)->m_source->setCurrentIndex(source);
         },
         [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_parse; },
         [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_refresh; },
         {0x24, 0x33},
         2089},
        {"0x5176 Program Setting",
         0x5176,
         [] { return std::make_unique<Ccam_ird_mux>(); },
         [](CFormTemplateView* p, int input) {
             QTabBar* tabs = static_cast<Ccam_ird_mux*>(p)->m_tabs;
             tabs->blockSignals(true);
             tabs->setCurrentIndex(input);
             tabs->blockSignals(false);
         },
         [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_parse; },
         [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_refresh; },
         {0x24, 0x25, 0x33},
         2013},
    };
}

// The device's reply to a request of the chain for the source or input with this number (index + 1).
std::vector<uint8_t> ChainReply(const PageKind& kind, uint8_t command, uint8_t number, uint8_t program = 1) {
    switch (command) {
        case 0x20:
            return {number, 3};
        case 0x24:
            return {number, 0};
        case 0x25:
            return {number, 0, 0};
        case 0x33:
            return std::vector<uint8_t>(74, 0);
        default: {
            std::vector<uint8_t> p(3 + kind.record, 0);
            p[0] = number, p[1] = program, p[2] = 3;
            return p;
        }
    }
}

// An older read of the first source or input whose reply to one request (the parse, the CA table, the
// CAT, program 1) came after its wait ran out, once the same request of a read of the second one is under
// way: the reply names the very item the newer read waits for, but of the other source or input, so the
// newer read does not take it (nothing goes out, the wait runs on) and goes on with its own reply.
TEST(CamProgramPagesTest, AReplyOfAnotherSourceOrInputNamingTheSameItemIsNotTaken) {
    for (const PageKind& kind : Kinds()) {
        std::vector<uint8_t> steps = {0x20};
        steps.insert(steps.end(), kind.chain.begin(), kind.chain.end());
        steps.push_back(0x21);
        for (const uint8_t step : steps) {
            if (step == 0x33)
                continue;  // the configuration reply names nothing
            const std::string what = std::string(kind.what) + ", reply to " + std::to_string(step);
            PageFixture fx(kind.type);
            std::unique_ptr<CFormTemplateView> page = kind.make();
            fx.Bind(page.get());
            fx.TakeSentPacket();  // showing refreshes
            fx.FireTimer(page.get(), kWaitTimerId);
            // Reads the source or input `index` up to the request of `step`, which is left unanswered.
            const auto readUpTo = [&](int index) {
                kind.choose(page.get(), index);
                const uint8_t number = uint8_t(index + 1);
                QTest::mouseClick(step == 0x20 ? kind.parse(page.get()) : kind.refresh(page.get()),
                                  Qt::LeftButton);
                for (;;) {
                    auto sent = fx.TakeSentPacket();
                    if (!sent) {
                        ADD_FAILURE() << what << ": the chain stopped";
                        return;
                    }
                    EXPECT_EQ(sent->payload[0], number) << what;
                    if (sent->command == step)
                        return;
                    fx.FeedReply(sent->command, ChainReply(kind, sent->command, number));
                }
            };
            readUpTo(0);
            fx.FireTimer(page.get(), kWaitTimerId);
            readUpTo(1);
            fx.FeedReply(step, ChainReply(kind, step, 1));
            EXPECT_FALSE(fx.TakeSentPacket()) << what;
            EXPECT_TRUE(page->IsBusy()) << what;
            fx.FeedReply(step, ChainReply(kind, step, 2));
            const auto sent = fx.TakeSentPacket();
            if (!sent) {
                ADD_FAILURE() << what << ": its own reply asked for nothing";
                continue;
            }
            if (step == 0x21) {
                EXPECT_EQ(sent->command, 0x21) << what;
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{2, 2, 0})) << what;
            } else {
                EXPECT_EQ(sent->payload, (std::vector<uint8_t>{2})) << what;
            }
        }
    }
}

}  // namespace cam_program_pages_test
}  // namespace nms
