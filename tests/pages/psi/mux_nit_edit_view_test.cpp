#include "pages/psi/mux_nit_edit_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "devsim_device.h"
#include "page_fixture.h"
#include "pages/psi/network_descriptor_dlg.h"
#include "pages/psi/nit_descriptor_dlg.h"
#include "pages/psi/psi_section_checker.h"
#include "platform/prompt.h"

namespace nms {
namespace mux_nit_edit_view_test {

using Bytes = std::vector<uint8_t>;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A table of 'rows' rows with 300-byte entries (three rows per section) and its sections.
NitTable MakeTable(int rows) {
    NitTable t;
    t.networkId = "3a";
    t.version = 4;
    t.networkName = "Net";
    for (int i = 0; i < rows; ++i) {
        NitTsRow row;
        row.columns[0] = std::to_string(i + 1);
        row.columns[1] = "1";
        Bytes d = {0x44, 0x0B, 0x03, 0x46, 0x00, 0x00, 0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05, 0x83, 0xFF};
        d.resize(13 + 2 + 255, static_cast<uint8_t>(i));
        row.entry.SetDescriptors(d.data(), static_cast<int>(d.size()));
        t.rows.push_back(row);
    }
    EXPECT_TRUE(t.Build());
    return t;
}

// A NIT of two sections as a device sends it: network 0x003A, version 4, name "Net"; section 1 holds
// transport stream 1, section 2 transport stream 2, each with a cable delivery descriptor of 346 MHz.
const Bytes kSection1 = {0x40, 0xF0, 0x25, 0x00, 0x3A, 0xC9, 0x00, 0x01, 0xF0, 0x05, 0x40, 0x03, 0x4E, 0x65,
                         0x74, 0xF0, 0x13, 0x00, 0x01, 0x00, 0x01, 0xF0, 0x0D, 0x44, 0x0B, 0x03, 0x46, 0x00,
                         0x00, 0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05, 0x92, 0x64, 0x45, 0x60};
const Bytes kSection2 = {0x40, 0xF0, 0x25, 0x00, 0x3A, 0xC9, 0x01, 0x01, 0xF0, 0x05, 0x40, 0x03, 0x4E, 0x65,
                         0x74, 0xF0, 0x13, 0x00, 0x02, 0x00, 0x01, 0xF0, 0x0D, 0x44, 0x0B, 0x03, 0x46, 0x00,
                         0x00, 0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05, 0x5C, 0x3A, 0xE3, 0xC4};
// What an untouched Set writes after reading both: one section with both transport streams.
const Bytes kWritten = {0x40, 0xF0, 0x38, 0x00, 0x3A, 0xC9, 0x00, 0x00, 0xF0, 0x05, 0x40, 0x03,
                        0x4E, 0x65, 0x74, 0xF0, 0x26, 0x00, 0x01, 0x00, 0x01, 0xF0, 0x0D, 0x44,
                        0x0B, 0x03, 0x46, 0x00, 0x00, 0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05,
                        0x00, 0x02, 0x00, 0x01, 0xF0, 0x0D, 0x44, 0x0B, 0x03, 0x46, 0x00, 0x00,
                        0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05, 0x75, 0xF2, 0xA5, 0xD0};
// A NIT file of one section: network 0x003A, version 4, name "Net", transport stream 1 alone; an untouched
// Set after loading it writes the same section.
const Bytes kOneStream = {0x40, 0xF0, 0x25, 0x00, 0x3A, 0xC9, 0x00, 0x00, 0xF0, 0x05, 0x40, 0x03, 0x4E, 0x65,
                          0x74, 0xF0, 0x13, 0x00, 0x01, 0x00, 0x01, 0xF0, 0x0D, 0x44, 0x0B, 0x03, 0x46, 0x00,
                          0x00, 0xFF, 0xF2, 0x03, 0x00, 0x68, 0x75, 0x05, 0xE7, 0xDA, 0x03, 0xD7};
const char kReadFirst[] = "Please press 'Get' to read the device's settings before Set.";

Bytes Section(const NitTable& t, int k) {
    const uint8_t* s = t.image.Slot(k);
    return Bytes(s, s + (((s[1] & 0x0F) << 8) | s[2]) + 3);
}

class MuxNitEditViewTest : public ::testing::Test {
protected:
    explicit MuxNitEditViewTest(uint16_t type = 0x2101) : fx(type) {}
    test::SentPacket Sent(uint8_t command) {
        auto sent = fx.TakeSentPacket();
        EXPECT_TRUE(sent.has_value());
        if (!sent)
            return {};
        EXPECT_EQ(sent->command, command);
        return *sent;
    }
    // Binds and answers the read of the shown page with a one-section NIT (behind the channel byte where
    // the model reads one: the device echoes the channel asked for).
    void Bind(int model) {
        fx.Bind(&page, model);
        const auto asked = fx.TakeSentPacket();
        ASSERT_TRUE(asked.has_value());
        ASSERT_EQ(asked->payload.size(), 1u);
        const Bytes section = Section(MakeTable(0), 0);
        fx.FeedReply(0x2F,
                     MuxNitLogic::ChannelInSectionReply(model) ? Cat({asked->payload[0]}, section) : section);
        ASSERT_FALSE(page.IsBusy());
    }
    test::PageFixture fx;
    CMuxNitEditView page;
};

// Every column heading of both lists shows whole.
TEST_F(MuxNitEditViewTest, ColumnHeadingsAreNotCutOff) {
    Bind(0);
    for (QTreeWidget* list : {page.TsList(), page.NetworkDescriptorList()}) {
        const QFontMetrics metrics(list->header()->font());
        for (int c = 0; c < list->columnCount(); ++c) {
            const QString heading = list->headerItem()->text(c);
            EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance(heading) + 8) << heading.toStdString();
        }
    }
}

TEST_F(MuxNitEditViewTest, ReadsThreeSectionsOneAfterTheOther) {
    fx.Bind(&page, 0);
    const NitTable t = MakeTable(7);
    ASSERT_EQ(t.sectionCount, 3);
    auto s = Sent(0x2F);
    EXPECT_EQ(s.b, 1);
    EXPECT_EQ(s.c, 1);
    EXPECT_EQ(s.payload, Bytes{0});
    EXPECT_TRUE(page.IsBusy());

    fx.FeedReply(0x2F, Section(t, 0), 1, 3);
    s = Sent(0x2F);
    EXPECT_EQ(s.b, 2);
    EXPECT_EQ(s.c, 3);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    fx.FeedReply(0x2F, Section(t, 1), 2, 3);
    s = Sent(0x2F);
    EXPECT_EQ(s.b, 3);
    fx.FeedReply(0x2F, Section(t, 2), 3, 3);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 7);
    EXPECT_EQ(page.TsList()->topLevelItem(6)->text(0), "0007");
    EXPECT_EQ(page.TsList()->topLevelItem(6)->text(2), "0346.0000(MHz)");
    EXPECT_EQ(page.IdEdit()->text(), "003a");
    EXPECT_EQ(page.VersionEdit()->text(), "4");
    EXPECT_EQ(page.NameEdit()->text(), "Net");

    // A reply nobody asked for changes nothing.
    fx.FeedReply(0x2F, Section(MakeTable(1), 0), 1, 1);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 7);
}

// A read that timed out: its section still comes and is handled as in time: a single section is shown and
// ends the read; in the middle of a longer read the late section asks for the next one with a new wait.
TEST_F(MuxNitEditViewTest, ASectionAfterTheTimeOutGoesOnWithTheRead) {
    fx.Bind(&page, 0);
    Sent(0x2F);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_FALSE(page.IsBusy());
    fx.FeedReply(0x2F, Section(MakeTable(2), 0), 1, 1);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
    EXPECT_EQ(page.IdEdit()->text(), "003a");
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    fx.FeedReply(0x2F, Section(MakeTable(1), 0), 1, 1);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);

    const NitTable t = MakeTable(7);
    page.GetButton()->click();
    Sent(0x2F);
    fx.FeedReply(0x2F, Section(t, 0), 1, 3);
    Sent(0x2F);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(0x2F, Section(t, 1), 2, 3);
    auto s = Sent(0x2F);
    EXPECT_EQ(s.b, 3);
    EXPECT_EQ(s.c, 3);
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(0x2F, Section(t, 2), 3, 3);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 7);
}

// Every step of the two-section read: late, missing, a copy of the section before, then an untouched Set.
TEST_F(MuxNitEditViewTest, ReadStepsLateMissingOrCopiedThenSet) {
    enum class Kind { kInTime, kLate, kMissing, kCopy };
    struct Case {
        const char* name;
        int step;  // 1: section 1, 2: section 2
        Kind kind;
    } cases[] = {
        {"in time", 0, Kind::kInTime},
        {"section 1 late", 1, Kind::kLate},
        {"section 2 late", 2, Kind::kLate},
        {"section 1 missing", 1, Kind::kMissing},
        {"section 2 missing", 2, Kind::kMissing},
        {"section 1 again while 2 is awaited", 2, Kind::kCopy},
    };
    Bind(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.Prompt().shown.clear();
        page.OnGet();
        auto ask = Sent(0x2F);
        EXPECT_EQ(ask.b, 1);
        EXPECT_EQ(ask.c, 1);
        bool stopped = false;
        for (int step = 1; step <= 2 && !stopped; ++step) {
            const Bytes& section = step == 1 ? kSection1 : kSection2;
            if (c.step == step && c.kind == Kind::kCopy) {
                fx.FeedReply(0x2F, kSection1, 1, 2);
                EXPECT_FALSE(fx.TakeSentPacket().has_value());
                EXPECT_TRUE(page.IsBusy());
                EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
            }
            if (c.step == step && (c.kind == Kind::kLate || c.kind == Kind::kMissing)) {
                ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
                EXPECT_FALSE(page.IsBusy());
                stopped = c.kind == Kind::kMissing;
            }
            if (stopped)
                break;
            fx.FeedReply(0x2F, section, static_cast<uint8_t>(step), 2);
            if (step == 1) {
                ask = Sent(0x2F);
                EXPECT_EQ(ask.b, 2);
                EXPECT_EQ(ask.c, 2);
                EXPECT_TRUE(page.IsBusy());
            }
        }
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        page.OnSendA();
        if (stopped) {
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            ASSERT_EQ(fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(fx.Prompt().shown[0].text, kReadFirst);
            continue;
        }
        ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
        EXPECT_EQ(page.TsList()->topLevelItem(1)->text(0), "0002");
        EXPECT_EQ(Sent(0x30).payload, kWritten);
        fx.FeedReply(0x30, {}, 1, 1);
        EXPECT_TRUE(fx.Prompt().shown.empty());
    }
}

// An older read's section, late: the read waits in vain for section 2, Get goes out again, and the older
// read's section 2 comes while the new read awaits section 1: not taken. The new read's own sections
// complete it, and the untouched Set writes what it writes after a read in time.
TEST_F(MuxNitEditViewTest, AnOlderReadsLateSectionIsNotTakenByTheNextRead) {
    Bind(0);
    page.OnGet();
    Sent(0x2F);
    fx.FeedReply(0x2F, kSection1, 1, 2);
    EXPECT_EQ(Sent(0x2F).b, 2);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    page.OnGet();
    auto ask = Sent(0x2F);
    EXPECT_EQ(ask.b, 1);
    EXPECT_EQ(ask.c, 1);
    fx.FeedReply(0x2F, kSection2, 2, 2);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    fx.FeedReply(0x2F, kSection1, 1, 2);
    ask = Sent(0x2F);
    EXPECT_EQ(ask.b, 2);
    EXPECT_EQ(ask.c, 2);
    fx.FeedReply(0x2F, kSection2, 2, 2);
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
    fx.Prompt().shown.clear();
    page.OnSendA();
    EXPECT_EQ(Sent(0x30).payload, kWritten);
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

// Writes bytes to a file of the test's own temporary folder; returns its path.
std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file loaded after a read or a send ran out of time replaces what the page shows and ends that
// operation: its late section (or acknowledgement) changes nothing, asks for nothing and sends nothing, and
// the untouched Set writes the file's table. A file that cannot be read changes nothing: the late section
// then still completes the read.
TEST_F(MuxNitEditViewTest, AFileLoadedAfterATimedOutOperationEndsIt) {
    const std::string file = WriteFile("one_stream.nit", kOneStream);
    const std::string missing = (std::filesystem::temp_directory_path() / "no_such.nit").string();
    const NitTable three = MakeTable(7);
    struct Case {
        const char* name;
        bool writing;  // the send's first acknowledgement is late, else the read's section 2
        bool loads;    // the file can be read
    } cases[] = {
        {"section 2 late, then a file", false, true},
        {"first acknowledgement late, then a file", true, true},
        {"section 2 late, then a file that cannot be read", false, false},
    };
    Bind(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.Prompt().shown.clear();
        if (c.writing) {
            page.OnGet();
            Sent(0x2F);
            for (uint8_t n = 1; n <= 3; ++n) {
                fx.FeedReply(0x2F, Section(three, n - 1), n, 3);
                if (n < 3) {
                    EXPECT_EQ(Sent(0x2F).b, n + 1);
                }
            }
            ASSERT_EQ(page.TsList()->topLevelItemCount(), 7);
            page.OnSendA();
            EXPECT_EQ(Sent(0x30).b, 1);
        } else {
            page.OnGet();
            Sent(0x2F);
            fx.FeedReply(0x2F, kSection1, 1, 2);
            EXPECT_EQ(Sent(0x2F).b, 2);
        }
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        fx.Prompt().fileAnswers = {c.loads ? file : missing};
        page.OnReadLocal();
        EXPECT_TRUE(fx.Prompt().fileAnswers.empty());
        if (c.writing)
            fx.FeedReply(0x30, {}, 1, 3);
        else
            fx.FeedReply(0x2F, kSection2, 2, 2);
        EXPECT_FALSE(page.IsBusy());
        if (!c.loads) {
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
            page.OnSendA();
            EXPECT_EQ(Sent(0x30).payload, kWritten);
            fx.FeedReply(0x30, {}, 1, 1);
            continue;
        }
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        ASSERT_EQ(page.TsList()->topLevelItemCount(), 1);
        EXPECT_EQ(page.TsList()->topLevelItem(0)->text(0), "0001");
        page.OnSendA();
        auto s = Sent(0x30);
        EXPECT_EQ(s.payload, kOneStream);
        EXPECT_EQ(s.c, 1);
        fx.FeedReply(0x30, {}, 1, 1);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_TRUE(fx.Prompt().shown.empty());
    }
    std::filesystem::remove(file);
}

// An LCN list loaded from a file in the transport-stream dialog changes nothing until the dialog's OK; there
// it adds the page's row like a file loaded into the page: the read or send whose wait ran out is over,
// its late section (or acknowledgement) sends nothing, the row keeps the loaded LCN (service 0x0001, LCN
// 0x123: 00 01 FD 23), and a send stopped part-way is told once. A file that cannot be read leaves an edit
// confirmed by hand: the late section still completes the read, the late acknowledgement carries the send
// on as confirmed.
TEST_F(MuxNitEditViewTest, AnLcnFileLoadedInTheDialogEndsTheOperationAtOk) {
    const std::string partWay =
        "The write did not finish: the device may hold part of the new settings and the rest was not sent. "
        "Press the button again to write them whole.";
    const auto dir = std::filesystem::temp_directory_path() /
                     ("nit_lcn_load_" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "lcn.txt").string();
    std::ofstream(file, std::ios::binary) << "LCN List\r\n@lcn:0x0001:0x123:\r\n@end\r\n";
    const std::string missing = (dir / "missing.txt").string();
    const Bytes lcn = {0x00, 0x01, 0xFD, 0x23};
    const auto holdsLcn = [&lcn](const Bytes& section) {
        return std::search(section.begin(), section.end(), lcn.begin(), lcn.end()) != section.end();
    };
    const auto told = [&] {
        QCoreApplication::processEvents();  // the page base's message shows once the event loop runs
        const auto& shown = fx.Prompt().shown;
        return std::count_if(shown.begin(), shown.end(),
                             [&](const PromptRequest& r) { return r.text == partWay; });
    };
    // A transport stream added through the dialog: the LCN box checked, Load with `path`, OK.
    const auto addWithLcnFile = [&](const std::string& path) {
        fx.Prompt().fileAnswers = {path};
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<CNitDescriptorDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            if (!dlg->m_lcnCheck->isChecked())
                dlg->m_lcnCheck->click();
            dlg->m_lcnButtons[4]->click();
            dlg->OnOK();
        });
        page.TsAddButton()->click();
        EXPECT_TRUE(fx.Prompt().fileAnswers.empty());
    };
    const NitTable three = MakeTable(7);
    struct Case {
        const char* name;
        bool writing;  // the send's first acknowledgement is late, else the read's section 2
        bool loads;    // the LCN file can be read
    } cases[] = {
        {"section 2 late, then an LCN file", false, true},
        {"first acknowledgement late, then an LCN file", true, true},
        {"section 2 late, then an LCN file that cannot be read", false, false},
        {"first acknowledgement late, then an LCN file that cannot be read", true, false},
    };
    Bind(0);
    // The three sections an untouched send of the three-section table writes, in time.
    std::vector<Bytes> control;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.Prompt().shown.clear();
        if (c.writing) {
            page.OnGet();
            Sent(0x2F);
            for (uint8_t n = 1; n <= 3; ++n) {
                fx.FeedReply(0x2F, Section(three, n - 1), n, 3);
                if (n < 3) {
                    EXPECT_EQ(Sent(0x2F).b, n + 1);
                }
            }
            ASSERT_EQ(page.TsList()->topLevelItemCount(), 7);
            if (control.empty()) {
                page.OnSendA();
                for (uint8_t n = 1; n <= 3; ++n) {
                    control.push_back(Sent(0x30).payload);
                    fx.FeedReply(0x30, {}, n, 3);
                }
                ASSERT_FALSE(page.IsBusy());
            }
            page.OnSendA();
            EXPECT_EQ(Sent(0x30).payload, control[0]);
        } else {
            page.OnGet();
            Sent(0x2F);
            fx.FeedReply(0x2F, kSection1, 1, 2);
            EXPECT_EQ(Sent(0x2F).b, 2);
        }
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        const int rows = page.TsList()->topLevelItemCount();
        addWithLcnFile(c.loads ? file : missing);
        EXPECT_FALSE(fx.TakeSentPacket().has_value());  // the dialog sends nothing
        if (c.writing)
            fx.FeedReply(0x30, {}, 1, 3);
        else
            fx.FeedReply(0x2F, kSection2, 2, 2);
        if (!c.loads) {
            // An edit confirmed: the late reply carries the operation on.
            if (c.writing) {
                for (uint8_t n = 2; n <= 3; ++n) {
                    EXPECT_EQ(Sent(0x30).payload, control[n - 1]);
                    fx.FeedReply(0x30, {}, n, 3);
                }
            } else {
                EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
            }
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_FALSE(page.IsBusy());
            EXPECT_EQ(told(), 0);
            continue;
        }
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.TsList()->topLevelItemCount(), rows + 1);
        EXPECT_EQ(told(), c.writing ? 1 : 0);
        page.OnSendA();
        if (!c.writing) {
            // Half a table read: Set writes nothing of it.
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_EQ(test::LastBox(fx.Prompt()).text, kReadFirst);
            continue;
        }
        // The next send writes the loaded LCN with the table it belongs to.
        bool written = false;
        for (uint8_t n = 1; n <= 3; ++n) {
            auto sent = Sent(0x30);
            EXPECT_EQ(sent.b, n);
            written = written || holdsLcn(sent.payload);
            EXPECT_FALSE(holdsLcn(control[n - 1]));
            fx.FeedReply(0x30, {}, n, 3);
        }
        EXPECT_TRUE(written);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(told(), 1);
    }
    std::filesystem::remove_all(dir);
}

// A button the page cannot carry out now (it waits for a read or a send, or the device is offline)
// changes nothing: no request, no lists emptied, no file asked for, the operation under way goes on to
// its end. Afterwards the untouched Set writes exactly what it writes after an operation in time.
TEST_F(MuxNitEditViewTest, AButtonPressedWhileThePageWaitsOrOfflineChangesNothing) {
    enum class When { kReading, kWriting, kOffline };
    struct Case {
        const char* name;
        When when;
        const char* caption;  // of the button pressed
    } cases[] = {
        {"Get while reading", When::kReading, "Get"},
        {"Set while reading", When::kReading, "Set"},
        {"Read Local while reading", When::kReading, "Read Local"},
        {"Save Local while reading", When::kReading, "Save Local"},
        {"Get while writing", When::kWriting, "Get"},
        {"Set while writing", When::kWriting, "Set"},
        {"Read Local while writing", When::kWriting, "Read Local"},
        {"Save Local while writing", When::kWriting, "Save Local"},
        {"Get offline", When::kOffline, "Get"},
        {"Set offline", When::kOffline, "Set"},
    };
    const std::string file = WriteFile("pressed.nit", kOneStream);
    const NitTable three = MakeTable(7);
    auto pressInVain = [&](const Case& c) {
        const int rows = page.TsList()->topLevelItemCount();
        const bool busy = page.IsBusy();
        const size_t asked = fx.Prompt().fileRequests.size();
        fx.Prompt().shown.clear();
        fx.Prompt().fileAnswers = {file};
        QPushButton* button = nullptr;
        for (QPushButton* b : page.findChildren<QPushButton*>())
            if (b->text() == c.caption)
                button = b;
        ASSERT_NE(button, nullptr) << c.caption;
        button->click();
        fx.Prompt().fileAnswers.clear();
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_TRUE(fx.Prompt().shown.empty());
        EXPECT_EQ(fx.Prompt().fileRequests.size(), asked);
        EXPECT_EQ(page.IsBusy(), busy);
        EXPECT_EQ(page.TsList()->topLevelItemCount(), rows);
    };
    // The three-section table read in time, and the three packets an untouched Set sends of it.
    auto readThree = [&] {
        page.OnGet();
        Sent(0x2F);
        for (uint8_t n = 1; n <= 3; ++n) {
            fx.FeedReply(0x2F, Section(three, n - 1), n, 3);
            if (n < 3)
                Sent(0x2F);
        }
        ASSERT_FALSE(page.IsBusy());
        ASSERT_EQ(page.TsList()->topLevelItemCount(), 7);
    };
    auto writeThree = [&](const Case* during) {
        std::vector<Bytes> sent;
        page.OnSendA();
        for (uint8_t n = 1; n <= 3; ++n) {
            auto s = Sent(0x30);
            EXPECT_EQ(s.b, n);
            sent.push_back(s.payload);
            if (during && n == 1)
                pressInVain(*during);
            fx.FeedReply(0x30, {}, n, 3);
        }
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        return sent;
    };
    auto writeTwoStreams = [&] {
        page.OnSendA();
        EXPECT_EQ(Sent(0x30).payload, kWritten);
        fx.FeedReply(0x30, {}, 1, 1);
        EXPECT_FALSE(page.IsBusy());
    };
    Bind(0);
    readThree();
    const std::vector<Bytes> control = writeThree(nullptr);
    ASSERT_EQ(control.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.when) {
            case When::kReading:
                page.OnGet();
                Sent(0x2F);
                fx.FeedReply(0x2F, kSection1, 1, 2);
                EXPECT_EQ(Sent(0x2F).b, 2);
                pressInVain(c);
                fx.FeedReply(0x2F, kSection2, 2, 2);
                EXPECT_FALSE(page.IsBusy());
                EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
                writeTwoStreams();
                break;
            case When::kWriting:
                readThree();
                EXPECT_EQ(writeThree(&c), control);
                break;
            case When::kOffline:
                page.OnGet();
                Sent(0x2F);
                fx.FeedReply(0x2F, kSection1, 1, 2);
                Sent(0x2F);
                fx.FeedReply(0x2F, kSection2, 2, 2);
                fx.Device()->status.store(0);
                pressInVain(c);
                fx.Device()->status.store(3);
                writeTwoStreams();
                break;
        }
    }
    std::filesystem::remove(file);
}

// A channel chosen while the page waits, or while the device is offline, is not read: the selector goes
// back to the channel of the table shown, and Set sends it to that channel.
TEST_F(MuxNitEditViewTest, AChannelChosenWhileThePageCannotReadIsNotSelected) {
    Bind(5);
    page.OnGet();
    EXPECT_EQ(Sent(0x2F).payload, Bytes{0});
    page.ChannelSelector()->setCurrentIndex(2);
    page.OnSelChangeChannel();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(page.ChannelSelector()->currentIndex(), 0);
    fx.FeedReply(0x2F, Cat({0}, kSection1), 1, 2);
    EXPECT_EQ(Sent(0x2F).payload, Bytes{0});
    fx.FeedReply(0x2F, Cat({0}, kSection2), 2, 2);
    ASSERT_FALSE(page.IsBusy());

    fx.Device()->status.store(0);
    page.ChannelSelector()->setCurrentIndex(3);
    page.OnSelChangeChannel();
    EXPECT_EQ(page.ChannelSelector()->currentIndex(), 0);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
    fx.Device()->status.store(3);
    page.OnSendA();
    EXPECT_EQ(Sent(0x30).payload, Cat({0}, kWritten));
}

// A section reply cut short (or one whose lengths run past it) is read only as far as it arrived: it is
// refused with a message, nothing invented is shown, and an untouched Set writes nothing. An empty or a
// missing reply stops the read the same way, without the message.
TEST_F(MuxNitEditViewTest, ACutShortSectionIsRefusedAndNeverWrittenBack) {
    Bytes loopTooLong = kSection1;
    loopTooLong[16] = 0x20;  // the transport stream loop claims 32 bytes; 19 are there
    Bytes entryTooLong = kSection1;
    entryTooLong[22] = 0x0E;  // the entry's descriptors claim one byte of the CRC
    struct Case {
        const char* name;
        Bytes payload;
        const char* message;  // nullptr: none
    } cases[] = {
        {"cut to 5 bytes", Bytes(kSection1.begin(), kSection1.begin() + 5),
         "Section 1 of the NIT read from the device is not taken: it declares 40 bytes but 5 arrived."},
        {"cut to 20 bytes", Bytes(kSection1.begin(), kSection1.begin() + 20),
         "Section 1 of the NIT read from the device is not taken: it declares 40 bytes but 20 arrived."},
        {"loop past the section", loopTooLong,
         "Section 1 of the NIT read from the device is not taken: its transport stream loop runs past the "
         "section."},
        {"entry past its loop", entryTooLong,
         "Section 1 of the NIT read from the device is not taken: a transport stream entry runs past its "
         "loop."},
        {"empty", {}, nullptr},
    };
    Bind(0);
    page.IdEdit()->setText("7");
    page.NameEdit()->setText("Typed");
    page.UpdateData(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.Prompt().shown.clear();
        page.OnGet();
        Sent(0x2F);
        fx.FeedReply(0x2F, c.payload, 1, 1);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
        EXPECT_EQ(page.NetworkDescriptorList()->topLevelItemCount(), 0);
        EXPECT_EQ(page.IdEdit()->text(), "7");
        EXPECT_EQ(page.NameEdit()->text(), "Typed");
        if (c.message) {
            ASSERT_EQ(fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(fx.Prompt().shown[0].text, c.message);
        } else {
            EXPECT_TRUE(fx.Prompt().shown.empty());
        }
        fx.Prompt().shown.clear();
        page.OnSendA();
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(fx.Prompt().shown[0].text, kReadFirst);
    }
    // The silent device: the read's wait runs out.
    page.OnGet();
    Sent(0x2F);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.Prompt().shown.clear();
    page.OnSendA();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(fx.Prompt().shown.at(0).text, kReadFirst);
    // A whole read clears it.
    page.OnGet();
    Sent(0x2F);
    fx.FeedReply(0x2F, kSection1, 1, 1);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 1);
    page.OnSendA();
    Sent(0x30);
}

// The two-section send: the reply to section 1 late, missing or twice; the reply to section 2 late.
TEST_F(MuxNitEditViewTest, SendStepsLateMissingOrCopied) {
    enum class Kind { kInTime, kFirstLate, kFirstMissing, kFirstTwice, kSecondLate };
    Bind(1);
    page.Logic()->Table() = MakeTable(5);
    page.UpdateData(false);
    std::vector<Bytes> inTime;
    for (Kind kind :
         {Kind::kInTime, Kind::kFirstLate, Kind::kFirstMissing, Kind::kFirstTwice, Kind::kSecondLate}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<Bytes> sent;
        page.OnSendA();
        auto s = Sent(0x30);
        EXPECT_EQ(s.b, 1);
        EXPECT_EQ(s.c, 2);
        sent.push_back(s.payload);
        if (kind == Kind::kFirstLate || kind == Kind::kFirstMissing) {
            ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        }
        if (kind == Kind::kFirstMissing) {
            EXPECT_FALSE(page.IsBusy());
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            continue;
        }
        fx.FeedReply(0x30, {1}, 1, 2);
        s = Sent(0x30);
        EXPECT_EQ(s.b, 2);
        EXPECT_EQ(s.c, 2);
        EXPECT_TRUE(page.IsBusy());
        sent.push_back(s.payload);
        if (kind == Kind::kFirstTwice) {
            fx.FeedReply(0x30, {1}, 1, 2);
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_TRUE(page.IsBusy());
        }
        if (kind == Kind::kSecondLate) {
            ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        }
        fx.FeedReply(0x30, {1}, 2, 2);
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        if (kind == Kind::kInTime)
            inTime = sent;
        else
            EXPECT_EQ(sent, inTime);
    }
    ASSERT_EQ(inTime.size(), 2u);
    EXPECT_EQ(inTime[0][0], 1);
    EXPECT_EQ(Bytes(inTime[0].begin() + 1, inTime[0].end()), Section(page.Logic()->Table(), 0));
}

// Acknowledgements without a payload name their section in b alone: after the wait ran out, a copy of the
// first one changes nothing, and the second one, late, still sends the third section.
TEST_F(MuxNitEditViewTest, AnEmptyAcknowledgementCopiedAfterTheTimeOutIsNotTaken) {
    Bind(0);
    page.Logic()->Table() = MakeTable(7);
    page.UpdateData(false);
    page.OnSendA();
    const NitTable& t = page.Logic()->Table();
    ASSERT_EQ(t.sectionCount, 3);
    EXPECT_EQ(Sent(0x30).payload, Section(t, 0));
    fx.FeedReply(0x30, {}, 1, 3);
    auto s = Sent(0x30);
    EXPECT_EQ(s.b, 2);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(0x30, {}, 1, 3);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    fx.FeedReply(0x30, {}, 2, 3);
    s = Sent(0x30);
    EXPECT_EQ(s.b, 3);
    EXPECT_EQ(s.c, 3);
    EXPECT_EQ(s.payload, Bytes(t.image.Slot(2), t.image.Slot(2) + 1024));
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(0x30, {}, 3, 3);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
}

TEST_F(MuxNitEditViewTest, ASilentGetBOfTheTwoChannelModelKeepsSendFromWriting) {
    Bind(1);
    page.OnGetB();
    EXPECT_EQ(Sent(0x2F).payload, Bytes{2});
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.Prompt().shown.clear();
    page.OnSendB();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text,
              "Please press 'Get B Channel' to read the device's settings before Set.");
}

TEST_F(MuxNitEditViewTest, StrayOrImpossibleSectionEndsTheRead) {
    const NitTable t = MakeTable(7);
    struct Case {
        uint8_t b, c;
    } cases[] = {{0, 3}, {5, 5}, {3, 2}};
    Bind(0);
    for (const Case& c : cases) {
        page.OnGet();
        Sent(0x2F);
        fx.FeedReply(0x2F, Section(t, 0), 1, 3);
        Sent(0x2F);
        fx.FeedReply(0x2F, Section(t, 1), c.b, c.c);
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    }
    // A stray section (3 of 3 while 2 is awaited) answers another request: not taken, the read waits on
    // for section 2 and then goes on.
    page.OnGet();
    Sent(0x2F);
    fx.FeedReply(0x2F, Section(t, 0), 1, 3);
    Sent(0x2F);
    fx.FeedReply(0x2F, Section(t, 2), 3, 3);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(0x2F, Section(t, 1), 2, 3);
    EXPECT_EQ(Sent(0x2F).b, 3);
}

TEST_F(MuxNitEditViewTest, ChannelSelectorOfModelFive) {
    Bind(5);
    EXPECT_FALSE(page.ChannelSelector()->isHidden());
    ASSERT_EQ(page.ChannelSelector()->count(), 4);
    page.ChannelSelector()->setCurrentIndex(2);
    page.OnSelChangeChannel();
    auto s = Sent(0x2F);
    EXPECT_EQ(s.payload, Bytes{2});
    // The reply names its channel: another channel's section is not this read's, and moves nothing.
    fx.FeedReply(0x2F, Cat({1}, Section(MakeTable(1), 0)), 1, 1);
    EXPECT_EQ(page.ChannelSelector()->currentIndex(), 2);
    EXPECT_TRUE(page.IsBusy());
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    fx.FeedReply(0x2F, Cat({2}, Section(MakeTable(1), 0)), 1, 1);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.ChannelSelector()->currentIndex(), 2);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 1);
}

// Channel A's (or side A's) sections, crossing a read of channel B: late, after A's read ran out of time
// and the operator chose B, or in time, while B's read waits for its second section. Each section names
// its channel in packet byte 7: A's is never taken into B's read, the selector (shown or hidden) stays on
// B, and the untouched Set writes to B what it writes after B's read alone.
TEST(MuxNitEditViewChannels, AnotherChannelsSectionIsNeverTakenIntoTheRead) {
    struct Case {
        int model;
        bool late;
    };
    const Case cases[] = {{1, true},   {1, false}, {5, true},   {5, false},  {39, true},
                          {39, false}, {19, true}, {19, false}, {102, true}, {102, false}};
    // Channel B's table: five transport streams in two sections (channel A's: kSection1, kSection2).
    const NitTable tableB = MakeTable(5);
    const Bytes b1 = Section(tableB, 0), b2 = Section(tableB, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE("model " + std::to_string(k.model) + (k.late ? ", late" : ", in time"));
        test::PageFixture fx;
        CMuxNitEditView page;
        const bool sides = k.model == 1;
        const uint8_t a = sides ? 1 : 0, b = sides ? 2 : 1;
        auto sent = [&](uint8_t command) {
            auto packet = fx.TakeSentPacket();
            EXPECT_TRUE(packet.has_value());
            if (!packet)
                return test::SentPacket{};
            EXPECT_EQ(packet->command, command);
            return *packet;
        };
        auto ask = [&](uint8_t channel, uint8_t section) {
            const auto packet = sent(0x2F);
            EXPECT_EQ(packet.payload, Bytes{channel});
            EXPECT_EQ(packet.b, section);
        };
        auto readB = [&] {
            if (sides) {
                page.OnGetB();
            } else {
                page.ChannelSelector()->setCurrentIndex(1);
                page.OnSelChangeChannel();
            }
            ask(b, 1);
        };
        // The untouched Set to channel B, answered to its end: what it wrote.
        auto setB = [&] {
            if (sides)
                page.OnSendB();
            else
                page.OnSendA();
            std::vector<Bytes> written;
            for (auto packet = fx.TakeSentPacket(); packet; packet = fx.TakeSentPacket()) {
                EXPECT_EQ(packet->command, 0x30);
                written.push_back(packet->payload);
                fx.FeedReply(0x30, {b}, packet->b, packet->c);
            }
            EXPECT_FALSE(page.IsBusy());
            return written;
        };
        fx.Bind(&page, k.model);
        ask(a, 1);
        fx.FeedReply(0x2F, Cat({a}, kSection1), 1, 2);
        ask(a, 2);
        fx.FeedReply(0x2F, Cat({a}, kSection2), 2, 2);
        ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
        // The control: channel B read in time.
        readB();
        fx.FeedReply(0x2F, Cat({b}, b1), 1, 2);
        ask(b, 2);
        fx.FeedReply(0x2F, Cat({b}, b2), 2, 2);
        ASSERT_EQ(page.TsList()->topLevelItemCount(), 5);
        const std::vector<Bytes> control = setB();
        ASSERT_FALSE(control.empty());
        ASSERT_EQ(control[0][0], b);

        if (sides) {
            page.OnGet();
        } else {
            page.ChannelSelector()->setCurrentIndex(0);
            page.OnSelChangeChannel();
        }
        ask(a, 1);
        fx.FeedReply(0x2F, Cat({a}, kSection1), 1, 2);
        ask(a, 2);
        if (k.late) {
            ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
            readB();
            // A's section 2, and a copy of its section 1, which names the section B's read asks for.
            fx.FeedReply(0x2F, Cat({a}, kSection2), 2, 2);
            fx.FeedReply(0x2F, Cat({a}, kSection1), 1, 2);
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
            fx.FeedReply(0x2F, Cat({b}, b1), 1, 2);
            ask(b, 2);
        } else {
            fx.FeedReply(0x2F, Cat({a}, kSection2), 2, 2);
            ASSERT_FALSE(page.IsBusy());
            readB();
            fx.FeedReply(0x2F, Cat({b}, b1), 1, 2);
            ask(b, 2);
            fx.FeedReply(0x2F, Cat({a}, kSection2), 2, 2);
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_TRUE(page.IsBusy());
        }
        if (!sides) {
            EXPECT_EQ(page.ChannelSelector()->currentIndex(), 1);
        }
        fx.FeedReply(0x2F, Cat({b}, b2), 2, 2);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.TsList()->topLevelItemCount(), 5);
        if (!sides) {
            EXPECT_EQ(page.ChannelSelector()->currentIndex(), 1);
        }
        EXPECT_EQ(setB(), control);
    }
}

// Model 1 sends the later sections of a send to the side the acknowledgement names, which is the side the
// operator sent to: an acknowledgement naming the other side (a late one of an earlier send to A) sends
// nothing, and the send to B goes on with its own.
TEST_F(MuxNitEditViewTest, AModelOneAcknowledgementOfTheOtherSideIsNotThisSends) {
    Bind(1);
    page.Logic()->Table() = MakeTable(5);
    page.UpdateData(false);
    page.OnSendB();
    auto s = Sent(0x30);
    EXPECT_EQ(s.payload[0], 2);
    EXPECT_EQ(s.b, 1);
    fx.FeedReply(0x30, {1}, 1, 2);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(0x30, {2}, 1, 2);
    s = Sent(0x30);
    EXPECT_EQ(s.b, 2);
    EXPECT_EQ(s.payload[0], 2);
    fx.FeedReply(0x30, {2}, 2, 2);
    EXPECT_FALSE(page.IsBusy());
}

class MuxNitEditView4208Test : public MuxNitEditViewTest {
protected:
    MuxNitEditView4208Test() : MuxNitEditViewTest(0x4208) {}
};

TEST_F(MuxNitEditView4208Test, SectionWithoutChannelByteSwitchesToPlainForm) {
    fx.Bind(&page, 5);
    Sent(0x2F);
    fx.FeedReply(0x2F, Section(MakeTable(2), 0), 1, 1);
    EXPECT_TRUE(page.ChannelSelector()->isHidden());
    EXPECT_EQ(page.Logic()->Model(), 0);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
    page.OnGet();
    EXPECT_EQ(Sent(0x2F).payload, Bytes{0});
    EXPECT_TRUE(page.ChannelSelector()->isHidden());
}

TEST_F(MuxNitEditViewTest, SendToBOfModelOneSendsEverySection) {
    Bind(1);
    EXPECT_EQ(page.SetButton()->text(), "Send to A");
    EXPECT_FALSE(page.SendBButton()->isHidden());
    page.Logic()->Table() = MakeTable(5);  // two sections
    page.UpdateData(false);
    page.OnSendB();
    const NitTable& t = page.Logic()->Table();
    ASSERT_EQ(t.sectionCount, 2);
    auto s = Sent(0x30);
    EXPECT_EQ(s.b, 1);
    EXPECT_EQ(s.c, 2);
    EXPECT_EQ(s.payload, Cat({2}, Section(t, 0)));
    EXPECT_TRUE(page.IsBusy());
    std::string why;
    EXPECT_TRUE(CheckPsiSection(s.payload.data() + 1, static_cast<int>(s.payload.size()) - 1, &why)) << why;

    fx.FeedReply(0x30, {2}, 1, 2);
    s = Sent(0x30);
    EXPECT_EQ(s.b, 2);
    EXPECT_EQ(s.c, 2);
    ASSERT_EQ(s.payload.size(), 1025u);
    EXPECT_EQ(s.payload[0], 2);
    EXPECT_EQ(Bytes(s.payload.begin() + 1, s.payload.end()), Bytes(t.image.Slot(1), t.image.Slot(1) + 1024));
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(0x30, {2}, 2, 2);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
}

// A send owns the sections as confirmed: an acknowledgement taken after its time-out, once the operator
// replaced the table, sends the confirmed table's next section with its number and the confirmed count;
// each acknowledgement sends one section, a copy sends nothing, and the last ends the send.
TEST_F(MuxNitEditViewTest, ALateAcknowledgementSendsTheConfirmedSections) {
    Bind(1);
    const NitTable confirmed = MakeTable(7);  // three sections
    ASSERT_EQ(confirmed.sectionCount, 3);
    page.Logic()->Table() = confirmed;
    page.UpdateData(false);
    page.OnSendA();
    auto s = Sent(0x30);
    EXPECT_EQ(s.b, 1);
    EXPECT_EQ(s.c, 2);
    EXPECT_EQ(s.payload, Cat({1}, Section(confirmed, 0)));
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    page.Logic()->Table() = MakeTable(2);
    page.UpdateData(false);
    for (uint8_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        fx.FeedReply(0x30, {1}, n, 3);
        if (n == 3)
            break;
        s = Sent(0x30);
        EXPECT_EQ(s.b, n + 1);
        EXPECT_EQ(s.c, 3);
        EXPECT_EQ(s.payload, Cat({1}, Bytes(confirmed.image.Slot(n), confirmed.image.Slot(n) + 1024)));
        EXPECT_TRUE(page.IsBusy());
        fx.FeedReply(0x30, {1}, n, 3);  // a copy
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
    }
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

// Model 5 sends three sections; the first acknowledgement comes after the wait ran out.
// - Staying on the page, the late acknowledgements send the rest: a network name typed after the time-out
//   stays on the page when the send ends (an acknowledgement brings nothing to show), and nothing is said.
// - A Get after the time-out ends the send: its late acknowledgement sends nothing, and the operator is
//   told once that the device may hold part of the new table.
TEST_F(MuxNitEditViewTest, AfterASendsTimeOutTypingStaysAndAGetTellsTheSendStoppedPartWay) {
    const std::string partWay =
        "The write did not finish: the device may hold part of the new settings and the rest was not sent. "
        "Press the button again to write them whole.";
    const auto told = [&] {
        QCoreApplication::processEvents();
        return test::TimesShown(fx.Prompt(), partWay);
    };
    Bind(5);
    const auto sendTimedOut = [&] {
        page.Logic()->Table() = MakeTable(7);  // three sections
        page.UpdateData(false);
        page.OnSendA();
        EXPECT_EQ(Sent(0x30).b, 1);
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    };
    sendTimedOut();
    page.NameEdit()->setText("Typed Net");
    for (uint8_t n = 1; n <= 3; ++n) {
        fx.FeedReply(0x30, {0}, n, 3);
        if (n < 3) {
            EXPECT_EQ(Sent(0x30).b, n + 1);
        }
    }
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.NameEdit()->text(), "Typed Net");
    EXPECT_EQ(told(), 0);

    sendTimedOut();
    page.OnGet();
    EXPECT_EQ(Sent(0x2F).payload, Bytes{0});
    EXPECT_EQ(told(), 1);
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(0x30, {0}, 1, 3);  // the send's late acknowledgement
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(told(), 1);
}

TEST_F(MuxNitEditViewTest, SendChecksTheFieldsFirst) {
    Bind(0);
    struct Case {
        const char *id, *name, *version, *message;
    } cases[] = {
        {"", "N", "0", "Network ID error!"},
        {"12G", "N", "0", "Network ID should be 0-9,a-f or A-F!"},
        {"12", "", "0", "Network description should not be empty!"},
        {"12", "N", "32", "Please enter an integer between 0 and 31."},
        {"12", "N", "x", "Please enter an integer between 0 and 31."},
    };
    for (const Case& c : cases) {
        fx.Prompt().shown.clear();
        page.IdEdit()->setText(c.id);
        page.NameEdit()->setText(c.name);
        page.VersionEdit()->setText(c.version);
        page.OnSendA();
        EXPECT_FALSE(fx.TakeSentPacket().has_value()) << c.id;
        ASSERT_EQ(fx.Prompt().shown.size(), 1u) << c.id;
        EXPECT_EQ(fx.Prompt().shown[0].text, c.message);
    }
    // Version 0 goes out as 0.
    page.IdEdit()->setText("1");
    page.NameEdit()->setText("N");
    page.VersionEdit()->setText("0");
    page.OnSendA();
    auto s = Sent(0x30);
    EXPECT_EQ(s.payload, Section(page.Logic()->Table(), 0));  // model 0: no channel byte
    EXPECT_EQ(s.payload[5], 0xC1);
}

TEST_F(MuxNitEditViewTest, SaveAndReadLocalFile) {
    Bind(0);
    page.Logic()->Table() = MakeTable(4);
    page.Logic()->Table().networkDescriptorsOn = true;
    page.Logic()->Table().networkDescriptors = {{0x5F, "0A0B"}};
    page.UpdateData(false);
    const std::string path = (std::filesystem::temp_directory_path() / "mux_nit_view_test.nit").string();
    fx.Prompt().fileAnswers = {path};
    page.OnSaveLocal();
    ASSERT_EQ(std::filesystem::file_size(path), 5120u);
    EXPECT_TRUE(fx.Prompt().fileRequests.back().save);
    EXPECT_EQ(fx.Prompt().fileRequests.back().defaultExt, "nit");

    page.Logic()->Table() = NitTable();
    page.UpdateData(false);
    fx.Prompt().fileAnswers = {path};
    page.OnReadLocal();
    std::filesystem::remove(path);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 4);
    EXPECT_EQ(page.IdEdit()->text(), "003a");
    EXPECT_TRUE(page.NetworkDescriptorCheck()->isChecked());
    ASSERT_EQ(page.NetworkDescriptorList()->topLevelItemCount(), 1);
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(0), "5F");
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(1), "0A0B");

    // An empty network id saves nothing and asks for no file.
    const size_t asked = fx.Prompt().fileRequests.size();
    page.IdEdit()->setText("");
    page.OnSaveLocal();
    EXPECT_EQ(fx.Prompt().fileRequests.size(), asked);
}

TEST_F(MuxNitEditViewTest, DeletingARowKeepsTheOthersDescriptors) {
    Bind(0);
    page.Logic()->Table() = MakeTable(3);
    const NitTable before = page.Logic()->Table();
    page.UpdateData(false);
    fx.Prompt().fileAnswers.clear();
    // Show the rows as a read would.
    page.Logic()->Table().ParseNitSections();
    page.OnGet();  // empties everything again
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    ASSERT_EQ(before.sectionCount, 1);
    fx.FeedReply(0x2F, Section(before, 0), 1, 1);
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 3);
    page.TsList()->topLevelItem(0)->setSelected(true);
    page.OnTsListClick();
    EXPECT_TRUE(page.TsDeleteButton()->isEnabled());
    EXPECT_EQ(CMuxNitEditView::MarkedRow(), 0);
    page.OnDeleteTs();
    const auto& rows = page.Logic()->Table().rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].entry.bytes, before.rows[1].entry.bytes);
    EXPECT_EQ(rows[1].entry.bytes, before.rows[2].entry.bytes);
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
    EXPECT_EQ(page.TsList()->topLevelItem(0)->text(0), "0002");

    fx.Prompt().answers = {IDCANCEL};
    page.OnClearTs();
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Clear List?");
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 2);
    page.OnClearTs();
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    page.OnClearTs();
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "List is empty!");
}

TEST_F(MuxNitEditViewTest, TransportStreamsAddedEditedSentAndReadBack) {
    Bind(0);
    EXPECT_TRUE(page.TsAddButton()->isEnabled());
    EXPECT_FALSE(page.TsEditButton()->isEnabled());
    page.IdEdit()->setText("3a");
    // Add: the dialog opens with the presets of an empty list; an LCN and 64QAM at 346 MHz.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CNitDescriptorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_tsIdEdit->text(), "1");
        EXPECT_EQ(dlg->m_frequencyEdit->text(), "307");
        dlg->m_frequencyEdit->setText("346");
        dlg->m_lcnCheck->click();
        dlg->m_form.lcnRows = {LcnRow{0x0001, 0x123, 0, "", 0}};
        dlg->OnOK();
    });
    page.TsAddButton()->click();
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = page.TsList()->topLevelItem(0);
    EXPECT_EQ(row->text(0), "0001");
    EXPECT_EQ(row->text(2), "0346.0000(MHz)");
    EXPECT_EQ(row->text(3), "6.8750");
    EXPECT_EQ(row->text(4), "64QAM");
    EXPECT_EQ(row->text(6), "Cable");

    // A second row: TS id and frequency follow the last row.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CNitDescriptorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_tsIdEdit->text(), "0002");
        EXPECT_EQ(dlg->m_frequencyEdit->text(), "354");
        dlg->m_satellite->click();
        dlg->m_frequencyEdit->setText("11.7275");
        dlg->OnOK();
    });
    page.TsAddButton()->click();
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
    EXPECT_EQ(page.TsList()->topLevelItem(1)->text(5), "Horizontal");

    // Edit the first row: the dialog shows its values; 256QAM replaces 64QAM, the LCN stays.
    page.TsList()->topLevelItem(0)->setSelected(true);
    page.OnTsListClick();
    EXPECT_TRUE(page.TsEditButton()->isEnabled());
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CNitDescriptorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_frequencyEdit->text(), "0346.0000");
        EXPECT_EQ(dlg->m_modulation->currentText(), "64QAM");
        EXPECT_EQ(dlg->m_lcnList->topLevelItemCount(), 1);
        dlg->m_modulation->setCurrentIndex(5);
        dlg->OnOK();
    });
    page.TsEditButton()->click();
    EXPECT_EQ(page.TsList()->topLevelItem(0)->text(4), "256QAM");

    // A network descriptor through its dialog.
    page.NetworkDescriptorCheck()->click();
    EXPECT_TRUE(page.NdAddButton()->isEnabled());
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CNetworkDescriptorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->m_tagEdit->setText("5f");
        dlg->m_dataEdit->setText("0a0b0");
        dlg->OnOK();
    });
    page.NdAddButton()->click();
    ASSERT_EQ(page.NetworkDescriptorList()->topLevelItemCount(), 1);
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(0), "5F");
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(1), "0a0b");
    page.NetworkDescriptorList()->clearSelection();
    page.NdEditButton()->click();
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Please Select List");
    page.NetworkDescriptorList()->topLevelItem(0)->setSelected(true);
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CNetworkDescriptorDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->m_tagEdit->text(), "5F");
        dlg->m_dataEdit->setText("0c");
        dlg->OnOK();
    });
    page.NdEditButton()->click();
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(1), "0c");

    // Sent and read back: the same rows, their descriptors byte for byte.
    const std::vector<NitTsRow> sentRows = page.Logic()->Table().rows;
    page.OnSendA();
    const auto s = Sent(0x30);
    fx.FeedReply(0x30, {}, 1, 1);
    EXPECT_FALSE(page.IsBusy());
    page.OnGet();
    Sent(0x2F);
    fx.FeedReply(0x2F, s.payload, 1, 1);
    ASSERT_EQ(page.TsList()->topLevelItemCount(), 2);
    const auto& rows = page.Logic()->Table().rows;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].entry.bytes, sentRows[i].entry.bytes) << i;
        // The symbol rate reads back with its three integer digits ("006.8750" for "6.8750").
        EXPECT_EQ(std::stod(rows[i].columns[3]), std::stod(sentRows[i].columns[3])) << i;
        for (int c = 0; c < kNitTsColumns; ++c) {
            if (c != 3) {
                EXPECT_EQ(QString::fromStdString(rows[i].columns[c]).toUpper(),
                          QString::fromStdString(sentRows[i].columns[c]).toUpper())
                    << i << " " << c;
            }
        }
    }
    ASSERT_EQ(page.NetworkDescriptorList()->topLevelItemCount(), 1);
    EXPECT_EQ(page.NetworkDescriptorList()->topLevelItem(0)->text(1), "0C");

    // A row read without a delivery descriptor opens no dialog.
    page.Logic()->Table().rows[0].columns[6].clear();
    page.TsList()->topLevelItem(0)->setSelected(true);
    page.OnTsListClick();
    const size_t boxes = fx.Prompt().shown.size();
    page.OnEditTs();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(fx.Prompt().shown.size(), boxes);
}

}  // namespace mux_nit_edit_view_test
}  // namespace nms

namespace nms {
namespace mux_nit_edit_view_test {

TEST(MuxNitEditViewLook, Grab) {
    test::PageFixture fx;
    CMuxNitEditView page;
    fx.Bind(&page, 0);
    fx.TakeSentPacket();
    NitTable t = MakeTable(4);
    fx.FeedReply(0x2F, Section(t, 0), 1, 2);
    fx.TakeSentPacket();
    fx.FeedReply(0x2F, Section(t, 1), 2, 2);
    page.TsList()->topLevelItem(1)->setSelected(true);
    page.OnTsListClick();
    page.TsList()->clearSelection();
    page.resize(1000, 560);
    if (const char* out = std::getenv("NMS_GRAB_DIR"))
        page.grab().save(QString(out) + "/nit_page.png");
    EXPECT_EQ(page.TsList()->topLevelItem(1)->foreground(0).color(), QColor(255, 0, 0));
}

// devsim's NIT cut to five bytes, served to the page of an "ASI Multiplexer(8ASI)": the page says so, shows
// no invented row and keeps Set from writing. The page is grabbed for a look when NMS_GRAB_DIR is set.
TEST(MuxNitEditViewLook, DevsimCutShortSection) {
    test::PageFixture fx(0x2101);
    CMuxNitEditView page;
    test::DevsimOptions options;
    options.nitCut = 5;
    auto device = test::MakeDevsimHandler(0x2101, options);
    ASSERT_TRUE(device);
    fx.Bind(&page, 0);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    test::SimPacket packet;
    packet.type = sent->type;
    packet.b = sent->b;
    packet.c = sent->c;
    packet.command = sent->command;
    packet.payload = sent->payload;
    auto reply = device(packet);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->payload.size(), 5u);
    fx.FeedReply(reply->command, reply->payload, reply->b, reply->c);
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text.rfind(
                  "Section 1 of the NIT read from the device is not taken: it declares ", 0),
              0u)
        << fx.Prompt().shown[0].text;
    EXPECT_EQ(page.TsList()->topLevelItemCount(), 0);
    page.OnSendA();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, kReadFirst);
    page.resize(1000, 560);
    if (const char* out = std::getenv("NMS_GRAB_DIR"))
        page.grab().save(QString(out) + "/nit_page_cut_short.png");
}

}  // namespace mux_nit_edit_view_test
}  // namespace nms
