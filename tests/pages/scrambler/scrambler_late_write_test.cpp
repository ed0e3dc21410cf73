// The Set chains of the scrambler pages own what they write: the operator confirms with Set, one of the
// chain's acknowledgements comes after the wait ran out ("Operation timeout"), the operator edits the page
// meanwhile (an AC table row deleted, an AC index picked, a program renamed, a tree box clicked), and the
// late acknowledgement carries the chain on with exactly the requests the in-time Set sends, never with the
// edit.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_record.h"
#include "page_fixture.h"
#include "pages/scrambler/ac_list_dlg.h"
#include "pages/scrambler/check_tree_ctrl.h"
#include "pages/scrambler/qam4_sas_view.h"
#include "pages/scrambler/scramble_program_dlg.h"
#include "pages/scrambler/scramble_view.h"
#include "pages/scrambler/scrambler_qam_view.h"
#include "scrambler_device_sim.h"

namespace nms {
namespace scrambler_late_write_test {

struct Request {
    uint8_t command, b, c;
    std::vector<uint8_t> payload;
    bool operator==(const Request& o) const {
        return command == o.command && b == o.b && c == o.c && payload == o.payload;
    }
};

// Where two runs' requests first differ, or empty when they are the same.
std::string FirstDifference(const std::vector<Request>& got, const std::vector<Request>& want) {
    char text[160];
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        const Request &g = got[i], &w = want[i];
        if (g.command != w.command || g.b != w.b || g.c != w.c) {
            std::snprintf(text, sizeof text, "request %zu: %02x b %d c %d, confirmed %02x b %d c %d", i,
                          g.command, g.b, g.c, w.command, w.b, w.c);
            return text;
        }
        const auto at = std::mismatch(g.payload.begin(), g.payload.end(), w.payload.begin(), w.payload.end());
        if (at.first != g.payload.end() || at.second != w.payload.end()) {
            const long k = at.first - g.payload.begin();
            std::snprintf(text, sizeof text,
                          "request %zu (%02x b %d): payload byte %ld is %02x, confirmed %02x", i, g.command,
                          g.b, k, at.first != g.payload.end() ? *at.first : 0,
                          at.second != w.payload.end() ? *at.second : 0);
            return text;
        }
    }
    if (got.size() != want.size()) {
        std::snprintf(text, sizeof text, "%zu requests, confirmed %zu", got.size(), want.size());
        return text;
    }
    return {};
}

struct Page;
using Edit = std::function<void(Page&)>;

// One page against its simulated device, read whole when shown.
struct Page {
    test::PageFixture fx;
    test::ScramblerSimDevice sim;
    std::unique_ptr<CFormTemplateView> view;

    Page(const char* kind, uint16_t type, int pageParam, uint32_t version) : fx(type), sim(type) {
        fx.Device()->version.store(version);
        const std::string k = kind;
        if (k == "Scrambler_qam")
            view = std::make_unique<Scrambler_qam>();
        else if (k == "CScrambleView")
            view = std::make_unique<CScrambleView>();
        else
            view = std::make_unique<Cqam4_sas>();
        fx.Bind(view.get(), pageParam);
        fx.Pump(sim);
    }
    Cqam4_sas* Sas() { return dynamic_cast<Cqam4_sas*>(view.get()); }
    CScramblerPageBase* Base() { return dynamic_cast<CScramblerPageBase*>(view.get()); }

    void ClickSet() { Sas() ? Sas()->OnSet() : Base()->OnSet(); }

    // Set, answered by the device; the reply to request `late` (0 first) comes after the wait ran out and
    // after `edit`. The requests that went out, in order.
    std::vector<Request> Write(int late, const Edit& edit) {
        ClickSet();
        std::vector<Request> sent;
        for (int n = 0; n < 100; ++n) {
            auto s = fx.TakeSentPacket();
            if (!s)
                break;
            if (s->command == kVersionCommand)
                continue;
            sent.push_back({s->command, s->b, s->c, s->payload});
            auto reply = sim.Handle(s->command, s->b, s->c, s->payload);
            if (!reply)
                continue;
            if (int(sent.size()) - 1 == late) {
                EXPECT_TRUE(fx.FireTimer(view.get(), kWaitTimerId));
                EXPECT_FALSE(view->IsBusy());
                edit(*this);
                EXPECT_FALSE(fx.PeekSentPacket().has_value()) << "the edit sends nothing";
            }
            fx.FeedReply(s->command, reply->payload, reply->b, reply->c);
        }
        return sent;
    }

    // Set, answered by the device, with a copy of the previous request's acknowledgement delivered just
    // before the acknowledgement of request `strayAt` (a stray reply in the middle of the write). The
    // requests that went out, in order; each is answered as soon as it went out.
    std::vector<Request> WriteWithStray(int strayAt) {
        ClickSet();
        std::vector<Request> sent;
        using Answer = std::pair<uint8_t, test::ScramblerSimDevice::Reply>;
        std::deque<Answer> pending;
        std::optional<Answer> last;
        for (int n = 0; n < 200; ++n) {
            if (auto s = fx.TakeSentPacket(); s && s->command != kVersionCommand) {
                sent.push_back({s->command, s->b, s->c, s->payload});
                if (auto reply = sim.Handle(s->command, s->b, s->c, s->payload)) {
                    if (int(sent.size()) - 1 == strayAt && last)
                        pending.push_back(*last);
                    pending.push_back({s->command, *reply});
                }
            }
            if (pending.empty()) {
                if (!fx.PeekSentPacket())
                    break;
                continue;
            }
            last = pending.front();
            pending.pop_front();
            fx.FeedReply(last->first, last->second.payload, last->second.b, last->second.c);
        }
        return sent;
    }

    // Everything the device holds.
    std::vector<std::vector<uint8_t>> Holds() const {
        std::vector<std::vector<uint8_t>> all = {
            sim.Block(),   sim.Marks(),    sim.TsBlock(),
            sim.CwTable(), sim.CasBlock(), {sim.AcIndexes().begin(), sim.AcIndexes().end()}};
        all.insert(all.end(), sim.Programs().begin(), sim.Programs().end());
        all.insert(all.end(), sim.AcTables().begin(), sim.AcTables().end());
        all.insert(all.end(), sim.OutputRecords().begin(), sim.OutputRecords().end());
        for (const auto& channel : sim.Channels())
            all.insert(all.end(), channel.begin(), channel.end());
        return all;
    }
};

// The edits an operator makes once the wait ran out.
void DeleteFirstAcRow(Page& p) {
    p.Base()->m_runAcList = [](CAcListDlg& d) {
        d.m_list->setCurrentItem(d.m_list->topLevelItem(0));
        d.OnDelete();  // "Sure to delete" answered OK
        d.OnOK();
        return true;
    };
    p.Base()->OnAcTable();
}

void RenameSecondProgram(Page& p) {
    auto* page = static_cast<CScrambleView*>(p.view.get());
    page->m_tree->setCurrentItem(page->ProgramNode(2));
    page->m_runProgramDialog = [](CScrambleProgramDlg& d) {
        d.OnInitDialog();
        d.m_nameEdit->setText("Renamed");
        d.m_cwEdit->setText("00112233445566ff");
        d.OnOK();
        return d.result() == QDialog::Accepted;
    };
    page->OnEditProgram();
}

void PickFirstAcIndex(Page& p) {
    Cqam4_sas* sas = p.Sas();
    QTreeWidgetItem* program = sas->m_tree->topLevelItem(0)->child(0);
    sas->m_tree->setCurrentItem(program);
    sas->OnClickTree(program);
    sas->m_acIndex->setCurrentIndex(0);
    sas->OnSelChangeAcIndex();
}

void ClickFirstProgramsBox(Page& p) {
    Cqam4_sas* sas = p.Sas();
    sas->m_tree->ClickCheckImage(sas->m_tree->topLevelItem(0)->child(0));
}

void RenameFirstProgram(Page& p) {
    Cqam4_sas* sas = p.Sas();
    QTreeWidgetItem* program = sas->m_tree->topLevelItem(0)->child(0);
    sas->m_tree->setCurrentItem(program);
    sas->OnClickTree(program);
    sas->m_programName->setText("Renamed");
    sas->OnSetProgram();
}

struct Case {
    const char* page;
    uint16_t type;
    int pageParam;
    uint32_t version;
    const char* editName;
    Edit edit;
    // The request of the in-time write whose bytes the edit would change (its command and header b), and
    // a literal of those bytes as confirmed: the payload from `at` on.
    uint8_t command, b;
    size_t at;
    std::vector<uint8_t> confirmed;
};

TEST(ScramblerLateWriteTest, TheLateChainSendsWhatSetConfirmed) {
    test::EnsureApplication();
    const uint32_t kNewCodes = 0x0010;  // the version word of software 0x1000: AC pages go out as 0x33
    const Case cases[] = {
        // The AC table of CAS 1 holds two entries: its first page goes out as 01 01 00 02 ..
        {"Scrambler_qam",
         0x3102,
         0,
         0,
         "AC row deleted",
         DeleteFirstAcRow,
         0x51,
         1,
         0,
         {0x01, 0x01, 0x00, 0x02}},
        {"CScrambleView",
         0x3101,
         0,
         kNewCodes,
         "AC row deleted",
         DeleteFirstAcRow,
         0x33,
         1,
         0,
         {0x01, 0x01, 0x00, 0x02}},
        // Program 2's record: [2, 2], then service id 202 (ca 00) and the name "NEWS-2" at record byte 6;
        // the program's fixed CW (8 bytes at 72) goes out in the CW table.
        {"CScrambleView",
         0x3101,
         0,
         kNewCodes,
         "program renamed",
         RenameSecondProgram,
         0x2f,
         2,
         0,
         {0x02, 0x02, 0xca, 0x00, 0x00, 0x02, 0x01, 0x02, 'N', 'E', 'W', 'S', '-', '2', 0x00}},
        // The record variants: [first header, second header, more, record]; the AC index of CAS 1 at record
        // byte 78 is 1 as read.
        {"Cqam4_sas", 0x4154, 17, 0, "AC index picked", PickFirstAcIndex, 0x23, 1, 3 + 78, {0x01}},
        // Variant 0: [channel, index, entry]; the program "Set" stores the name at entry byte 33.
        {"Cqam4_sas", 0x4144, 0, 0, "AC index picked", PickFirstAcIndex, 0x23, 1, 2 + 78, {0x01}},
        {"Cqam4_sas",
         0x4144,
         0,
         0,
         "program renamed",
         RenameFirstProgram,
         0x23,
         1,
         2 + 33,
         {'N', 'E', 'W', 'S', '-', '1', 0x00}},
        // The output list: 7 zero bytes, 1, 0, 0, index, group, then the 286-byte record whose AC index of
        // CAS 1 sits at 81 and whose scramble bit (mask bit 16) in byte 2.
        {"Cqam4_sas", 0x4153, 102, 0, "AC index picked", PickFirstAcIndex, 0x23, 1, 12 + 81, {0x01}},
        {"Cqam4_sas", 0x4153, 102, 0, "tree box clicked", ClickFirstProgramsBox, 0x23, 1, 12 + 2, {0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.pageParam) + ", " + c.editName);
        std::vector<Request> control;
        {
            Page p(c.page, c.type, c.pageParam, c.version);
            control = p.Write(-1, {});
            ASSERT_GE(control.size(), 2u);
            const auto first = std::find_if(control.begin(), control.end(), [&c](const Request& r) {
                return r.command == c.command && r.b == c.b;
            });
            ASSERT_NE(first, control.end());
            ASSERT_GE(first->payload.size(), c.at + c.confirmed.size());
            EXPECT_EQ(std::vector<uint8_t>(first->payload.begin() + long(c.at),
                                           first->payload.begin() + long(c.at + c.confirmed.size())),
                      c.confirmed);
        }
        // The edit after every step's time-out, the last step's included (nothing is left to send then).
        for (int late = 0; late < int(control.size()); ++late) {
            SCOPED_TRACE("late reply to request " + std::to_string(late));
            Page p(c.page, c.type, c.pageParam, c.version);
            EXPECT_EQ(FirstDifference(p.Write(late, c.edit), control), "");
            EXPECT_FALSE(p.view->IsBusy());
        }
    }
}

// A stray acknowledgement in the middle of a Set: a copy of the previous request's. Where the
// acknowledgement names what it took (variant 0's program writes: channel and index) the copy is not the
// awaited one and changes nothing. Where it names nothing (the other acknowledgements of every scrambler
// page: the Parts give them no content the page reads) the copy cannot be told from the awaited one and moves
// the write on one request early; the write still sends each confirmed request once, in order, and the device
// ends holding what the in-time Set leaves it.
TEST(ScramblerLateWriteTest, AStrayAcknowledgementLeavesTheConfirmedWriteWhole) {
    test::EnsureApplication();
    const struct {
        const char* page;
        uint16_t type;
        int pageParam;
        uint32_t version;
    } pages[] = {{"Scrambler_qam", 0x3102, 0, 0}, {"CScrambleView", 0x3101, 0, 0x0010},
                 {"Cqam4_sas", 0x4144, 0, 0},     {"Cqam4_sas", 0x4154, 17, 0},
                 {"Cqam4_sas", 0x4236, 88, 0},    {"Cqam4_sas", 0x4153, 102, 0}};
    for (const auto& c : pages) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.pageParam));
        std::vector<Request> control;
        std::vector<std::vector<uint8_t>> holds;
        {
            Page p(c.page, c.type, c.pageParam, c.version);
            control = p.Write(-1, {});
            holds = p.Holds();
        }
        for (int at = 1; at < int(control.size()); ++at) {
            SCOPED_TRACE("stray before the acknowledgement of request " + std::to_string(at));
            Page p(c.page, c.type, c.pageParam, c.version);
            EXPECT_EQ(FirstDifference(p.WriteWithStray(at), control), "");
            EXPECT_TRUE(p.Holds() == holds);
            EXPECT_FALSE(p.view->IsBusy());
            EXPECT_TRUE(p.fx.Prompt().shown.empty());
        }
    }
}

// The acknowledgement that ends a Set after its wait ran out brings nothing to show: an ECMG port typed
// once the wait ended stays on the page, on every scrambler page.
TEST(ScramblerLateWriteTest, TheLateEndOfASetKeepsWhatWasTypedSince) {
    test::EnsureApplication();
    const struct {
        const char* page;
        uint16_t type;
        uint32_t version;
    } cases[] = {{"Scrambler_qam", 0x3102, 0}, {"CScrambleView", 0x3101, 0x0010}, {"Cqam4_sas", 0x4144, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        Page p(c.page, c.type, 0, c.version);
        auto* frame = dynamic_cast<CScramblerFrame*>(p.view.get());
        ASSERT_TRUE(frame);
        const auto type = [frame](Page&) { frame->m_ecmgPort->setText("6001"); };
        EXPECT_FALSE(p.Write(0, type).empty());
        EXPECT_FALSE(p.view->IsBusy());
        EXPECT_EQ(frame->m_ecmgPort->text(), "6001");
    }
}

}  // namespace scrambler_late_write_test
}  // namespace nms
