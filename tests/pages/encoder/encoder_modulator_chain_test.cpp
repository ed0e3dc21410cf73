// Every read chain of the encoder and modulator pages, one table: for each step a reply after its wait
// ran out gives the same end state and the same Set bytes as in time, a reply that never comes keeps Set
// from writing (it asks for a Get, sends nothing and leaves what was typed in the form), and a second copy
// of a reply changes nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "encoder_multi_sim.h"
#include "page_fixture.h"
#include "pages/encoder/encoder8_view.h"
#include "pages/encoder/encoder_system_view.h"
#include "pages/encoder/magnum_cmd_view.h"
#include "pages/encoder/magnum_view.h"
#include "pages/modulator/dvbt_view.h"
#include "pages/modulator/qam4_view.h"
#include "param_store_sim.h"

namespace nms {
namespace encoder_modulator_chain_test {

using Bytes = std::vector<uint8_t>;
using test::PageFixture;
using test::SentPacket;
// The device: the reply payload to a request, none when it does not answer.
using Device = std::function<std::optional<Bytes>(uint8_t command, const Bytes& payload)>;

// The only message a run may collect: the kMissing runs expect exactly this one from Set, and the
// other runs expect none.
const char* const kReadFirst = "Please press 'Get' to read the device's settings before Set.";

// Keeps only a request's command and payload, so the reads and Sets of separate runs can be
// compared with == whatever else the fixture records about a packet.
struct Packet {
    uint8_t command;
    Bytes payload;
    bool operator==(const Packet& o) const { return command == o.command && payload == o.payload; }
};

// One page under one device type; each Drive calls make and device anew, so no run sees the page
// or device state left by another run.
struct Row {
    const char* name;
    uint16_t type;
    // Handed to PageFixture::Bind together with the page.
    int pageParam;
    std::function<std::unique_ptr<CFormTemplateView>()> make;
    // A factory rather than a Device, so each run starts from an unwritten simulator.
    std::function<Device()> device;
    std::function<void(CFormTemplateView&)> get;  // null: showing the page reads
    std::function<void(CFormTemplateView&)> set;
    int steps;  // requests of the read
    // The Set an untouched form sends after a whole read, byte for byte as the device takes it.
    std::function<void(const std::vector<Packet>&)> expectSet;
};

// kInTime answers every step; kLate lets the wait timer run out at the chosen step and then feeds
// its reply; kMissing lets it run out and never answers; kCopy feeds the chosen step's reply
// twice.
enum class Mode { kInTime, kLate, kMissing, kCopy };

struct Outcome {
    // Requests of the read in the order sent, including the one left unanswered in kMissing, which
    // is why that run expects step + 1 of them.
    std::vector<Packet> reads;
    // Non-version requests sent once Set was pressed and the fixture pumped them against the
    // device.
    std::vector<Packet> sets;
    // Prompt texts shown from Set onward; those shown during the read are cleared before Set is
    // pressed.
    std::vector<std::string> messages;
    QString typed;     // what the operator typed before a Set after a read that stopped part-way
    QString afterSet;  // what that field shows once Set was pressed
};

// The first field the operator can type into: a line edit, or the page's text.
QWidget* TypingField(QWidget* page) {
    // Only a line edit that is visible within the page, enabled and writable qualifies, the first
    // in findChildren order.
    for (QLineEdit* e : page->findChildren<QLineEdit*>())
        if (e->isVisibleTo(page) && e->isEnabled() && !e->isReadOnly())
            return e;
    // Otherwise the plain text edit, or null when the page has neither; FieldText then gives an
    // empty text and the "typed" check fails.
    return page->findChild<QPlainTextEdit*>();
}

// An empty QString for null or any other widget kind, because qobject_cast of either yields null.
QString FieldText(QWidget* field) {
    if (auto* e = qobject_cast<QLineEdit*>(field))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(field))
        return t->toPlainText();
    return {};
}

// Drops every version request (0x02) ahead of the first other one; nullopt once the queue is
// empty, so version requests taken here are gone for later checks.
std::optional<SentPacket> TakeRequest(PageFixture& fx) {
    while (auto sent = fx.TakeSentPacket())
        if (sent->command != 0x02)  // the version a finished read asks for: not the page's chain
            return sent;
    return std::nullopt;
}

// Reads with step `at` as mode says, then presses Set and answers its chain.
Outcome Drive(const Row& row, Mode mode, int at) {
    PageFixture fx(row.type);
    std::unique_ptr<CFormTemplateView> page = row.make();
    Device device = row.device();
    fx.Bind(page.get(), row.pageParam);
    // Pages read by a Get button: the read made on showing is discarded unanswered, then Get is
    // pressed so the chain under test starts from the button.
    if (row.get) {
        TakeRequest(fx);  // a read the page made when shown, not this case's
        row.get(*page);
    }
    Outcome out;
    std::optional<SentPacket> pending = TakeRequest(fx);
    // step counts the read's requests; the loop ends when a reply leads to no further request or
    // on a break.
    for (int step = 0; pending; ++step) {
        out.reads.push_back({pending->command, pending->payload});
        const std::optional<Bytes> reply = device(pending->command, pending->payload);
        // A device that does not answer ends the read here; in the baseline this makes the step
        // count differ and the assertion on row.steps fail.
        if (!reply)
            break;
        // At the chosen step the page must still be waiting; firing the wait timer ends that wait
        // before any reply arrives.
        if (step == at && (mode == Mode::kLate || mode == Mode::kMissing)) {
            EXPECT_TRUE(page->IsBusy());
            EXPECT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
            EXPECT_FALSE(page->IsBusy());
            // kMissing: the reply is never fed, so the chain stops at this step.
            if (mode == Mode::kMissing)
                break;
        }
        // In kLate this reply reaches the page only after its wait already ran out, and must still
        // move the chain on.
        fx.FeedReply(pending->command, *reply);
        pending = TakeRequest(fx);
        // The chain goes on with a wait of its own.
        if (step == at && mode == Mode::kLate && pending) {
            EXPECT_TRUE(page->IsBusy());
        }
        // The duplicate arrives after the chain's next request was already taken; the page must
        // send nothing at all in answer, not even a version request.
        if (step == at && mode == Mode::kCopy) {
            fx.FeedReply(out.reads.back().command, *reply);
            EXPECT_FALSE(fx.TakeSentPacket());
        }
    }
    // Lets queued events run, so prompts they raise are cleared with the read's.
    QCoreApplication::processEvents();
    fx.Prompt().shown.clear();
    // Only kMissing types into the form; the other modes leave field null and both texts empty.
    QWidget* field = mode == Mode::kMissing ? TypingField(page.get()) : nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(field))
        e->setText("7A");
    else if (auto* t = qobject_cast<QPlainTextEdit*>(field))
        t->setPlainText("7A");
    out.typed = FieldText(field);
    row.set(*page);
    out.afterSet = FieldText(field);
    // Adapts the row's device to the fixture's pump: a missing reply leaves that request
    // unanswered.
    const auto answer = [&device](const test::SimPacket& p) -> std::optional<test::SimReply> {
        if (std::optional<Bytes> reply = device(p.command, p.payload))
            return test::SimReply{p.command, std::move(*reply)};
        return std::nullopt;
    };
    // Pump answers each queued request until none is left; version requests are left out of sets.
    for (const SentPacket& sent : fx.Pump(answer))
        if (sent.command != 0x02)  // the version: not the page's chain
            out.sets.push_back({sent.command, sent.payload});
    for (const auto& shown : fx.Prompt().shown)
        out.messages.push_back(shown.text);
    return out;
}

// The multi-channel encoders' replies carry program numbers 601, 602, ... for channels 0, 1, ...
Device MultiDevice(uint16_t type, size_t recordsAt, size_t recordSize, size_t programAt, size_t firstAt) {
    // Shared so the returned lambda, copied by value, keeps one simulator and its written state
    // across calls.
    auto sim = std::make_shared<test::EncoderMultiSim>(type);
    return [=](uint8_t command, const Bytes& payload) -> std::optional<Bytes> {
        auto reply = sim->Handle(command, payload);
        if (!reply)
            return std::nullopt;
        Bytes b = reply->payload;
        // Only 0x60 replies long enough for two records are touched; each record's program number
        // at programAt is overwritten little-endian.
        if (command == 0x60 && b.size() >= recordsAt + 2 * recordSize)
            for (size_t k = 0; k < 2; ++k) {
                // With 384-byte records the byte at firstAt counts two-channel blocks: block 1
                // gives 601 + 2 = 603 and 604. Otherwise it is the first channel itself: channel 2
                // gives 603 and 604.
                const int program = 601 + b[firstAt] * (recordSize == 384 ? 2 : 1) + int(k);
                b[recordsAt + k * recordSize + programAt] = uint8_t(program);
                b[recordsAt + k * recordSize + programAt + 1] = uint8_t(program >> 8);
            }
        return b;
    };
}

// Set of the two-records-a-packet encoders: one packet per pair, headed by its first channel, each
// record with the program number read.
void ExpectPairs(const std::vector<Packet>& sets, int pairs, const Bytes& head, size_t firstAt,
                 size_t recordSize, size_t size) {
    // One 0x61 packet per channel pair, no more and no fewer.
    ASSERT_EQ(int(sets.size()), pairs);
    for (int k = 0; k < pairs; ++k) {
        const Packet& p = sets[size_t(k)];
        EXPECT_EQ(p.command, 0x61);
        ASSERT_EQ(p.payload.size(), size);
        Bytes expectedHead = head;
        // The head must equal the given head except its first-channel byte, which for pair k is
        // 2k: pair 1 is headed by 2.
        expectedHead[firstAt] = uint8_t(2 * k);
        EXPECT_EQ(Bytes(p.payload.begin(), p.payload.begin() + long(head.size())), expectedHead);
        for (size_t c = 0; c < 2; ++c) {
            const size_t at = head.size() + c * recordSize;
            // Program of channel 2k + c, read little-endian: pair 1, record 1 holds 604.
            EXPECT_EQ(p.payload[at] | p.payload[at + 1] << 8, 601 + 2 * k + int(c)) << "pair " << k;
        }
    }
}

// A 90-byte system block the Set must send back byte for byte (its 0x65 packet is compared whole).
Bytes SystemBlock() {
    Bytes b(90, 0);
    b[0] = 0x40, b[1] = 0x1f;  // 8000 kbit/s
    b[2] = 0x5b, b[3] = 0x02;  // program 603
    b[4] = 0x00, b[5] = 0x01;  // PMT PID 0x100
    b[6] = 0x01, b[7] = 0x01;
    b[8] = 0x02, b[9] = 0x01;
    b[10] = 0x01, b[11] = 0x01;
    b[12] = 1;
    b[13] = 1;
    // Bytes 78 to 89 run 0xee to 0xf9.
    for (size_t i = 78; i < 90; ++i)
        b[i] = uint8_t(0xa0 + i);  // kept as read
    return b;
}

// The Set expected for this block keeps bytes 0 to 5 and carries zeros in place of the 0x5a
// filler.
Bytes Identity() {
    Bytes b(134, 0x5a);        // the rest is not the page's
    b[0] = 0x34, b[1] = 0x12;  // TS ID 0x1234
    b[2] = 0x78, b[3] = 0x56;  // ONID 0x5678
    b[4] = 0xd2, b[5] = 0x04;  // IP insertion port 1234
    return b;
}

template <class Page>
std::function<std::unique_ptr<CFormTemplateView>()> Make() {
    return [] { return std::make_unique<Page>(); };
}

// The page is cast to Page, so a row must pair the button with a make that builds a Page or a
// class derived from it.
template <class Page>
std::function<void(CFormTemplateView&)> Press(QPushButton* Page::*button) {
    return [button](CFormTemplateView& page) {
        QTest::mouseClick(static_cast<Page&>(page).*button, Qt::LeftButton);
    };
}

std::vector<Row> Rows() {
    const Bytes narrowHead = {0, 0, 0};
    const Bytes wideHead(9, 0);
    const Bytes magnumHead = {0, 0, 0};
    std::vector<Row> rows;
    // Two types sharing one layout: 3-byte head, first channel at byte 2, 126-byte records with
    // the program first; 4 reads and 4 Set packets of 3 + 2 × 126 = 255 bytes.
    for (const auto& [type, pageParam] : {std::pair<uint16_t, int>{0x1808, 82}, {0x4203, 84}})
        rows.push_back(
            {"narrow encoder", type, pageParam, Make<Cencoder8>(),
             [type = type] { return MultiDevice(type, 3, 126, 0, 2); }, nullptr,
             Press<CBlockPageView>(&CBlockPageView::m_set), 4,
             [=](const std::vector<Packet>& sets) { ExpectPairs(sets, 4, narrowHead, 2, 126, 255); }});
    // 9-byte head, first channel at byte 8, 149-byte records; 8 reads and 8 packets of 9 + 2 × 149
    // = 307 bytes.
    rows.push_back({"sixteen-channel encoder", 0x1303, 87, Make<Cencoder8>(),
                    [] { return MultiDevice(0x1303, 9, 149, 0, 8); }, nullptr,
                    Press<CBlockPageView>(&CBlockPageView::m_set), 8,
                    [=](const std::vector<Packet>& sets) { ExpectPairs(sets, 8, wideHead, 8, 149, 307); }});
    // 2 or 4 blocks of two 384-byte records, program at offset 163; each Set packet is 3 + 2 × 384
    // = 771 bytes, byte 2 holding the block index.
    for (const auto& [type, pageParam, blocks] :
         {std::tuple<uint16_t, int, int>{0x1301, 0, 2}, {0x1302, 81, 4}})
        rows.push_back({"magnum", type, pageParam, Make<Cmagnum>(),
                        [type = type] { return MultiDevice(type, 3, 384, 163, 2); }, nullptr,
                        Press<Cmagnum>(&Cmagnum::m_set), blocks,
                        [blocks = blocks](const std::vector<Packet>& sets) {
                            ASSERT_EQ(int(sets.size()), blocks);
                            for (int n = 0; n < blocks; ++n) {
                                const Packet& p = sets[size_t(n)];
                                EXPECT_EQ(p.command, 0x61);
                                ASSERT_EQ(p.payload.size(), 771u);
                                EXPECT_EQ(p.payload[2], n);
                                for (size_t c = 0; c < 2; ++c) {
                                    const size_t at = 3 + c * 384 + 163;
                                    EXPECT_EQ(p.payload[at] | p.payload[at + 1] << 8, 601 + 2 * n + int(c));
                                }
                            }
                        }});
    // The device is written with a 0x63 packet first, so the page's two-step read finds those
    // lines; Set sends one 0x63 packet of 5 + 5 × 180 = 905 bytes.
    rows.push_back(
        {"magnum script", 0x1302, 81, Make<Cmagnum_cmd4>(),
         [] {
             auto sim = std::make_shared<test::EncoderMultiSim>(0x1302);
             // Pair 1-2 holds two lines as this page writes them, each with its line end.
             Bytes write = {0, 0, 0, 0, 2};
             write.resize(5 + 5 * 180, 0);
             for (const auto& [line, text] :
                  {std::pair<size_t, std::string>{0, "first\r\n"}, {1, "second\r\n"}})
                 std::copy(text.begin(), text.end(), write.begin() + long(5 + 180 * line));
             // This write's reply is discarded; it only fills the simulator.
             sim->Handle(0x63, write);
             return Device([sim](uint8_t command, const Bytes& payload) -> std::optional<Bytes> {
                 if (auto reply = sim->Handle(command, payload))
                     return reply->payload;
                 return std::nullopt;
             });
         },
         Press<Cmagnum_cmd4>(&Cmagnum_cmd4::m_get), Press<Cmagnum_cmd4>(&Cmagnum_cmd4::m_set), 2,
         [](const std::vector<Packet>& sets) {
             ASSERT_EQ(sets.size(), 1u);
             EXPECT_EQ(sets[0].command, 0x63);
             ASSERT_EQ(sets[0].payload.size(), 905u);
             EXPECT_EQ(Bytes(sets[0].payload.begin(), sets[0].payload.begin() + 5), (Bytes{0, 0, 0, 0, 2}));
             // The second line, at offset 185, must come back with its line end.
             const std::string line = "second\r\n";
             EXPECT_EQ(std::string(sets[0].payload.begin() + 5 + 180,
                                   sets[0].payload.begin() + 5 + 180 + long(line.size())),
                       line);
         }});
    rows.push_back({"SD encoder system", 0x1101, 0, Make<CEncoderSystemView>(),
                    [] {
                        // Reads 0x64 and 0x33 return the blocks, Sets 0x65 and 0x34 are
                        // acknowledged empty, and any other command gets no answer.
                        return Device([](uint8_t command, const Bytes&) -> std::optional<Bytes> {
                            switch (command) {
                                case 0x64:
                                    return SystemBlock();
                                case 0x33:
                                    return Identity();
                                case 0x65:
                                case 0x34:
                                    return Bytes{};
                                default:
                                    return std::nullopt;
                            }
                        });
                    },
                    nullptr, Press<CBlockPageView>(&CBlockPageView::m_set), 2,
                    [](const std::vector<Packet>& sets) {
                        // Two Sets in order: the system block unchanged, then the identity's first
                        // six bytes followed by zeros.
                        ASSERT_EQ(sets.size(), 2u);
                        EXPECT_EQ(sets[0], (Packet{0x65, SystemBlock()}));
                        Bytes identity(134, 0);
                        identity[0] = 0x34, identity[1] = 0x12, identity[2] = 0x78, identity[3] = 0x56;
                        identity[4] = 0xd2, identity[5] = 0x04;
                        EXPECT_EQ(sets[1], (Packet{0x34, identity}));
                    }});
    // A device backed by a parameter-store simulator of the given type.
    auto store = [](uint16_t type) {
        auto sim = std::make_shared<test::ParamStoreSim>(type);
        return Device([sim](uint8_t command, const Bytes& payload) { return sim->Handle(command, payload); });
    };
    // A one-step read; its Set is checked only for command 0x34 and a 542-byte payload.
    rows.push_back({"four-RF QAM modulator", 0x4164, 18, Make<Cqam4>(), [=] { return store(0x4164); },
                    nullptr, Press<CBlockPageView>(&CBlockPageView::m_set), 1,
                    [](const std::vector<Packet>& sets) {
                        ASSERT_EQ(sets.size(), 1u);
                        EXPECT_EQ(sets[0].command, 0x34);
                        EXPECT_EQ(sets[0].payload.size(), 542u);
                    }});
    rows.push_back({"DTMB modulator", 0x4107, 0, Make<CDVBTView>(), [=] { return store(0x4107); }, nullptr,
                    Press<CBlockPageView>(&CBlockPageView::m_set), 1,
                    [](const std::vector<Packet>& sets) {
                        ASSERT_EQ(sets.size(), 1u);
                        EXPECT_EQ(sets[0].command, 0x34);
                        EXPECT_EQ(sets[0].payload.size(), 55u);
                    }});
    return rows;
}

TEST(EncoderModulatorChainTest, LateMissingAndRepeatedRepliesAtEveryStepOfEveryRead) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(testing::Message() << row.name << " " << std::hex << row.type);
        // The baseline; -1 never equals a step, so every reply is fed in time.
        const Outcome inTime = Drive(row, Mode::kInTime, -1);
        // The baseline fixes how many steps each failure mode is tried at.
        ASSERT_EQ(int(inTime.reads.size()), row.steps);
        EXPECT_TRUE(inTime.messages.empty());
        row.expectSet(inTime.sets);
        for (int step = 0; step < row.steps; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            const Outcome late = Drive(row, Mode::kLate, step);
            // A late reply must produce the same requests and the same Set bytes as an in-time
            // one.
            EXPECT_EQ(late.reads, inTime.reads);
            EXPECT_EQ(late.sets, inTime.sets);
            EXPECT_TRUE(late.messages.empty());

            // A repeated reply must leave requests and Set unchanged.
            const Outcome copy = Drive(row, Mode::kCopy, step);
            EXPECT_EQ(copy.reads, inTime.reads);
            EXPECT_EQ(copy.sets, inTime.sets);

            // A missing reply stops the read at step + 1 requests, and Set only asks for a Get.
            const Outcome missing = Drive(row, Mode::kMissing, step);
            EXPECT_EQ(int(missing.reads.size()), step + 1);
            EXPECT_TRUE(missing.sets.empty());
            EXPECT_EQ(missing.messages, std::vector<std::string>{kReadFirst});
            // What the operator typed stays in the form.
            EXPECT_FALSE(missing.typed.isEmpty());
            EXPECT_EQ(missing.afterSet, missing.typed);
        }
    }
}

}  // namespace encoder_modulator_chain_test
}  // namespace nms
