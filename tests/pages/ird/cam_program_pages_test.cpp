// The program pages of the one-channel CAM receiver (0x5106, one source of five) and of the CAM receiver
// with multiplexer (0x5176, the inputs RF and ASI) read the same chain: parse, CA table / CAT, configuration,
// then programs 1..n, every reply naming the source or input it answers. One table of cases runs over both
// pages; what differs (the tables of the chain, the record, the columns, the write) is the page's row.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "pages/ird/cam_ird_view.h"
#include "pages/ird/cam_mux_view.h"
#include "reply_chain.h"

namespace nms {
namespace cam_program_pages_test {

using test::PageFixture;
using test::ReplyCase;

// A request as its command followed by its payload.
using Packet = std::vector<uint8_t>;

struct PageKind {
    const char* what;
    uint16_t type;
    std::function<std::unique_ptr<CFormTemplateView>()> make;
    // Chooses the source or input (list index) without reading it.
    std::function<void(CFormTemplateView*, int)> choose;
    std::function<QPushButton*(CFormTemplateView*)> parse, refresh;
    std::function<QTreeWidget*(CFormTemplateView*)> programs;
    std::vector<uint8_t> chain;  // what a Refresh asks for before program 1
    size_t record;               // the program record's size
    int statusColumn;            // the program list's "Status" column
    size_t redByte;              // the record byte that is 1 for a program shown in red
    // A program reply as the device sends it: source or input number, program number, count, then the
    // record with its operation at 0.
    std::function<std::vector<uint8_t>(uint8_t number, uint8_t program, uint8_t count, uint8_t operation)>
        program;
    // The name and service id a program of that reply shows in the list.
    std::function<QString(uint8_t number, uint8_t program)> name;
    std::function<QString(uint8_t program)> sid;
    // An untouched write: the requests it sent (the device's acknowledgements fed), or the box it showed.
    std::function<std::vector<Packet>(PageFixture&, CFormTemplateView*, std::string* message)> write;
    // What that write sends after a read of `number` with these operations and this configuration; record:
    // program 1's record as read.
    std::function<std::vector<Packet>(uint8_t number, const std::vector<uint8_t>& operations,
                                      const std::vector<uint8_t>& config, const std::vector<uint8_t>& record)>
        written;
};

Packet Sent(const test::SentPacket& sent) {
    Packet p = {sent.command};
    p.insert(p.end(), sent.payload.begin(), sent.payload.end());
    return p;
}

Packet Join(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<PageKind> Kinds() {
    PageKind source;
    source.what = "0x5106 Program";
    source.type = 0x5106;
    source.make = [] { return std::make_unique<CCAMIRDView>(); };
    source.choose = [](CFormTemplateView* p, int index) {
        static_cast<CCAMIRDView*>(p)->m_source->setCurrentIndex(index);
    };
    source.parse = [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_parse; };
    source.refresh = [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_refresh; };
    source.programs = [](CFormTemplateView* p) { return static_cast<CCAMIRDView*>(p)->m_programs; };
    source.chain = {0x24, 0x33};
    source.record = 2089;
    source.statusColumn = 7;
    source.redByte = 1833;
    // The name "S<source>P<program>" from record byte 1, the service id 0x0B30 + program at 67.
    source.program = [](uint8_t number, uint8_t program, uint8_t count, uint8_t operation) {
        std::vector<uint8_t> p(3 + 2089, 0);
        p[0] = number, p[1] = program, p[2] = count;
        p[3] = operation;
        p[4] = 'S', p[5] = uint8_t('0' + number), p[6] = 'P', p[7] = uint8_t('0' + program);
        p[3 + 67] = uint8_t(0x30 + program), p[3 + 68] = 0x0b;
        return p;
    };
    source.name = [](uint8_t number, uint8_t program) { return QString("S%1P%2").arg(number).arg(program); };
    source.sid = [](uint8_t program) { return QString::asprintf("0B%02X", 0x30 + program); };
    source.write = [](PageFixture& fx, CFormTemplateView* p, std::string* message) {
        const test::WriteOutcome set = test::PressWrite(fx, static_cast<CCAMIRDView*>(p)->m_sendSelection);
        *message = set.message;
        return set.sent ? std::vector<Packet>{Sent(*set.sent)} : std::vector<Packet>{};
    };
    // 0x22: 1, the count, the operations, then the configuration.
    source.written = [](uint8_t, const std::vector<uint8_t>& operations, const std::vector<uint8_t>& config,
                        const std::vector<uint8_t>&) {
        return std::vector<Packet>{Join(Join({0x22, 1, uint8_t(operations.size())}, operations), config)};
    };

    PageKind input;
    input.what = "0x5176 Program Setting";
    input.type = 0x5176;
    input.make = [] { return std::make_unique<Ccam_ird_mux>(); };
    input.choose = [](CFormTemplateView* p, int index) {
        QTabBar* tabs = static_cast<Ccam_ird_mux*>(p)->m_tabs;
        tabs->blockSignals(true);
        tabs->setCurrentIndex(index);
        tabs->blockSignals(false);
    };
    input.parse = [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_parse; };
    input.refresh = [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_refresh; };
    input.programs = [](CFormTemplateView* p) { return static_cast<Ccam_ird_mux*>(p)->m_programs; };
    input.chain = {0x24, 0x25, 0x33};
    input.record = 2013;
    input.statusColumn = 6;
    input.redByte = 1757;
    // Input name "In00n" from 1, output name "Out00n" from 33, service id 3000 + n at 67.
    input.program = [](uint8_t number, uint8_t program, uint8_t count, uint8_t operation) {
        std::vector<uint8_t> p(3 + 2013, 0);
        p[0] = number, p[1] = program, p[2] = count;
        p[3] = operation;
        const std::string in = "In00" + std::to_string(program), out = "Out00" + std::to_string(program);
        std::copy(in.begin(), in.end(), p.begin() + 3 + 1);
        std::copy(out.begin(), out.end(), p.begin() + 3 + 33);
        const unsigned sid = 3000u + program;
        p[3 + 67] = uint8_t(sid & 0xff), p[3 + 68] = uint8_t(sid >> 8);
        return p;
    };
    input.name = [](uint8_t, uint8_t program) { return QString("Out00%1").arg(program); };
    input.sid = [](uint8_t program) { return QString::asprintf("%04X", 3000u + program); };
    input.write = [](PageFixture& fx, CFormTemplateView* p, std::string* message) {
        std::vector<Packet> sent;
        const test::WriteOutcome set = test::PressWrite(fx, static_cast<Ccam_ird_mux*>(p)->m_setConfig);
        *message = set.message;
        if (!set.sent)
            return sent;
        sent.push_back(Sent(*set.sent));
        // The configuration taken, the operations go out; then the device asks for the first record.
        fx.FeedReply(0x34, {});
        if (auto operations = fx.TakeSentPacket())
            sent.push_back(Sent(*operations));
        fx.FeedReply(0x63, {});
        if (auto record = fx.TakeSentPacket())
            sent.push_back(Sent(*record));
        return sent;
    };
    // 0x34 with the configuration; 0x22: the input, the count, the operations; the first record asked for
    // (0x63) as 0x21: the input, 0, program 1's record.
    input.written = [](uint8_t number, const std::vector<uint8_t>& operations,
                       const std::vector<uint8_t>& config, const std::vector<uint8_t>& record) {
        return std::vector<Packet>{Join({0x34}, config),
                                   Join({0x22, number, uint8_t(operations.size())}, operations),
                                   Join({0x21, number, 0}, record)};
    };
    return {source, input};
}

// The device's reply to a request of the chain for the source or input with this number (index + 1).
std::vector<uint8_t> ChainReply(const PageKind& kind, uint8_t command, uint8_t number, uint8_t program = 1) {
    switch (command) {
        case 0x20:
            return {number, 3};
        case 0x24:
            return {number, 1, 0x0b, 0x00, 0xe1, 0x00};
        case 0x25:
            return {number, 1, 0, 0x30, 0x00};
        case 0x33: {
            std::vector<uint8_t> config(74, 0);
            config[0] = 0x77, config[1] = 0x77;  // TS ID 7777
            config[2] = 0x01, config[3] = 0x02;  // network ID 0201
            config[6] = 0x10, config[7] = 0x27;  // 10.000 Mbit/s
            return config;
        }
        default:
            return kind.program(number, program, 3, 0);
    }
}

// A page of the kind shown, its showing refresh timed out.
struct Page {
    PageFixture fx;
    std::unique_ptr<CFormTemplateView> page;
    explicit Page(const PageKind& kind) : fx(kind.type), page(kind.make()) {
        fx.Bind(page.get());
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x24);  // showing refreshes
        fx.FireTimer(page.get(), kWaitTimerId);
    }
};

// A Refresh of the source or input (list index) up to the request for program 1, the chain's tables and
// configuration answered.
void RefreshUpToProgramOne(const PageKind& kind, Page& p, int index) {
    kind.choose(p.page.get(), index);
    QTest::mouseClick(kind.refresh(p.page.get()), Qt::LeftButton);
    const uint8_t number = uint8_t(index + 1);
    for (const uint8_t command : kind.chain) {
        auto sent = p.fx.TakeSentPacket();
        ASSERT_TRUE(sent) << kind.what;
        EXPECT_EQ(sent->command, command) << kind.what;
        EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number})) << kind.what;
        p.fx.FeedReply(command, ChainReply(kind, command, number));
    }
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent) << kind.what;
    EXPECT_EQ(sent->command, 0x21) << kind.what;
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{number, 1, 0})) << kind.what;
}

std::vector<uint8_t> RecordOf(const std::vector<uint8_t>& reply) {
    return std::vector<uint8_t>(reply.begin() + 3, reply.end());
}

struct ChainRun {
    std::vector<std::vector<uint8_t>> requests;  // command, then payload bytes (at most 3)
    bool lateWaits = true;
    int rows = 0;
    std::vector<Packet> written;  // what the untouched write sent
    std::string message;          // what it showed instead
};

// A Parse of the first source or input, the reply of step `at` (the parse, the tables, the configuration,
// then the programs) handled as `how` says, then an untouched write.
ChainRun RunChain(const PageKind& kind, const std::vector<std::vector<uint8_t>>& programs, int at,
                  ReplyCase how) {
    ChainRun run;
    Page p(kind);
    std::vector<test::ChainReply> replies = {{0x20, {1, uint8_t(programs.size())}}};
    for (const uint8_t command : kind.chain)
        replies.push_back({command, ChainReply(kind, command, 1)});
    for (const auto& program : programs)
        replies.push_back({0x21, program});
    QTest::mouseClick(kind.parse(p.page.get()), Qt::LeftButton);
    const test::ChainPlay play = test::PlayChain(p.fx, *p.page, replies, at, how);
    run.requests = test::RequestHeads(play.sent, 3);
    run.lateWaits = play.lateWaits;
    run.rows = kind.programs(p.page.get())->topLevelItemCount();
    run.written = kind.write(p.fx, p.page.get(), &run.message);
    return run;
}

// Every step of the read late, missing or twice: late gives the same requests (under a wait), rows and
// written bytes as in time; missing leaves the write refused with nothing sent (never the TS ID of an older
// read); a copy changes nothing. Replies naming no program (program 0 with a zeroed record, empty, too
// short) answer the program asked for, so byte-identical ones to different requests all count. Program 0
// is the device's word that there is none to read; an empty or short reply, or one naming its program
// without the record, leaves that program unread, so the write sends nothing.
TEST(CamProgramPagesTest, EveryStepOfTheReadLateMissingOrTwice) {
    const std::string refused = "Please press 'Refresh' to read the device's settings before Set.";
    for (const PageKind& kind : Kinds()) {
        SCOPED_TRACE(kind.what);
        // Operations CI-1, CI-2, Delete.
        const std::vector<std::vector<uint8_t>> programs = {
            kind.program(1, 1, 3, 1), kind.program(1, 2, 3, 2), kind.program(1, 3, 3, 3)};
        std::vector<std::vector<uint8_t>> requests = {{0x20, 1, 1, 0}};
        for (const uint8_t command : kind.chain)
            requests.push_back({command, 1});
        for (uint8_t n = 1; n <= 3; ++n)
            requests.push_back({0x21, 1, n, 0});
        requests.push_back({2});
        const std::vector<uint8_t> config = ChainReply(kind, 0x33, 1);
        const std::vector<Packet> written = kind.written(1, {1, 2, 3}, config, RecordOf(programs[0]));
        const ChainRun inTime = RunChain(kind, programs, -1, ReplyCase::kInTime);
        EXPECT_EQ(inTime.requests, requests);
        EXPECT_EQ(inTime.rows, 3);
        EXPECT_EQ(inTime.written, written);
        const int steps = int(requests.size()) - 1;
        for (int at = 0; at < steps; ++at) {
            const ChainRun late = RunChain(kind, programs, at, ReplyCase::kLate);
            EXPECT_EQ(late.requests, requests) << "late at " << at;
            EXPECT_TRUE(late.lateWaits) << "late at " << at;
            EXPECT_EQ(late.rows, 3) << "late at " << at;
            EXPECT_EQ(late.written, written) << "late at " << at;
            const ChainRun twice = RunChain(kind, programs, at, ReplyCase::kTwice);
            EXPECT_EQ(twice.requests, requests) << "twice at " << at;
            EXPECT_EQ(twice.written, written) << "twice at " << at;
            const ChainRun missing = RunChain(kind, programs, at, ReplyCase::kMissing);
            EXPECT_TRUE(missing.written.empty()) << "missing at " << at;
            EXPECT_EQ(missing.message, refused) << "missing at " << at;
        }
        std::vector<uint8_t> zeroed = kind.program(1, 0, 3, 0);
        std::fill(zeroed.begin() + 3, zeroed.end(), 0);
        for (const auto& unnamed : {zeroed, std::vector<uint8_t>{}, std::vector<uint8_t>{1}}) {
            const ChainRun run = RunChain(kind, {programs[0], unnamed, unnamed}, -1, ReplyCase::kInTime);
            EXPECT_EQ(run.requests, requests) << unnamed.size();
            if (unnamed == zeroed) {
                // The programs the device has none of write nothing of their own.
                EXPECT_EQ(run.written, kind.written(1, {1, 0, 0}, config, RecordOf(programs[0])));
            } else {
                EXPECT_TRUE(run.written.empty()) << unnamed.size();
                EXPECT_EQ(run.message, refused) << unnamed.size();
            }
        }
        // A reply naming its program without the record: the list goes on to the count, the write sends
        // nothing.
        const ChainRun bare = RunChain(kind, {programs[0], {1, 2, 3}, programs[2]}, -1, ReplyCase::kInTime);
        EXPECT_EQ(bare.requests, requests);
        EXPECT_TRUE(bare.written.empty());
        EXPECT_EQ(bare.message, refused);
    }
}

// A second copy of each program reply (but the last) is ignored: the request for the next program stays
// the only one, the chain waits for its reply and reads the last program too.
TEST(CamProgramPagesTest, ASecondCopyOfAProgramReplyIsIgnored) {
    for (const PageKind& kind : Kinds()) {
        Page p(kind);
        RefreshUpToProgramOne(kind, p, 0);
        for (uint8_t n = 1; n <= 3; ++n) {
            const std::vector<uint8_t> reply = kind.program(1, n, 3, 1);
            p.fx.FeedReply(0x21, reply);
            auto sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << kind.what << n;
            if (n == 3)
                break;
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, uint8_t(n + 1), 0})) << kind.what;
            p.fx.FeedReply(0x21, reply);
            EXPECT_FALSE(p.fx.TakeSentPacket()) << kind.what << n;
            ASSERT_TRUE(p.page->IsBusy()) << kind.what << n;
        }
        EXPECT_FALSE(p.page->IsBusy()) << kind.what;
        QTreeWidget* list = kind.programs(p.page.get());
        ASSERT_EQ(list->topLevelItemCount(), 3) << kind.what;
        EXPECT_EQ(list->topLevelItem(2)->text(1), kind.name(1, 3)) << kind.what;  // the last program is read
        EXPECT_EQ(list->topLevelItem(2)->text(2), kind.sid(3)) << kind.what;
    }
}

// A program whose record marks it (colour byte 1) is listed in red, its row's item data 0xFF00; the others
// are not.
TEST(CamProgramPagesTest, AMarkedProgramIsListedInRed) {
    for (const PageKind& kind : Kinds()) {
        Page p(kind);
        RefreshUpToProgramOne(kind, p, 0);
        std::vector<uint8_t> marked = kind.program(1, 1, 2, 0);
        marked[3 + kind.redByte] = 1;
        p.fx.FeedReply(0x21, marked);
        p.fx.TakeSentPacket();
        p.fx.FeedReply(0x21, kind.program(1, 2, 2, 0));
        QTreeWidget* list = kind.programs(p.page.get());
        ASSERT_EQ(list->topLevelItemCount(), 2) << kind.what;
        const QTreeWidgetItem* red = list->topLevelItem(0);
        EXPECT_EQ(red->data(0, Qt::UserRole).toInt(), 0xFF00) << kind.what;
        for (int c = 0; c < red->columnCount(); ++c)
            EXPECT_EQ(red->foreground(c).color(), QColor(Qt::red)) << kind.what << c;
        const QTreeWidgetItem* plain = list->topLevelItem(1);
        EXPECT_FALSE(plain->data(0, Qt::UserRole).isValid()) << kind.what;
        EXPECT_NE(plain->foreground(1).color(), QColor(Qt::red)) << kind.what;
    }
}

// A program reply naming no program the table holds (0, or outside 1..128) answers the program asked for:
// it is not stored and the read goes on; every program the device counts is asked for, also beyond the 128
// the table holds.
TEST(CamProgramPagesTest, TheProgramReadGoesOnWhicheverProgramAReplyCarries) {
    const struct {
        const char* what;
        uint8_t count;
        std::vector<uint8_t> numbers;  // the program each reply carries, in order
        int rows;                      // rows listed at the end
        std::vector<uint8_t> shown;    // the program each of the first rows shows (0: none filled it)
    } cases[] = {
        {"program 0", 3, {1, 0, 3}, 3, {1, 0, 3}},
        {"program 200", 3, {1, 200, 3}, 3, {1, 0, 3}},
        {"a count above the table", 130, {}, 128, {1, 2}},
    };
    for (const PageKind& kind : Kinds()) {
        for (const auto& c : cases) {
            const std::string what = std::string(kind.what) + ", " + c.what;
            Page p(kind);
            RefreshUpToProgramOne(kind, p, 0);
            for (int n = 1; n <= c.count; ++n) {
                if (n > 1) {
                    auto sent = p.fx.TakeSentPacket();
                    ASSERT_TRUE(sent) << what << " program " << n;
                    EXPECT_EQ(sent->command, 0x21) << what;
                    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{1, uint8_t(n), 0})) << what;
                }
                const uint8_t carried = c.numbers.empty() ? uint8_t(n) : c.numbers[size_t(n - 1)];
                p.fx.FeedReply(0x21, kind.program(1, carried, c.count, 0));
            }
            auto sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ(sent->command, 2) << what;
            EXPECT_FALSE(p.page->IsBusy()) << what;
            QTreeWidget* list = kind.programs(p.page.get());
            ASSERT_EQ(list->topLevelItemCount(), c.rows) << what;
            // Each record is in the row of the program its reply names.
            for (size_t row = 0; row < c.shown.size(); ++row) {
                const uint8_t shown = c.shown[row];
                EXPECT_EQ(list->topLevelItem(int(row))->text(1), shown ? kind.name(1, shown) : "")
                    << what << row;
                EXPECT_EQ(list->topLevelItem(int(row))->text(2), shown ? kind.sid(shown) : "0000")
                    << what << row;
            }
        }
    }
}

// A read whose reply for program 2 came after its wait ran out, answered only once a second Refresh (of the
// same source or input, or of another one) was under way: that reply names program 2 (and the source or
// input the first read was for) while the new read waits for program 1, so it is not the new read's. The new
// read asks and takes its own programs 1, 2 and 3, and the untouched write sends what an in-time read gives.
TEST(CamProgramPagesTest, AnOlderReadsLateReplyIsNotTakenByANewRead) {
    const struct {
        const char* what;
        int first, second;  // list indexes of the two reads
    } cases[] = {
        {"the same source or input", 0, 0},
        {"another source or input", 0, 1},
    };
    const std::vector<uint8_t> operations = {1, 2, 0};
    for (const PageKind& kind : Kinds()) {
        for (const auto& c : cases) {
            const std::string what = std::string(kind.what) + ", " + c.what;
            Page p(kind);
            RefreshUpToProgramOne(kind, p, c.first);
            const uint8_t first = uint8_t(c.first + 1), second = uint8_t(c.second + 1);
            p.fx.FeedReply(0x21, kind.program(first, 1, 3, 1));
            auto sent = p.fx.TakeSentPacket();
            ASSERT_TRUE(sent) << what;
            EXPECT_EQ(sent->payload, (std::vector<uint8_t>{first, 2, 0})) << what;
            p.fx.FireTimer(p.page.get(), kWaitTimerId);  // "Operation timeout": program 2 is late
            RefreshUpToProgramOne(kind, p, c.second);
            // The first read's reply for program 2 comes now: not the program asked for.
            p.fx.FeedReply(0x21, kind.program(first, 2, 3, 1));
            EXPECT_FALSE(p.fx.TakeSentPacket()) << what;
            EXPECT_TRUE(p.page->IsBusy()) << what;
            // The new read's own replies.
            std::vector<std::vector<uint8_t>> own;
            for (uint8_t n = 1; n <= 3; ++n) {
                own.push_back(kind.program(second, n, 3, operations[n - 1]));
                p.fx.FeedReply(0x21, own.back());
                sent = p.fx.TakeSentPacket();
                ASSERT_TRUE(sent) << what << n;
                if (n < 3)
                    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{second, uint8_t(n + 1), 0})) << what;
                else
                    EXPECT_EQ(sent->command, 2) << what;  // the version request ends the read
            }
            QTreeWidget* list = kind.programs(p.page.get());
            ASSERT_EQ(list->topLevelItemCount(), 3) << what;
            EXPECT_EQ(list->topLevelItem(0)->text(1), kind.name(second, 1)) << what;
            EXPECT_EQ(list->topLevelItem(0)->text(2), kind.sid(1)) << what;
            EXPECT_EQ(list->topLevelItem(1)->text(kind.statusColumn), "CI-2") << what;
            std::string message;
            EXPECT_EQ(kind.write(p.fx, p.page.get(), &message),
                      kind.written(second, operations, ChainReply(kind, 0x33, second), RecordOf(own[0])))
                << what;
        }
    }
}

// A reply naming another program than the one asked for is not the awaited one: it is not stored in the
// read and the read waits on; the reply naming the program asked for carries it on.
TEST(CamProgramPagesTest, AReplyNamingAnotherProgramWaitsForTheOneAskedFor) {
    const std::vector<uint8_t> operations = {1, 2, 0};
    for (const PageKind& kind : Kinds()) {
        Page p(kind);
        RefreshUpToProgramOne(kind, p, 0);
        const std::vector<uint8_t> one = kind.program(1, 1, 3, 1);
        p.fx.FeedReply(0x21, one);
        EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 2, 0})) << kind.what;
        p.fx.FeedReply(0x21, kind.program(1, 3, 3, 2));  // program 3 (CI-2) while 2 is asked for
        EXPECT_FALSE(p.fx.TakeSentPacket()) << kind.what;
        p.fx.FeedReply(0x21, kind.program(1, 2, 3, 2));
        EXPECT_EQ(p.fx.TakeSentPacket()->payload, (std::vector<uint8_t>{1, 3, 0})) << kind.what;
        p.fx.FeedReply(0x21, kind.program(1, 3, 3, 0));
        EXPECT_EQ(p.fx.TakeSentPacket()->command, 2) << kind.what;
        QTreeWidget* list = kind.programs(p.page.get());
        EXPECT_EQ(list->topLevelItem(0)->text(kind.statusColumn), "CI-1") << kind.what;
        EXPECT_EQ(list->topLevelItem(1)->text(kind.statusColumn), "CI-2") << kind.what;
        EXPECT_EQ(list->topLevelItem(2)->text(kind.statusColumn), "Bypass") << kind.what;
        std::string message;
        EXPECT_EQ(kind.write(p.fx, p.page.get(), &message),
                  kind.written(1, operations, ChainReply(kind, 0x33, 1), RecordOf(one)))
            << kind.what;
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
            Page p(kind);
            PageFixture& fx = p.fx;
            CFormTemplateView* page = p.page.get();
            // Reads the source or input `index` up to the request of `step`, which is left unanswered.
            const auto readUpTo = [&](int index) {
                kind.choose(page, index);
                const uint8_t number = uint8_t(index + 1);
                QTest::mouseClick(step == 0x20 ? kind.parse(page) : kind.refresh(page), Qt::LeftButton);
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
            fx.FireTimer(page, kWaitTimerId);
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
