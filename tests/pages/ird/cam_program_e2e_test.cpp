// The CAM receivers' program pages against the simulated devices over real UDP: a read whose program reply
// comes after its wait ran out, while a newer read already waits for its first program, must not complete
// the newer read; that read takes its own programs, and the untouched write sends what an in-time read
// gives. The device holds the late replies back itself (one request's reply at a time).
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "live_page_test.h"
#include "pages/ird/cam4_decrypt_view.h"
#include "pages/ird/cam_ird_view.h"
#include "pages/ird/cam_mux_view.h"

namespace nms {
namespace cam_program_e2e_test {

struct Case {
    const char* what;
    uint16_t type;
    std::function<CFormTemplateView*()> make;
    std::function<QPushButton*(CFormTemplateView*)> read;   // the button that reads the programs again
    std::function<QPushButton*(CFormTemplateView*)> write;  // the button whose chain sends 0x22
    std::function<QTreeWidget*(CFormTemplateView*)> list;   // the program list
};

// Every cell of the program list.
std::vector<QString> Cells(QTreeWidget* list) {
    std::vector<QString> cells;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        for (int column = 0; column < list->columnCount(); ++column)
            cells.push_back(list->topLevelItem(row)->text(column));
    return cells;
}

class CamProgramEndToEnd : public test::LivePageTest {
protected:
    void Open(const Case& c) {
        live = std::make_unique<test::LiveDevice>(c.type, 93);
        ASSERT_TRUE(live->Start());
        Adopt(c.make(), 0, 1100, 700);
    }
    // The payload of the last 0x22 the device received, after the write button's chain ended.
    std::vector<uint8_t> Write(const Case& c) {
        const int before = live->Sim().RequestCount(live->SimIndex(), 0x22);
        Click(c.write(page.get()));
        EXPECT_TRUE(Received(0x22, before + 1));
        WaitIdle();
        std::vector<uint8_t> payload;
        for (const test::SimPacket& p : live->Sim().Requests(live->SimIndex()))
            if (p.command == 0x22)
                payload = p.payload;
        return payload;
    }
};

TEST_F(CamProgramEndToEnd, AnOlderReadsLateProgramReplyDoesNotCompleteANewerRead) {
    const Case cases[] = {
        {"0x5106 Program", 0x5106, [] { return new CCAMIRDView; },
         [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_refresh; },
         [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_sendSelection; },
         [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_programs; }},
        {"0x5176 Program Setting", 0x5176, [] { return new Ccam_ird_mux; },
         [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_refresh; },
         [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_setConfig; },
         [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_programs; }},
        {"0x5217 Program", 0x5217, [] { return new Ccam4ird_decrypt; },
         [](CFormTemplateView* p) { return static_cast<Ccam4ird_decrypt*>(p)->m_read; },
         [](CFormTemplateView* p) { return static_cast<Ccam4ird_decrypt*>(p)->m_send; },
         [](CFormTemplateView* p) { return static_cast<Ccam4ird_decrypt*>(p)->m_programs; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c);
        Click(c.read(page.get()));
        const std::vector<QString> rows = Cells(c.list(page.get()));
        const std::vector<uint8_t> inTime = Write(c);
        ASSERT_FALSE(inTime.empty());

        // A read whose second program reply comes 1.5 s late; its wait ends before (the time-out as the
        // page's timer gives it), and a new read begins whose first program reply comes 3 s late.
        test::DeviceSimulator& sim = live->Sim();
        const int index = live->SimIndex();
        const int programs = sim.RequestCount(index, 0x21);
        sim.DelayNthReply(index, 0x21, 2, std::chrono::milliseconds(1500));
        sim.DelayNthReply(index, 0x21, 3, std::chrono::milliseconds(3000));
        c.read(page.get())->click();
        ASSERT_TRUE(Received(0x21, programs + 2));
        page->OnTimer(kWaitTimerId);  // "Operation timeout"
        c.read(page.get())->click();
        ASSERT_TRUE(Received(0x21, programs + 3));
        WaitIdle();
        ASSERT_GT(sim.RequestCount(index, 0x21), programs + 3);  // the new read went on past its first
        EXPECT_EQ(Cells(c.list(page.get())), rows);
        EXPECT_EQ(Write(c), inTime);
        page.reset();
        live.reset();
    }
}

}  // namespace cam_program_e2e_test
}  // namespace nms
