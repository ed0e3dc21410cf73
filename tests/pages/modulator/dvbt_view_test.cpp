/*
 * Tests for the DVB-T view page. Each case builds the parameter block a device would return and
 * binds the page to a fixture. The fixture answers the page's Get with that block and expects the
 * version request that follows. Set is then driven and its payload compared with the block read.
 * Depending on the page parameter, type and marker, the page takes a DVB-S/S2, DVB-T, DVB-T2 or
 * DTMB layout. The tests cover each layout's FEC lists, power range, insertion byte and input
 * frequency, and how short replies are handled.
 */
#include "pages/modulator/dvbt_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <numeric>

#include "page_fixture.h"
#include "pages/modulator/qam_mod_block.h"

namespace nms {
namespace dvbt_view_test {

using test::PageFixture;

// Fills the block with 60, 61, 62, … (wrapping as uint8_t), so every byte differs and a byte
// written to the wrong offset shows up. Listed bytes are then overwritten. An untouched byte 13,
// for instance, reads 73.
std::vector<uint8_t> Block(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> b(kDvbtBlockSize);
    std::iota(b.begin(), b.end(), uint8_t(60));
    for (auto [at, v] : bytes)
        b[size_t(at)] = v;
    return b;
}

// What a Set sends for a block read as block: the insertion byte at bitsAt keeps only its five bits.
std::vector<uint8_t> SentBack(std::vector<uint8_t> block, int bitsAt) {
    // Keeps bits 0-4 only: a read 0xfb at bitsAt goes back as 0x1b.
    block[size_t(bitsAt)] &= 0x1f;
    return block;
}

QComboBox* Combo(CDVBTView& page, const char* key) {
    return qobject_cast<QComboBox*>(page.Binder().Control(key));
}
QLineEdit* Edit(CDVBTView& page, const char* key) {
    return qobject_cast<QLineEdit*>(page.Binder().Control(key));
}

struct Page {
    PageFixture fx;
    CDVBTView page;
    // The constructor runs Bind's Get (0x33), answers it with the block and marker, and expects
    // the version request (0x02) that a complete reply triggers. With kT2Marker instead of 1, the
    // DVB-T page takes its T2 layout.
    Page(int pageParam, uint16_t type, const std::vector<uint8_t>& block, uint8_t marker = 1) : fx(type) {
        fx.Bind(&page, pageParam);
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x33);
        fx.FeedReply(0x33, block, marker, 1);
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);
    }
    // TakeSentPacket removes the packet, so a later Set sees only its own. Nothing is returned
    // when the page refuses to send.
    std::optional<test::SentPacket> Set() {
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        return fx.TakeSentPacket();
    }
};

// keptUpTo and otherwise describe how the FEC index moves to a new list. With the QPSK list, index
// 6 stays 6 (6 ≤ 7) but index 8 becomes 5. With the DVB-S list, any index from 5 to 9 becomes 3.
TEST(DvbtViewTest, DvbS2FecListsOfEveryStandardAndConstellation) {
    using List = std::vector<std::string>;
    const List dvbs = {"1/2", "2/3", "3/4", "5/6", "7/8"};
    const List qpsk = {"1/2", "3/5", "2/3", "3/4", "4/5", "5/6", "8/9", "9/10"};
    const List psk8 = {"3/5", "2/3", "3/4", "5/6", "8/9", "9/10"};
    const struct {
        int standard, constellation;
        const List& list;
        int keptUpTo, otherwise;  // the index kept when the list changes to this one
    } cases[] = {{0, 0, dvbs, 4, 3}, {0, 1, dvbs, 4, 3}, {1, 0, qpsk, 7, 5}, {1, 1, psk8, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.standard << "/" << c.constellation);
        EXPECT_EQ(S2FecList(c.standard, c.constellation), c.list);
        for (int index = 0; index <= 9; ++index)
            EXPECT_EQ(S2FecIndexAfter(c.standard, c.constellation, index),
                      index <= c.keptUpTo ? index : c.otherwise);
    }
}

TEST(DvbtViewTest, DvbS2FecListsFollowStandardAndConstellation) {
    // Byte 13 = 4 selects "7/8", index 4 of the DVB-S list. Bytes 5-6 = 0x03bb = 955 show as power
    // "95.5".
    const std::vector<uint8_t> block = Block({{7, 0}, {9, 0}, {13, 4}, {5, 0xbb}, {6, 0x03}});
    Page p(97, 0x4122, block);
    EXPECT_EQ(Combo(p.page, "fec")->currentText(), "7/8");
    EXPECT_EQ(Edit(p.page, "power")->text(), "95.5");
    auto sent = p.Set();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, block);  // untouched: byte for byte
    // Answers the Set's command 0x34 before the next page action.
    p.fx.FeedReply(0x34, {});

    Combo(p.page, "standard")->setCurrentIndex(1);
    p.page.OnSelChangeModulationMode();
    // Moving to the QPSK list keeps index 4 (4 ≤ 7), which is "4/5" there.
    EXPECT_EQ(Combo(p.page, "fec")->currentText(), "4/5");  // index 4 of the QPSK list
    Combo(p.page, "constellation")->setCurrentIndex(1);
    p.page.OnSelChangeConstellation();
    // In the 8PSK list index 4 is kept too (4 ≤ 5) and reads "8/9". Back on DVB-S, index 4 is
    // again "7/8", and the constellation returns to QPSK.
    EXPECT_EQ(Combo(p.page, "fec")->currentText(), "8/9");
    Combo(p.page, "standard")->setCurrentIndex(0);
    p.page.OnSelChangeModulationMode();
    EXPECT_EQ(Combo(p.page, "constellation")->currentText(), "QPSK");
    EXPECT_EQ(Combo(p.page, "fec")->currentText(), "7/8");
    Combo(p.page, "constellation")->setCurrentIndex(1);
    p.page.OnSelChangeConstellation();
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "1 DVB-S only support QPSK mode !");
    EXPECT_EQ(Combo(p.page, "constellation")->currentText(), "QPSK");

    Edit(p.page, "power")->setText("95.55");
    Edit(p.page, "freq")->setText("99999.9999");
    sent = p.Set();
    ASSERT_TRUE(sent);
    // "95.55" goes out as 955 tenths. The extra digit does not make the entry refused.
    EXPECT_EQ(sent->payload[5] | sent->payload[6] << 8, 955);
    EXPECT_EQ(sent->payload[9], 0);
    EXPECT_EQ(sent->payload[13], 4);
    // The frequency is the little-endian 32-bit value in bytes 0-3: "99999.9999" is sent as
    // 99999999.
    uint32_t khz = 0;
    for (int i = 0; i < 4; ++i)
        khz |= uint32_t(sent->payload[size_t(i)]) << (8 * i);
    EXPECT_EQ(khz, 99999999u);
    p.fx.FeedReply(0x34, {});
    Edit(p.page, "freq")->setText("123456.1");
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Frequency error,over maximum!");
}

TEST(DvbtViewTest, TheDvbtModulatorSwitchesToT2OnItsMarker) {
    // Bytes 12, 14 and 16 hold small indexes so the combos find entries. Byte 16 = 3 shows FEC
    // "5/6".
    const std::vector<uint8_t> block = Block({{12, 1}, {14, 2}, {16, 3}});
    {
        Page p(24, 0x4106, block);
        EXPECT_EQ(p.page.Logic().Layout(), DvbtLayout::kDvbt);
        EXPECT_EQ(Combo(p.page, "fec")->currentText(), "5/6");
        EXPECT_EQ(p.page.Binder().Control("inverse"), nullptr);  // DVB-T shows no inversion
        auto sent = p.Set();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload, SentBack(block, 17));  // the input frequency and the hidden bytes as read
    }
    Page p(24, 0x4106, block, kT2Marker);
    EXPECT_EQ(p.page.Logic().Layout(), DvbtLayout::kDvbT2);
    // In the T2 layout the insertion byte sits at 19 rather than 17.
    EXPECT_EQ(Combo(p.page, "codeRate")->currentIndex(), -1);  // byte 13 is 73: no such entry
    auto sent = p.Set();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, SentBack(block, 19));  // the whole T2 block as read
    p.fx.FeedReply(0x34, {});
    Combo(p.page, "modulation")->setCurrentIndex(3);
    sent = p.Set();
    ASSERT_TRUE(sent);
    std::vector<uint8_t> expected = SentBack(block, 19);
    // Modulation index 3 is written into byte 12, and every other byte goes back as read.
    expected[12] = 3;
    EXPECT_EQ(sent->payload, expected);
}

// A Get reply shorter than the 55-byte block ends the wait (and asks for the version) but changes no
// block, and a T2 marker on it does not switch the layout. The read did not complete: Set asks for a Get
// and sends nothing until a whole block came.
TEST(DvbtViewTest, AShortReplyEndsTheWaitChangesNoBlockAndKeepsSetFromWriting) {
    const struct {
        int pageParam;
        uint16_t type;
    } cases[] = {{97, 0x4122}, {0, 0x4107}, {25, 0x4109}, {24, 0x4106}};
    const std::vector<uint8_t> block = Block({{7, 1}, {9, 1}, {13, 2}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageParam);
        Page p(c.pageParam, c.type, block);
        const DvbtLayout layout = p.page.Logic().Layout();
        const QString freq = Edit(p.page, "freq")->text();
        // Both a very short reply and one a single byte short of kDvbtBlockSize count as
        // incomplete.
        for (size_t length : {size_t(10), size_t(kDvbtBlockSize - 1)}) {
            SCOPED_TRACE(length);
            p.page.OnGet();
            ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x33);
            // The 0x11 filler would change the frequency and other fields if it were taken as a
            // block.
            p.fx.FeedReply(0x33, std::vector<uint8_t>(length, 0x11), kT2Marker, 1);
            EXPECT_FALSE(p.page.IsBusy());
            auto version = p.fx.TakeSentPacket();
            ASSERT_TRUE(version);
            EXPECT_EQ(version->command, 0x02);
            EXPECT_EQ(p.page.Logic().Layout(), layout);
            EXPECT_EQ(Edit(p.page, "freq")->text(), freq);
        }
        EXPECT_FALSE(p.Set());
        ASSERT_FALSE(p.fx.Prompt().shown.empty());
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
                  "Please press 'Get' to read the device's settings before Set.");
        p.page.OnGet();
        ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x33);
        p.fx.FeedReply(0x33, block, 1, 1);
        p.fx.TakeSentPacket();  // the version request
        auto sent = p.Set();
        ASSERT_TRUE(sent);
        // Only the DVB-S/S2 page (97) returns the block untouched. The others clear bits 5-7 of
        // byte 17.
        EXPECT_EQ(sent->payload, c.pageParam == 97 ? block : SentBack(block, 17));
    }
}

// Every layout's power field stands beside "db(80-110)" and keeps to it; the digit limit keeps its own
// message, and the ends of the range go out in tenths.
TEST(DvbtViewTest, PowerKeepsToItsLabelledRange) {
    const struct {
        int pageParam;
        uint16_t type;
        uint8_t marker;
    } variants[] = {{0, 0x4107, 1}, {24, 0x4106, 1}, {24, 0x4106, kT2Marker}, {97, 0x4122, 1}};
    const char* const range = "Please enter a number between 80 and 110.";
    const struct {
        const char* text;
        int sent;  // -1: refused
        const char* message;
    } cases[] = {{"200", -1, range},   {"79.9", -1, range},
                 {"110.1", -1, range}, {"123456", -1, "Frequency error,over maximum!"},
                 {"80", 800, ""},      {"110.0", 1100, ""}};
    for (const auto& v : variants) {
        SCOPED_TRACE(testing::Message() << v.pageParam << "/" << int(v.marker));
        // Bytes 5-6 = 0x03bf = 959, read as 95.9, inside the range.
        Page p(v.pageParam, v.type, Block({{5, 0xbf}, {6, 0x03}}), v.marker);
        int units = 0;
        for (QLabel* label : p.page.findChildren<QLabel*>())
            units += label->text() == "db(80-110)";
        EXPECT_EQ(units, 4);  // one beside the power field of each layout
        // Accepted entries go out in tenths: "80" as 800 and "110.0" as 1100. "79.9" and "110.1",
        // a tenth outside either end, are refused.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            Edit(p.page, "power")->setText(c.text);
            auto sent = p.Set();
            if (c.sent < 0) {
                EXPECT_FALSE(sent);
                EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, c.message);
            } else {
                ASSERT_TRUE(sent);
                EXPECT_EQ(sent->payload[5] | sent->payload[6] << 8, c.sent);
                // A sent Set is answered before the next case, while a refused one sent nothing to
                // answer.
                p.fx.FeedReply(0x34, {});
            }
        }
    }
}

TEST(DvbtViewTest, DtmbModesAndTheTransmodulatorsInputFrequency) {
    // Byte 7 = 11 is a DTMB mode with no combo entry. Bytes 25-28 = 0x00002710 = 10000 give the
    // input frequency.
    const std::vector<uint8_t> block = Block({{7, 11}, {25, 0x10}, {26, 0x27}, {27, 0}, {28, 0}});
    Page p(0, 0x4107, block);
    EXPECT_EQ(Combo(p.page, "constellation")->currentIndex(), -1);  // mode 11: no entry
    // Only the transmodulator page (25, 0x4109) shows the input frequency. The DTMB page hides it
    // but still sends its bytes back as read.
    EXPECT_TRUE(p.page.Binder().Control("inputFreq")->isHidden());
    auto sent = p.Set();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, SentBack(block, 17));

    Page q(25, 0x4109, block);
    EXPECT_FALSE(q.page.Binder().Control("inputFreq")->isHidden());
    // The input frequency's unit label comes and goes with its field.
    auto shownUnits = [](CDVBTView& page) {
        int n = 0;
        for (QLabel* label : page.findChildren<QLabel*>())
            n += label->text() == "MHz" && !label->isHidden();
        return n;
    };
    EXPECT_EQ(shownUnits(q.page), shownUnits(p.page) + 1);
    // 10000 is shown as "10.000", so the field works in thousandths.
    EXPECT_EQ(Edit(q.page, "inputFreq")->text(), "10.000");
    sent = q.Set();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, SentBack(block, 17));  // untouched: byte for byte but the insertion byte
    q.fx.FeedReply(0x34, {});
    Edit(q.page, "inputFreq")->setText("474");
    sent = q.Set();
    ASSERT_TRUE(sent);
    // "474" goes out as 474000 over bytes 25-27, little-endian.
    EXPECT_EQ(sent->payload[25] | sent->payload[26] << 8 | sent->payload[27] << 16, 474000);
}

// The insertion byte: the DTMB, DVB-T and DVB-T2 blocks write bits 5-7 as 0, the DVB-S/S2 block keeps them
// as read; the five check boxes write their bits in every layout.
TEST(DvbtViewTest, InsertionBitsAboveTheFiveTablesGoOutAsTheLayoutSays) {
    // read is the byte from the device, untouched what Set sends with the boxes as read, and
    // withoutPat what it sends once "pat" is cleared. Take 0xfb, for example: bits 5-7 are cleared
    // to 0x1b (kept on DVB-S/S2), and unchecking pat clears bit 0, giving 0x1a.
    const struct {
        int pageParam;
        uint16_t type;
        uint8_t marker;
        int at;
        uint8_t read, untouched, withoutPat;
    } cases[] = {
        {0, 0x4107, 1, 17, 0xfb, 0x1b, 0x1a},  {25, 0x4109, 1, 17, 0xfb, 0x1b, 0x1a},
        {24, 0x4106, 1, 17, 0xfb, 0x1b, 0x1a}, {24, 0x4106, kT2Marker, 19, 0xf1, 0x11, 0x10},
        {97, 0x4122, 1, 17, 0xfb, 0xfb, 0xfa},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageParam << "/" << int(c.marker));
        Page p(c.pageParam, c.type, Block({{c.at, c.read}}), c.marker);
        // Bit 0 is set in every read value, so "pat" starts checked.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(p.page.Binder().Control("pat"))->isChecked());
        auto sent = p.Set();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload[size_t(c.at)], c.untouched);
        p.fx.FeedReply(0x34, {});
        qobject_cast<QAbstractButton*>(p.page.Binder().Control("pat"))->setChecked(false);
        sent = p.Set();
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->payload[size_t(c.at)], c.withoutPat);
    }
}

}  // namespace dvbt_view_test
}  // namespace nms
