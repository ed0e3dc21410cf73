// The tuner channel records and the tuner input pages.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <cctype>
#include <string>

#include "devices/device_record.h"
#include "devices/reply_routing.h"
#include "page_fixture.h"
#include "pagebase/placeholder_page.h"
#include "pages/receiver/dvbs2_8x_tuner_view.h"
#include "pages/receiver/dvbs_system_view.h"
#include "pages/receiver/tuner_grid.h"
#include "pages/receiver/tuner_records.h"
#include "receiver_device_sim.h"

namespace nms {
namespace tuner_pages_test {

using test::PageFixture;
using test::ReceiverSimDevice;
using Bytes = std::vector<uint8_t>;

// The bytes a generated MAC text stands for: the text is "00-MM-DD-hh-mm-ss" of the local time in decimal,
// and each two-digit group is read back as a hexadecimal pair (14:30:05 on 9 December: 00 12 09 14 30 05).
Bytes GeneratedMacBytes(const QString& text) {
    // The loop reads six two-character groups three characters apart: 17 characters are six pairs
    // and five dashes. stoi with base 16 reads each decimal pair as a hexadecimal byte, so the
    // text "12" becomes 0x12.
    const std::string t = text.toStdString();
    Bytes mac;
    EXPECT_EQ(t.size(), 17u) << t;
    for (size_t i = 0; i + 2 <= t.size() && mac.size() < 6; i += 3) {
        EXPECT_TRUE(std::isdigit(uint8_t(t[i])) && std::isdigit(uint8_t(t[i + 1]))) << t;
        EXPECT_TRUE(i + 2 == t.size() || t[i + 2] == '-') << t;
        mac.push_back(uint8_t(std::stoi(t.substr(i, 2), nullptr, 16)));
    }
    // The month and day are then read again in decimal from positions 3 and 6. This checks that
    // the text came from a real local time and not from arbitrary digits.
    EXPECT_EQ(t.substr(0, 3), "00-") << t;
    const int month = std::stoi(t.substr(3, 2)), day = std::stoi(t.substr(6, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << t;
    return mac;
}

// ParseTunerThousandths turns a decimal text into thousandths and refuses values above max.
// "123456.0" and "123456" are refused under UINT32_MAX even though 123456000 fits, so six integer
// digits are refused on their own. "1.23456" keeps only three decimals and gives 1234.
TEST(TunerRecordsTest, ThousandthsTexts) {
    struct Case {
        const char* text;
        uint32_t max;
        bool ok;
        uint32_t value;
    } cases[] = {
        {"11747.5", UINT32_MAX, true, 11747500},
        {"11747", UINT32_MAX, true, 11747000},
        {"123456.0", UINT32_MAX, false, 0},
        {"123456", UINT32_MAX, false, 0},
        {"27.5", 65535, true, 27500},
        {"65.535", 65535, true, 65535},
        {"70", 65535, false, 0},  // would be cut to 4464
        {"1.23456", 65535, true, 1234},
    };
    for (const Case& c : cases) {
        uint32_t v = 0;
        EXPECT_EQ(ParseTunerThousandths(c.text, c.max, &v), c.ok) << c.text;
        // The value is compared only for accepted texts; the test makes no claim about v after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // FormatThousandthsText always prints three decimals, even when they are zeros ("27.500" for
    // 27500).
    EXPECT_EQ(FormatThousandthsText(12605000), "12605.000");
    EXPECT_EQ(FormatThousandthsText(27500), "27.500");
}

// tm_mon counts from zero, so 11 comes out as "12". The MAC text writes the decimal date and time
// fields as if they were hexadecimal pairs.
TEST(TunerRecordsTest, MacTexts) {
    std::tm t{};
    t.tm_mon = 11, t.tm_mday = 9, t.tm_hour = 14, t.tm_min = 30, t.tm_sec = 5;
    EXPECT_EQ(MacTextFromTime(t), "00-12-09-14-30-05");
    uint8_t mac[6] = {};
    ASSERT_TRUE(ParseMacDashes("00-12-09-14-30-05", mac));
    EXPECT_EQ(Bytes(mac, mac + 6), (Bytes{0x00, 0x12, 0x09, 0x14, 0x30, 0x05}));
    EXPECT_FALSE(ParseMacDashes("00-12-09-14-30", mac));
    // ParseMacText accepts colons and mixed-case hexadecimal. It refuses an empty text, too few
    // groups, groups without separators, and non-hexadecimal digits.
    ASSERT_TRUE(ParseMacText("00:1a:2B:3c:4d:5e", mac));
    EXPECT_EQ(Bytes(mac, mac + 6), (Bytes{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
    for (const char* bad : {"", "00-12-09", "0012091430", "00-12-09-14-30-zz"})
        EXPECT_FALSE(ParseMacText(bad, mac)) << bad;
}

// Every byte of the 29-byte record starts out distinct (0x80 + i), so any byte that TakeTunerRow
// rewrites by mistake shows up against the copy.
TEST(TunerRecordsTest, RowKeepsUnshownBytesAndUnselectedLists) {
    Bytes image(29);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(0x80 + i);
    image[10] = 7;  // beyond the polarization list
    TunerRowInputs row = ShowTunerRow(image, 0, true);
    // A list with no selection (-1) must leave its record byte as read. Byte 10 keeps the value 7
    // that no list entry stands for.
    row.selection[0] = -1;  // the list shows no selection
    row.frequency = "11747.5";
    const Bytes before = image;
    EXPECT_EQ(TakeTunerRow(row, image, 0, true), "");
    EXPECT_EQ(image[10], 7);
    // 11747.5 MHz is 11747500 = 0xB340AC, stored little-endian from byte 4: 0xAC, then 0x40.
    EXPECT_EQ(image[4], 0xac);
    EXPECT_EQ(image[5], 0x40);
    EXPECT_EQ(Bytes(image.begin() + 12, image.end()), Bytes(before.begin() + 12, before.end()));
    // 70 Msym/s is 70000, which does not fit the 65535 cap, so the row is refused with the symbol
    // rate message.
    row.symbol = "70";
    EXPECT_EQ(TakeTunerRow(row, image, 0, true), "Symbol rate error,over maximum!");
    // The symbol text is reset to what the record shows, so only the LNB error is left to report.
    // An LNB that is too long is reported with the frequency message.
    row.symbol = ShowTunerRow(image, 0, true).symbol;
    row.lnb = "123456";
    EXPECT_EQ(TakeTunerRow(row, image, 0, true), "Frequency error,over maximum!");
}

// The device's records with the layout the page shows.
Bytes DvbsReply(int records, bool block) {
    // Each 29-byte record holds the LNB in bytes 0-3 and the frequency in bytes 4-7, both
    // little-endian kHz. Bytes 8-9 are 0x6b6c = 27500 (27.500 Msym/s), and bytes 10-12 are list
    // selections. Bytes 13-28 get a per-record pattern so that unshown bytes can be checked.
    Bytes r(size_t(records) * 29);
    for (int k = 0; k < records; ++k) {
        for (int i = 13; i < 29; ++i)
            r[size_t(29 * k + i)] = uint8_t(k * 16 + i);
        const uint32_t f = 11700000 + 1000 * uint32_t(k), lnb = 10600000;
        for (int i = 0; i < 4; ++i) {
            r[size_t(29 * k + i)] = uint8_t(lnb >> (8 * i));
            r[size_t(29 * k + 4 + i)] = uint8_t(f >> (8 * i));
        }
        r[size_t(29 * k + 8)] = 0x6c, r[size_t(29 * k + 9)] = 0x6b;
        r[size_t(29 * k + 10)] = 1, r[size_t(29 * k + 11)] = 1, r[size_t(29 * k + 12)] = 2;
        // Byte 17 alternates 0/1 per record; the six-row test sets it through the first disable
        // list.
        r[size_t(29 * k + 17)] = uint8_t(k % 2);
    }
    if (block) {
        r.push_back(0xA0);
        for (int i = 0; i < 96; ++i)
            r.push_back(uint8_t(i < 4 ? 10 + i : 0x40 + i));
    }
    return r;
}

// Binding the page sends a read (0x70, empty payload) at once and starts the wait. Each test
// therefore begins with that request already taken.
struct DvbsPage {
    PageFixture fx;
    CDVBSSystemView page;
    explicit DvbsPage(int pageParam, uint16_t type = 0x4125) : fx(type) {
        fx.Bind(&page, pageParam);
        auto get = fx.TakeSentPacket();
        EXPECT_TRUE(get && get->command == 0x70 && get->payload.empty());
        EXPECT_TRUE(page.IsBusy());
    }
    // A read reply handled in time ends the wait and is followed by a version request (0x02). The
    // request is taken here so that later packet checks start from nothing.
    void Reply(const Bytes& payload, uint8_t mode = 0) {
        fx.FeedReply(0x70, payload, mode);
        EXPECT_FALSE(page.IsBusy());
        auto version = fx.TakeSentPacket();
        EXPECT_TRUE(version && version->command == 0x02);
    }
    std::optional<test::SentPacket> Set() {
        page.m_set->click();
        return fx.TakeSentPacket();
    }
    // isVisibleTo asks about visibility relative to the page, so rows can be checked without ever
    // showing a window.
    bool RowShown(int row) { return page.m_grid->m_frequency[size_t(row)]->isVisibleTo(&page); }
};

// Six records (174 bytes) with no marker after them: six rows are shown and the IP area stays
// hidden. Record 2's frequency is 11700000 + 2000 kHz.
TEST(DvbsSystemViewTest, SixRecordsWithoutBlock) {
    DvbsPage p(35);
    const Bytes reply = DvbsReply(6, false);
    p.Reply(reply);
    EXPECT_EQ(p.page.Logic().ChannelCount(), 6);
    EXPECT_TRUE(p.RowShown(5));
    EXPECT_FALSE(p.RowShown(6));
    EXPECT_FALSE(p.page.m_ipArea->isVisibleTo(&p.page));
    EXPECT_EQ(p.page.m_grid->m_frequency[2]->text(), "11702.000");
    EXPECT_EQ(p.page.m_grid->m_symbol[2]->text(), "27.500");
    auto set = p.Set();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->command, 0x71);
    // An unedited Set writes back exactly the bytes that were read, and waits again until the 0x71
    // acknowledgement.
    EXPECT_EQ(set->payload, reply);
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(0x71, {});
    EXPECT_FALSE(p.page.IsBusy());
}

TEST(DvbsSystemViewTest, EightRecordsWithBlockGetANewMac) {
    DvbsPage p(35);
    const Bytes reply = DvbsReply(8, true);
    // 8 × 29 + 1 + 96 = 329: the marker sits at 232, the block runs from 233, the port is at
    // 237-238 and the MAC at 239-244.
    ASSERT_EQ(reply.size(), 329u);
    p.Reply(reply);
    EXPECT_TRUE(p.page.m_ipArea->isVisibleTo(&p.page));
    EXPECT_TRUE(p.RowShown(7));
    EXPECT_EQ(p.page.m_port->text(), QString::number(0x4445));
    p.page.m_port->setText("5000");
    p.page.m_grid->m_frequency[7]->setText("12000.125");
    auto set = p.Set();
    ASSERT_TRUE(set);
    ASSERT_EQ(set->payload.size(), 329u);
    const Bytes mac = GeneratedMacBytes(p.page.m_mac->text());
    ASSERT_EQ(mac.size(), 6u);
    Bytes expected = reply;
    // 12000.125 MHz is 12000125 = 0x00B71B7D, little-endian at bytes 4-7 of record 7 (index 7).
    expected[29 * 7 + 4] = 0x7d, expected[29 * 7 + 5] = 0x1b, expected[29 * 7 + 6] = 0xb7;
    expected[29 * 7 + 7] = 0x00;  // 12000125 kHz
    // Port 5000 is 0x1388, stored big-endian. The IP text was not edited, so its bytes stay as
    // read. The MAC is the one the Set generated into the MAC field.
    expected[237] = 0x13, expected[238] = 0x88;
    std::copy(mac.begin(), mac.end(), expected.begin() + 239);
    EXPECT_EQ(set->payload, expected);
}

TEST(DvbsSystemViewTest, ShortAndOddReplies) {
    DvbsPage p(35);
    // Too short for six records: nothing changes and the wait goes on.
    p.fx.FeedReply(0x70, Bytes(173, 1));
    EXPECT_TRUE(p.page.IsBusy());
    EXPECT_FALSE(p.fx.TakeSentPacket());
    // 231 bytes: six records, the marker looked for at 174. A block cut short after 56 bytes is not the
    // device's block: the reply is not used (a Set would write the 40 bytes it did not carry as zeros),
    // and nor is an eight-record reply cut inside record 7 whose first byte happens to be 0xA0 (an LNB of
    // 11300 MHz). The wait goes on; once it ran out, Set asks for a read and sends nothing.
    Bytes r = DvbsReply(6, true);
    // After the resize, bytes 175-230 are 56 of the block's 96 bytes.
    r.resize(231);
    Bytes cutRecords = DvbsReply(8, true);
    // The seventh record (index 6) starts at 174, so its first LNB byte lands where a six-record
    // marker would be. A0 6C AC 00 is 0x00AC6CA0 = 11300000 kHz.
    cutRecords[29 * 6 + 0] = 0xA0, cutRecords[29 * 6 + 1] = 0x6C, cutRecords[29 * 6 + 2] = 0xAC;
    cutRecords[29 * 6 + 3] = 0x00;  // 11300000 kHz
    cutRecords.resize(200);
    for (const Bytes& cut : {r, cutRecords}) {
        p.fx.FeedReply(0x70, cut);
        EXPECT_TRUE(p.page.IsBusy());
        EXPECT_FALSE(p.fx.TakeSentPacket());
        EXPECT_FALSE(p.page.Logic().HasIpBlock());
        EXPECT_FALSE(p.page.m_ipArea->isVisibleTo(&p.page));
    }
    // Once the wait runs out with no usable read, Set refuses and prompts for a Get.
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
    // The same 231 bytes without the marker at 174 are six records.
    p.page.OnGet();
    // This discards the read request that OnGet sent.
    p.fx.TakeSentPacket();
    // Without 0xA0 at 174, the 231 bytes count as six records. The Set then sends only those 174
    // bytes and drops the trailing 57.
    r[174] = 0x00;
    p.Reply(r);
    EXPECT_EQ(p.page.Logic().ChannelCount(), 6);
    EXPECT_FALSE(p.page.Logic().HasIpBlock());
    auto six = p.Set();
    ASSERT_TRUE(six);
    EXPECT_EQ(six->payload, Bytes(r.begin(), r.begin() + 174));
    p.fx.FeedReply(0x71, {});
    // A marker with nothing behind it.
    p.page.OnGet();
    p.fx.TakeSentPacket();
    // 232 bytes of records plus a lone marker: eight channels, no block, and a 232-byte write
    // without the marker.
    r = DvbsReply(8, false);
    r.push_back(0xA0);
    p.Reply(r);
    EXPECT_EQ(p.page.Logic().ChannelCount(), 8);
    EXPECT_FALSE(p.page.Logic().HasIpBlock());
    EXPECT_EQ(p.Set()->payload.size(), 232u);
}

// Page param 0 on type 0x5103 shows four rows and hides the second list column, even though the
// reply carries eight records and a block.
TEST(DvbsSystemViewTest, FourRowVariantWritesFourRecordsAndTheBlock) {
    DvbsPage p(0, 0x5103);
    EXPECT_FALSE(p.page.m_grid->m_second[0]->isVisibleTo(&p.page));
    EXPECT_FALSE(p.RowShown(4));
    const Bytes reply = DvbsReply(8, true);
    p.Reply(reply, 1);
    EXPECT_FALSE(p.page.m_ipArea->isVisibleTo(&p.page));
    auto set = p.Set();
    ASSERT_TRUE(set);
    // 4 × 29 + 1 + 96 = 213. The first four records are followed by the marker and by the block
    // copied from reply offset 233, while records 5-8 are dropped.
    ASSERT_EQ(set->payload.size(), 213u);
    EXPECT_EQ(Bytes(set->payload.begin(), set->payload.begin() + 116),
              Bytes(reply.begin(), reply.begin() + 116));
    EXPECT_EQ(set->payload[116], 0xA0);
    EXPECT_EQ(Bytes(set->payload.begin() + 117, set->payload.end()), Bytes(reply.begin() + 233, reply.end()));
}

TEST(DvbsSystemViewTest, OnlyTheVariantThatShowsTheIpAreaWritesItsAddressPortAndMac) {
    // The others send the block exactly as it came: its MAC too, although every Set makes a new MAC text.
    struct Case {
        int pageParam;
        uint16_t type;
        size_t blockAt;  // in the write
    } cases[] = {{0, 0x5103, 117}, {37, 0x2133, 233}};
    for (const Case& c : cases) {
        DvbsPage p(c.pageParam, c.type);
        Bytes reply = DvbsReply(8, true);
        const Bytes mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
        // A distinct MAC is placed in the read block so the check can show that it goes back
        // unchanged rather than being replaced by the generated one.
        std::copy(mac.begin(), mac.end(), reply.begin() + 239);
        p.Reply(reply);
        EXPECT_FALSE(p.page.m_ipArea->isVisibleTo(&p.page)) << c.pageParam;
        auto set = p.Set();
        ASSERT_TRUE(set) << c.pageParam;
        ASSERT_EQ(set->payload.size(), c.blockAt + 96) << c.pageParam;
        EXPECT_EQ(set->payload[c.blockAt - 1], 0xA0) << c.pageParam;
        EXPECT_EQ(Bytes(set->payload.begin() + long(c.blockAt), set->payload.end()),
                  Bytes(reply.begin() + 233, reply.end()))
            << c.pageParam;
    }
}

TEST(DvbsSystemViewTest, AReadOrWriteReplyAfterItsTimeOutIsShownOnceAndStartsNothing) {
    DvbsPage p(35);
    // The wait runs out before any reply, so the read that arrives next is late.
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_FALSE(p.page.IsBusy());
    // The late read is shown; only the version request goes out, and no wait begins.
    const Bytes reply = DvbsReply(8, false);
    p.fx.FeedReply(0x70, reply);
    EXPECT_EQ(p.page.m_grid->m_frequency[7]->text(), "11707.000");
    EXPECT_EQ(p.page.Logic().ChannelCount(), 8);
    EXPECT_FALSE(p.page.IsBusy());
    std::vector<int> sent;
    while (auto packet = p.fx.TakeSentPacket())
        sent.push_back(packet->command);
    EXPECT_EQ(sent, (std::vector<int>{0x02}));
    // Only once: a second copy finds nothing late.
    Bytes other = reply;
    // The changed copy would show 11707.000 as another value if it were taken; the unchanged text
    // proves it was ignored.
    other[29 * 7 + 4] ^= 0x10;
    p.fx.FeedReply(0x70, other);
    EXPECT_EQ(p.page.m_grid->m_frequency[7]->text(), "11707.000");
    EXPECT_FALSE(p.fx.TakeSentPacket());

    // A write's late reply ends nothing and starts nothing; the next Get's late reply no longer counts
    // once a newer request went out.
    ASSERT_TRUE(p.Set());
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.OnGet();
    ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x70);
    p.fx.FeedReply(0x71, {});
    EXPECT_TRUE(p.page.IsBusy());
    p.Reply(reply);
}

// A write's acknowledgement that comes after its wait ran out brings nothing to show: a frequency typed
// since stays on the page, and the next Set sends it.
TEST(DvbsSystemViewTest, ALateWriteAckKeepsWhatWasTypedSince) {
    DvbsPage p(35);
    p.Reply(DvbsReply(8, false));
    const auto first = p.Set();
    ASSERT_TRUE(first && first->command == 0x71);
    // The write's wait has already run out when the edit is made, so the acknowledgement that
    // follows must not reload the form.
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.m_grid->m_frequency[0]->setText("12345.000");
    p.fx.FeedReply(0x71, {});
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_grid->m_frequency[0]->text(), "12345.000");
    const auto next = p.Set();
    ASSERT_TRUE(next);
    // The second write carries the edited frequency, so it differs from the first.
    EXPECT_NE(next->payload, first->payload);
    p.fx.FeedReply(0x71, {});
    p.page.OnGet();  // a read's end shows the device's values, as before
    ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x70);
    p.Reply(DvbsReply(8, false));
    EXPECT_NE(p.page.m_grid->m_frequency[0]->text(), "12345.000");
}

TEST(DvbsSystemViewTest, CableModeHidesColumnsButChecksThem) {
    DvbsPage p(35);
    Bytes reply = DvbsReply(8, false);
    // Record 4 (index 3) gets a zero LNB. Its column is hidden in mode 3, yet Set still refuses
    // the empty record.
    reply[29 * 3 + 0] = reply[29 * 3 + 1] = reply[29 * 3 + 2] = reply[29 * 3 + 3] = 0;  // record 4: LNB 0
    p.Reply(reply, 3);
    EXPECT_EQ(p.page.m_grid->m_captions[TunerGrid::kFirst]->text(), "Constellation:");
    // The item text is compared exactly as the list holds it.
    EXPECT_EQ(p.page.m_grid->m_first[0]->itemText(5), "1024QAN");
    EXPECT_FALSE(p.page.m_grid->m_lnb[0]->isVisibleTo(&p.page));
    EXPECT_FALSE(p.page.m_grid->m_disable[0]->isVisibleTo(&p.page));
    EXPECT_FALSE(p.page.m_grid->m_second[0]->isVisibleTo(&p.page));
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "parameter can not empty!");
    // The next reply in satellite mode brings the polarization list back.
    p.page.OnGet();
    p.fx.TakeSentPacket();
    // Mode 6 is a satellite reply: the polarization list returns, and row 4 stays hidden as in the
    // eight-row layout.
    p.Reply(DvbsReply(8, false), 6);
    EXPECT_EQ(p.page.m_grid->m_first[0]->itemText(0), "Hor.(18V)");
    EXPECT_FALSE(p.RowShown(4));
}

TEST(DvbsSystemViewTest, SixteenChannelsOnTwoTabs) {
    // Page param 39 on type 0x2143 shows eight rows per tab over sixteen records.
    DvbsPage p(39, 0x2143);
    QTabBar* tabs = p.page.m_grid->Tabs();
    EXPECT_TRUE(tabs->isVisibleTo(&p.page));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Channel 8-16");
    Bytes reply = DvbsReply(16, false);
    // Record 12 (index 11) gets a zero symbol rate, which the empty-record check later refuses.
    reply[29 * 11 + 8] = reply[29 * 11 + 9] = 0;  // record 12: symbol rate 0
    p.Reply(reply);
    // On tab 1, row 0 stands for record 9 (index 8), whose frequency is 11700000 + 8000 kHz.
    tabs->setCurrentIndex(1);  // as a click does
    EXPECT_EQ(p.page.m_grid->m_rowLabels[0]->text(), "9");
    EXPECT_EQ(p.page.m_grid->m_frequency[0]->text(), "11708.000");
    // Row 2 on tab 1 is record index 10. Switching the tab takes the rows into the records, as the
    // check at 579 shows.
    p.page.m_grid->m_frequency[2]->setText("11111");
    tabs->setCurrentIndex(0);
    EXPECT_EQ(p.page.m_grid->m_rowLabels[0]->text(), "1");
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "11 parameter is empty(16,464)!");
    EXPECT_EQ(p.page.Logic().Records()[29 * 10 + 4], uint8_t(11111000 & 0xff));
    // A refused value keeps its tab in front.
    p.page.m_grid->m_symbol[1]->setText("99");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Symbol rate error,over maximum!");
    p.page.m_grid->m_symbol[1]->setText("27.5");
    tabs->setCurrentIndex(1);
    // Row 3 on tab 1 is record index 11. 30 Msym/s is 30000 = 0x7530, little-endian at bytes 8-9,
    // which clears the zero symbol rate.
    p.page.m_grid->m_symbol[3]->setText("30");
    auto set = p.Set();
    ASSERT_TRUE(set);
    Bytes expected = reply;
    expected[29 * 10 + 4] = uint8_t(11111000), expected[29 * 10 + 5] = uint8_t(11111000 >> 8);
    expected[29 * 10 + 6] = uint8_t(11111000 >> 16), expected[29 * 10 + 7] = uint8_t(11111000 >> 24);
    expected[29 * 11 + 8] = 0x30, expected[29 * 11 + 9] = 0x75;
    EXPECT_EQ(set->payload, expected);
}

TEST(DvbsSystemViewTest, SixRowVariantSendsRecordsSevenAndEightAsRead) {
    // Page param 36 on type 0x2103 hides the disable list until a reply in mode 2 shows it. Row 6
    // stays hidden, so records 7 and 8 have no rows.
    DvbsPage p(36, 0x2103);
    EXPECT_FALSE(p.page.m_grid->m_disable[0]->isVisibleTo(&p.page));
    Bytes reply = DvbsReply(8, false);
    reply[29 * 6 + 10] = 9;  // record 7: a byte no list holds
    p.Reply(reply, 2);
    EXPECT_TRUE(p.page.m_grid->m_disable[0]->isVisibleTo(&p.page));
    EXPECT_FALSE(p.RowShown(6));
    p.page.m_grid->m_disable[0]->setCurrentIndex(1);
    auto set = p.Set();
    ASSERT_TRUE(set);
    Bytes expected = reply;
    // The first row's disable list at index 1 writes 1 to record 1's byte 17, which DvbsReply set
    // to 0.
    expected[17] = 1;
    EXPECT_EQ(set->payload, expected);
}

TEST(DvbsSystemViewTest, RefusedValuesAndOfflineDevice) {
    DvbsPage p(37, 0x2133);
    p.Reply(DvbsReply(8, false));
    EXPECT_FALSE(p.page.m_grid->m_disable[0]->isVisibleTo(&p.page));
    // Every number too long for the record is reported and taken as 0, which the empty-record check then
    // refuses: one box per such field, then the check's.
    p.page.m_grid->m_frequency[0]->setText("123456.0");
    // Each too-long number gets its own box and becomes 0 in the records. Byte 4, the low
    // frequency byte of record 1, shows this.
    p.page.m_grid->m_lnb[4]->setText("123456.0");
    EXPECT_FALSE(p.Set());
    std::vector<std::string> boxes;
    for (const auto& shown : p.fx.Prompt().shown)
        boxes.push_back(shown.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Frequency error,over maximum!",
                                               "Frequency error,over maximum!", "parameter can not empty!"}));
    EXPECT_EQ(p.page.Logic().Records()[4], 0);
    EXPECT_FALSE(p.page.IsBusy());
    p.page.m_grid->m_frequency[0]->setText("11700");
    p.page.m_grid->m_lnb[4]->setText("10600");
    // With status 0 the device counts as offline: neither Set nor Get sends anything or starts a
    // wait.
    p.fx.Device()->status.store(0);
    EXPECT_FALSE(p.Set());
    p.page.OnGet();
    EXPECT_FALSE(p.fx.TakeSentPacket());
    EXPECT_FALSE(p.page.IsBusy());
}

TEST(DvbsSystemViewTest, SimulatedDeviceRoundTrip) {
    for (uint16_t type : {0x5103, 0x4125, 0x2103, 0x2133, 0x2143}) {
        // Each device type is paired with the page param its page variant uses.
        const int pageParam = type == 0x5103   ? 0
                              : type == 0x4125 ? 35
                              : type == 0x2103 ? 36
                              : type == 0x2133 ? 37
                                               : 39;
        DvbsPage p(pageParam, type);
        ReceiverSimDevice sim(type);
        auto reply = sim.Handle(0x70, {});
        ASSERT_TRUE(reply);
        p.Reply(reply->payload, reply->b);
        auto set = p.Set();
        ASSERT_TRUE(set) << type;
        const Bytes before = sim.TunerRecords();
        const Bytes block = sim.DvbsIpBlock();
        ASSERT_TRUE(sim.Handle(0x71, set->payload));
        // Writing an unedited form back leaves the simulated device's records as they were.
        EXPECT_EQ(sim.TunerRecords(), before) << type;
        // Only the variant that shows the IP area writes a new MAC into the block.
        if (pageParam != 35) {
            EXPECT_EQ(sim.DvbsIpBlock(), block) << type;
        }
    }
}

TEST(DvbsSystemViewTest, SharedBindingAndTimerBodies) {
    PageFixture fx(0x5103);
    // The placeholder page stands in for another page. SetDevice and OnTimer are used as bodies
    // that work on any page, not only on a CDVBSSystemView.
    CPlaceholderPage other("CEncoderVideoView");
    CDVBSSystemView::SetDevice(other, fx.Device());
    EXPECT_EQ(ReplyWindowOf(fx.Device()), static_cast<IReplyReceiver*>(&other));
    other.BeginWait(kWaitTimerId);
    other.SetTimer(66, 1000);
    // Timer id 66 is not the wait timer, so the wait stays.
    CDVBSSystemView::OnTimer(other, 66);  // other ids change nothing
    EXPECT_TRUE(other.IsBusy());
    CDVBSSystemView::OnTimer(other, kWaitTimerId);
    EXPECT_FALSE(other.IsBusy());
    // Running out of wait logs one "Operation timeout" event and sends no packet.
    EXPECT_EQ(fx.Events().Count("Operation timeout"), 1);
    EXPECT_FALSE(fx.PeekSentPacket().has_value());
}

}  // namespace tuner_pages_test
}  // namespace nms

namespace nms {
namespace tuner_pages_test {

Bytes TunerRecords(int count) {
    // The simulated device's type picks its record count: 0x2115 gives sixteen records, any other
    // count uses 0x2105 (eight). Both use 75-byte records.
    ReceiverSimDevice sim(count == 16 ? 0x2115 : 0x2105);
    return sim.TunerRecords();
}

struct Tuner8xPage {
    PageFixture fx;
    Cdvbs2_8xTuner page;
    explicit Tuner8xPage(uint16_t type = 0x2105) : fx(type) {
        fx.Bind(&page, 0);
        auto get = fx.TakeSentPacket();
        EXPECT_TRUE(get && get->command == 0x70 && get->payload.empty());
    }
    // Unlike the DVBS page, a read reply here ends the wait without a version request.
    void Reply(const Bytes& payload, uint8_t mode) {
        fx.FeedReply(0x70, payload, mode);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_FALSE(fx.TakeSentPacket());  // no version request follows
    }
    bool Shown(QWidget* w) { return w->isVisibleTo(&page); }
};

TEST(Tuner8xTest, AReadReplyAfterItsTimeOutIsShownOnceAndStartsNothing) {
    Tuner8xPage p(0x2115);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    const Bytes records = TunerRecords(16);
    // Mode 16 shows the tabs even though the reply is late. A late reply still sends nothing and
    // starts no wait.
    p.fx.FeedReply(0x70, records, 16);  // late: shown in its mode, nothing sent, no wait
    EXPECT_TRUE(p.Shown(p.page.m_grid->Tabs()));
    EXPECT_EQ(p.page.m_grid->m_frequency[1]->text(), "11720.000");
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_FALSE(p.fx.TakeSentPacket());
    // A second late copy is not taken: its mode 3 and zero bytes change neither the form nor the
    // mode.
    p.fx.FeedReply(0x70, Bytes(600, 0), 3);  // a second copy is not taken
    EXPECT_EQ(p.page.m_grid->m_frequency[1]->text(), "11720.000");
    EXPECT_EQ(p.page.Logic().Mode(), 16);
    // A write's late reply after a newer request does not end that request's wait.
    p.page.m_set->click();
    ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x71);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.m_get->click();
    ASSERT_EQ(p.fx.TakeSentPacket()->command, 0x70);
    // The timed-out write's acknowledgement leaves the newer Get's wait running.
    p.fx.FeedReply(0x71, {});
    EXPECT_TRUE(p.page.IsBusy());
    p.Reply(records, 16);
}

TEST(Tuner8xTest, SixteenChannelsOnTwoTabs) {
    Tuner8xPage p(0x2115);
    EXPECT_FALSE(p.Shown(p.page.m_grid->Tabs()));
    const Bytes records = TunerRecords(16);
    // Sixteen 75-byte records make 1200 bytes.
    ASSERT_EQ(records.size(), 1200u);
    p.Reply(records, 16);
    EXPECT_TRUE(p.Shown(p.page.m_grid->Tabs()));
    p.page.m_grid->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(p.page.m_grid->m_rowLabels[7]->text(), "16");
    // Row 0 on tab 1 is record 9 (index 8), so the frequency lands at 75 × 8 + 4. Switching back
    // to tab 0 keeps the edit for the Set.
    p.page.m_grid->m_frequency[0]->setText("12000");
    p.page.m_grid->Tabs()->setCurrentIndex(0);
    p.page.m_set->click();
    auto set = p.fx.TakeSentPacket();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->command, 0x71);
    Bytes expected = records;
    const uint32_t f = 12000000;
    for (int i = 0; i < 4; ++i)
        expected[75 * 8 + 4 + size_t(i)] = uint8_t(f >> (8 * i));
    EXPECT_EQ(set->payload, expected);
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(0x71, {});
    EXPECT_FALSE(p.page.IsBusy());
}

TEST(Tuner8xTest, CableAndTerrestrialLayouts) {
    Tuner8xPage p;
    Bytes records = TunerRecords(8);
    // Byte 11 of record 3 (index 2) holds 4, which the terrestrial layout shows as "1.7M".
    records[75 * 2 + 11] = 4;  // bandwidth 1.7M
    p.Reply(records, 3);
    // The cable list here reads "1024QAM", unlike the DVBS page's text.
    EXPECT_EQ(p.page.m_grid->m_first[0]->itemText(5), "1024QAM");
    EXPECT_FALSE(p.Shown(p.page.m_grid->m_lnb[0]));
    EXPECT_FALSE(p.Shown(p.page.m_grid->m_second[0]));
    EXPECT_FALSE(p.Shown(p.page.m_grid->m_captions[TunerGrid::kDiseqc]));
    EXPECT_EQ(p.page.m_grid->m_captions[TunerGrid::kFirst]->text(), "Polarization:");
    p.page.OnGet();
    p.fx.TakeSentPacket();
    // Mode 4 relabels both list columns and hides the symbol rates.
    p.Reply(records, 4);
    EXPECT_EQ(p.page.m_grid->m_captions[TunerGrid::kFirst]->text(), "Modulation Mode");
    EXPECT_EQ(p.page.m_grid->m_captions[TunerGrid::kSecond]->text(), "Bandwidth:");
    EXPECT_EQ(p.page.m_grid->m_second[2]->currentText(), "1.7M");
    EXPECT_FALSE(p.Shown(p.page.m_grid->m_symbol[0]));
    // The hidden symbol rates and LNB frequencies go back as received.
    p.page.m_set->click();
    auto set = p.fx.TakeSentPacket();
    ASSERT_TRUE(set);
    // The hidden symbol rates and LNB values go back exactly as read.
    EXPECT_EQ(set->payload, records);
    p.fx.FireTimer(&p.page, kWaitTimerId);  // the Set's acknowledgement does not come
    // A satellite reply restores the whole satellite layout.
    p.page.OnGet();
    p.fx.TakeSentPacket();
    p.Reply(records, 0);
    EXPECT_EQ(p.page.m_grid->m_captions[TunerGrid::kFirst]->text(), "Polarization:");
    EXPECT_EQ(p.page.m_grid->m_first[0]->itemText(0), "Hor.(18V)");
    EXPECT_TRUE(p.Shown(p.page.m_grid->m_lnb[0]));
    EXPECT_FALSE(p.Shown(p.page.m_grid->m_disable[0]));
}

TEST(Tuner8xTest, EmptyRecordsShortRepliesAndRefusedValues) {
    Tuner8xPage p;
    Bytes records = TunerRecords(8);
    records[75 * 5 + 0] = records[75 * 5 + 1] = records[75 * 5 + 2] = records[75 * 5 + 3] = 0;
    // Shorter than its mode's records: nothing changes, the wait goes on.
    p.fx.FeedReply(0x70, Bytes(records.begin(), records.begin() + 599), 8);
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(0x70, records, 16);  // 600 bytes are short for 16 channels
    EXPECT_TRUE(p.page.IsBusy());
    // The read is accepted in mode 3, even though record 6 (index 5) has a zero LNB.
    p.Reply(records, 3);
    p.page.m_set->click();
    EXPECT_FALSE(p.fx.TakeSentPacket());
    // The empty-record check refuses the Set because of that zero LNB.
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "parameter can not empty 2!");
    // Seven integer digits are too long for a frequency, so this refusal comes before the
    // empty-record check.
    p.page.m_grid->m_frequency[1]->setText("1234567");
    p.page.m_set->click();
    EXPECT_FALSE(p.fx.TakeSentPacket());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Frequency error,over maximum!");
}

TEST(Tuner8xTest, SimulatedDeviceKeepsWhatWasWritten) {
    ReceiverSimDevice sim(0x2105);
    Tuner8xPage p;
    auto reply = sim.Handle(0x70, {});
    p.Reply(reply->payload, reply->b);
    // Row 3 is record index 3; 30 Msym/s (30000 = 0x7530) is written little-endian at its bytes
    // 8-9, and the simulated device keeps it.
    p.page.m_grid->m_symbol[3]->setText("30");
    p.page.m_set->click();
    auto set = p.fx.TakeSentPacket();
    ASSERT_TRUE(set);
    sim.Handle(0x71, set->payload);
    EXPECT_EQ(sim.TunerRecords()[75 * 3 + 8], 0x30);
    EXPECT_EQ(sim.TunerRecords()[75 * 3 + 9], 0x75);
}

}  // namespace tuner_pages_test
}  // namespace nms
