// The HD encoders' video/audio pages: the one-channel page with its pixel list, input clicks and status,
// and the multi-channel page in each record version.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "page_fixture.h"
#include "pagebase/lamp.h"
#include "pages/encoder/encoder_hd4in1_view.h"
#include "pages/encoder/encoder_hd_av_view.h"
#include "pages/encoder/encoder_widgets.h"

namespace nms {
namespace hd_encoder_test {

using test::PageFixture;

// Builds an A/V block of kHdAvBlockSize bytes: each byte starts as 0x30 plus its index (truncated
// to a byte), the first seven bytes are overwritten by the fixed head, byte 14 is set to 1, and
// the pairs then overwrite single bytes. For example, AvBlock({{0, 3}, {1, 10}}) leaves the head
// except bytes 0 and 1, which become 3 and 10; later pairs win over earlier ones at the same
// index.
std::vector<uint8_t> AvBlock(std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> b(kHdAvBlockSize);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(0x30 + i);
    const uint8_t head[] = {0, 5, 3, 1, 1, 0, 8};
    std::copy(std::begin(head), std::end(head), b.begin());
    b[14] = 1;
    for (auto [at, v] : bytes)
        b[size_t(at)] = v;
    return b;
}

QComboBox* Combo(FormBinder& binder, const char* key) {
    return qobject_cast<QComboBox*>(binder.Control(key));
}

// A bound one-channel HD page that has already taken one read. The constructor drains the Get
// (0x60) and the request that follows its reply (0x02), so the next TakeSentPacket in a test sees
// only what that test caused.
struct AvPage {
    PageFixture fx{0x1105};
    CencoderHDav page;
    explicit AvPage(const std::vector<uint8_t>& block) {
        fx.Bind(&page, 0);
        auto get = fx.TakeSentPacket();
        EXPECT_EQ(get->command, 0x60);
        EXPECT_TRUE(page.IsBusy());
        fx.FeedReply(0x60, block);
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);  // then the version
    }
    // Clicks Set and returns the request it sent, or an empty optional when the page refused to
    // send, so callers can assert either way.
    std::optional<test::SentPacket> Set() {
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        return fx.TakeSentPacket();
    }
    // Builds a status reply (0x40): bytes 0 to 3 hold kbps low byte first, byte 4 the lock bits,
    // bytes 5 to 7 stay zero, and any text follows. For example, 12345 is 0x3039 and goes out as
    // 39 30 00 00, which the page shows as "12.345".
    void Status(uint32_t kbps, uint8_t locks, const std::string& text = {}) {
        std::vector<uint8_t> s(8, 0);
        for (int i = 0; i < 4; ++i)
            s[size_t(i)] = uint8_t(kbps >> (8 * i));
        s[4] = locks;
        s.insert(s.end(), text.begin(), text.end());
        fx.FeedReply(0x40, s);
    }
};

TEST(HdEncoderTest, BindAndShowReadTheBlockOnce) {
    PageFixture fx(0x1105);
    CencoderHDav page;
    fx.Bind(&page, 0);
    auto get = fx.TakeSentPacket();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->command, 0x60);
    EXPECT_TRUE(page.IsBusy());
    // The Get of the binding and the one of showing are one request and one wait.
    page.hide();
    page.show();
    EXPECT_FALSE(fx.TakeSentPacket());
    fx.FeedReply(0x60, AvBlock({}));
    EXPECT_FALSE(page.IsBusy());
    // This reply differs from the first only in byte 2; the combo still showing index 3 proves
    // that a reply after the wait has ended is ignored.
    fx.FeedReply(0x60, AvBlock({{2, 0}}));  // a late second reply is not taken
    EXPECT_EQ(Combo(page.Binder(), "audioBitrate")->currentIndex(), 3);
}

TEST(HdEncoderTest, PixelListFollowsTheInput) {
    {
        AvPage p(AvBlock({{0, 3}, {1, 10}}));
        QComboBox* pixel = p.page.PixelCombo();
        EXPECT_EQ(pixel->count(), 2);
        EXPECT_EQ(pixel->currentText(), "720*576*50i(P)");
        auto set = p.Set();
        ASSERT_TRUE(set);
        // A block whose input and pixel the page can show goes back byte for byte as it was read.
        EXPECT_EQ(set->payload, AvBlock({{0, 3}, {1, 10}}));
    }
    AvPage p(AvBlock({{1, 15}, {2, 9}, {5, 2}}));
    EXPECT_EQ(p.page.PixelCombo()->currentText(), "1920*1080*60i");
    EXPECT_EQ(Combo(p.page.Binder(), "audioBitrate")->currentIndex(), 5);
    EXPECT_EQ(ListSelection(p.page.Binder().Control("mode")), 0);
    auto set = p.Set();
    ASSERT_TRUE(set);
    // Set sends the page's own encoding of the controls, so bytes 1, 2 and 5, read as 15, 9 and 2,
    // go out as 3, 5 and 0.
    EXPECT_EQ(set->payload[1], 3);
    EXPECT_EQ(set->payload[2], 5);
    EXPECT_EQ(set->payload[5], 0);

    // An input click keeps the operator's other edits and moves the list and the audio interface.
    p.fx.FeedReply(0x61, {});
    Combo(p.page.Binder(), "profile")->setCurrentIndex(3);
    p.page.PixelCombo()->setCurrentIndex(9);  // 720*480*59.94i(N)
    auto radios = p.page.Binder().Control("input")->findChildren<QRadioButton*>();
    // Input 3 has a two-entry pixel list, so the pick falls back to entry 0. Clicking input 1
    // again at 375 brings back entry 9, which shows that the page keeps each input's pixel pick.
    radios[3]->click();
    EXPECT_EQ(p.page.PixelCombo()->count(), 2);
    EXPECT_EQ(p.page.PixelCombo()->currentIndex(), 0);
    EXPECT_EQ(Combo(p.page.Binder(), "profile")->currentIndex(), 3);
    EXPECT_EQ(Combo(p.page.Binder(), "audioInterface")->currentText(), "Audio");
    radios[1]->click();
    EXPECT_EQ(p.page.PixelCombo()->currentIndex(), 9);
    EXPECT_EQ(Combo(p.page.Binder(), "audioInterface")->currentText(), "SDI");
    set = p.Set();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->payload[0], 1);
    EXPECT_EQ(set->payload[1], 9);
    EXPECT_EQ(set->payload[3], 2);
    EXPECT_EQ(set->payload[4], 3);
}

TEST(HdEncoderTest, UnknownInputLeavesThePixelAsRead) {
    AvPage p(AvBlock({{0, 7}, {1, 4}, {4, 9}}));
    ASSERT_FALSE(p.fx.Prompt().shown.empty());
    // The box is shown while the block is read, before any Set. The empty pixel list means nothing
    // overwrites bytes 0, 1 or 4 on Set.
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "No this input!");
    EXPECT_EQ(p.page.PixelCombo()->count(), 0);
    auto set = p.Set();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->payload, AvBlock({{0, 7}, {1, 4}, {4, 9}}));  // nothing selected: bytes as read
}

TEST(HdEncoderTest, StatusShowsBitrateRangeLocksAndFormat) {
    AvPage p(AvBlock({{1, 11}}));
    // Timer 66 drives the status poll; firing it sends the 0x40 request that Status answers.
    ASSERT_TRUE(p.fx.FireTimer(&p.page, 66));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, 0x40);
    // The embedded NUL ends the format text, so "junk" never reaches m_format. The first sample
    // sets the bitrate, the minimum and the maximum together.
    p.Status(12345, 0x05, std::string("1080i50\0junk", 12));
    EXPECT_EQ(p.page.m_bitrate->text(), "12.345");
    EXPECT_EQ(p.page.m_max->text(), "12.345");
    EXPECT_EQ(p.page.m_min->text(), "12.345");
    // The first lamp picture (set bit) for an input with signal.
    EXPECT_FALSE(IsLampOn(p.page.m_locks[0]));
    EXPECT_TRUE(IsLampOn(p.page.m_locks[1]));
    EXPECT_FALSE(IsLampOn(p.page.m_locks[2]));
    EXPECT_TRUE(IsLampOn(p.page.m_locks[3]));
    EXPECT_TRUE(p.page.m_format->isVisibleTo(&p.page));
    EXPECT_EQ(p.page.m_format->text(), "1080i50");
    // The minimum and maximum only widen: 7 lowers the minimum to 0.007, and 20000 then raises the
    // maximum while the minimum stays put.
    p.Status(7, 0);
    EXPECT_EQ(p.page.m_bitrate->text(), "0.007");
    EXPECT_EQ(p.page.m_min->text(), "0.007");
    EXPECT_EQ(p.page.m_max->text(), "12.345");
    p.Status(20000, 0);
    EXPECT_EQ(p.page.m_max->text(), "20.000");
    // A short status changes only what arrived.
    p.fx.FeedReply(0x40, {0x10, 0x27});
    EXPECT_EQ(p.page.m_bitrate->text(), "20.000");
    // Hidden: no poll.
    p.page.hide();
    // FireTimer returns false when the page is hidden, so no poll request exists to take.
    EXPECT_FALSE(p.fx.FireTimer(&p.page, 66));
}

// ---- multi-channel ----

std::vector<uint8_t> Image(uint8_t version, uint8_t count, uint8_t channel) {
    // Builds a multi-channel record of kHd4ImageSize bytes from a repeating 0x20 + i % 90 pattern.
    // The first eight bytes are zero except count (6), version (7) and channel (8). Four PID pairs
    // at 209 to 216 are set to 0x21, 0x01, bytes 148 and 180 end the two names, and one of two
    // field layouts is filled depending on whether version is 3. Byte 11 carries the audio bitrate
    // in both layouts, as the tests at 481 and 671 show.
    std::vector<uint8_t> b(kHd4ImageSize);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(0x20 + i % 90);
    for (int i = 0; i < 8; ++i)
        b[size_t(i)] = 0;
    b[6] = count;
    b[7] = version;
    b[8] = channel;
    // Valid PIDs, names.
    for (int at : {209, 211, 213, 215})
        b[size_t(at)] = 0x21, b[size_t(at + 1)] = 0x01;
    b[143 + 5] = 0;
    b[175 + 5] = 0;
    if (version == 3) {
        b[10] = 5, b[11] = 192, b[12] = 0, b[13] = 1, b[14] = 1, b[15] = 40, b[16] = 4, b[17] = 1, b[18] = 20;
        b[23] = 0, b[24] = 1, b[25] = 1;
    } else {
        b[9] = 0, b[10] = 5, b[11] = 3, b[12] = 1, b[13] = 0, b[14] = 8, b[16] = 0, b[17] = 20;
    }
    return b;
}

struct Hd4Page {
    PageFixture fx;
    encoderHD4in1_av page;
    // The first Get has a nine-byte all-zero payload, so byte 8, the channel asked for, is 0
    // before any channel is picked.
    Hd4Page(uint16_t type, int pageParam) : fx(type) {
        fx.Bind(&page, pageParam);
        auto get = fx.TakeSentPacket();
        EXPECT_EQ(get->command, 0x60);
        EXPECT_EQ(get->payload, std::vector<uint8_t>(9, 0));
    }
    // Picks a channel of the list: its Get goes out.
    void Select(int channel) {
        page.m_channel->setCurrentIndex(channel);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is raised by hand to
        // reach the page's handler that sends the channel's Get.
        emit page.m_channel->activated(channel);
        auto get = fx.TakeSentPacket();
        ASSERT_TRUE(get);
        EXPECT_EQ(get->payload[8], channel);
    }
    std::optional<test::SentPacket> Set() {
        // Clearing the shown boxes first lets a test read only the boxes this Set raised.
        fx.Prompt().shown.clear();
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        return fx.TakeSentPacket();
    }
};

TEST(HdEncoderTest, MultiChannelVersion3RoundTripAndChannelCounts) {
    Hd4Page p(0x1855, 83);
    // The list starts with 8 entries and takes its length from each record's count byte: 12 here
    // and 4 after the record at 507.
    EXPECT_EQ(p.page.m_channel->count(), 8);
    p.fx.FeedReply(0x60, Image(3, 12, 0));
    EXPECT_EQ(p.page.m_channel->count(), 12);
    p.Select(9);
    std::vector<uint8_t> image = Image(3, 12, 9);
    image[11] = 200;  // no such bitrate: shown and sent as 192
    p.fx.FeedReply(0x60, image);
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.Logic().Version(), Hd4Version::kV3);
    EXPECT_EQ(p.page.m_channel->count(), 12);
    EXPECT_EQ(p.page.m_channel->currentIndex(), 9);
    EXPECT_EQ(Combo(p.page.Binder(), "audioBitrate")->currentText(), "192 kbps");
    EXPECT_EQ(Combo(p.page.Binder(), "level")->currentText(), "Level 4");
    EXPECT_EQ(p.page.m_inputText->text(), "(1)");
    EXPECT_TRUE(p.page.Binder().Control("volume")->isVisibleTo(&p.page));
    // A pixel entry of the version 3 list raises no version 0 complaint.
    Combo(p.page.Binder(), "pixel")->setCurrentIndex(0);
    emit Combo(p.page.Binder(), "pixel")->activated(0);
    EXPECT_TRUE(p.fx.Prompt().shown.empty());
    Combo(p.page.Binder(), "pixel")->setCurrentIndex(2);  // value 5, as read
    auto set = p.Set();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->command, 0x61);
    std::vector<uint8_t> expected = image;
    // The first eight bytes go out as zero even though the record's count and version sit at 6 and
    // 7, and byte 11 carries the shown 192 rather than the 200 that was read.
    std::fill_n(expected.begin(), 8, 0);
    expected[11] = 192;
    EXPECT_EQ(set->payload, expected);
    p.fx.FeedReply(0x61, {});
    EXPECT_FALSE(p.page.IsBusy());

    p.Select(1);
    p.fx.FeedReply(0x60, Image(3, 4, 1));
    EXPECT_EQ(p.page.m_channel->count(), 4);
}

// A record names its channel: another channel's record, in time or after the wait ran out, is not the
// read's, changes nothing and never moves the channel list; the read takes its own channel's record.
TEST(HdEncoderTest, MultiChannelTakesOnlyTheChannelItAsksFor) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "in time");
        Hd4Page p(0x1815, 83);
        // The late case ends the bind's Get wait by time-out instead of a reply, so Select can
        // still send its Get.
        if (late)
            p.fx.FireTimer(&p.page, kWaitTimerId);
        else
            p.fx.FeedReply(0x60, Image(3, 8, 0));
        p.Select(2);
        std::vector<uint8_t> other = Image(3, 8, 0);
        other[9] = 0x77;
        // A record naming channel 0 while channel 2 is awaited keeps the page busy. Byte 9 is
        // changed only so that taking it by mistake would show.
        p.fx.FeedReply(0x60, other);
        EXPECT_TRUE(p.page.IsBusy());
        EXPECT_EQ(p.page.m_channel->currentIndex(), 2);
        p.fx.FeedReply(0x60, Image(3, 8, 2));
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(p.page.m_channel->currentIndex(), 2);
        auto set = p.Set();
        ASSERT_TRUE(set);
        std::vector<uint8_t> expected = Image(3, 8, 2);
        std::fill_n(expected.begin(), 8, 0);
        EXPECT_EQ(set->payload, expected);
    }
}

TEST(HdEncoderTest, MultiChannelRefusesChannelsAndPidsItCannotTake) {
    Hd4Page p(0x1115, 0);
    // Channel byte 20 is refused, and the version stays kV0, which shows that no part of the
    // record was kept.
    p.fx.FeedReply(0x60, Image(3, 4, 20));
    ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(p.fx.Prompt().shown[0].text, "channel error: 20 > 16");
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.Logic().Version(), Hd4Version::kV0);  // the record was not taken

    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(0x60, Image(3, 4, 0));
    const struct {
        const char* key;
        const char* text;
        const char* message;
    } cases[] = {
        {"audioPid", "2000", "Audio PID:0X2000,Value range should be between 0-0X1FFF"},
        {"videoPid", "12345", "Video PID:0X12345,Value range should be between 0-0X1FFF"},
        {"pmtPid", "1g", "PMT PID:0X10,Value range should be between 0-0X1FFF"},
        {"pcrPid", "1fff", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        qobject_cast<QLineEdit*>(p.page.Binder().Control(c.key))->setText(c.text);
        auto set = p.Set();
        if (!c.message) {
            EXPECT_TRUE(set);
            break;
        }
        EXPECT_FALSE(set);
        ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(p.fx.Prompt().shown[0].text, c.message);
        qobject_cast<QLineEdit*>(p.page.Binder().Control(c.key))->setText("100");
    }
    // Ends the accepted Set's wait. With no channel picked, Set then sends nothing and shows
    // "Error 135".
    p.fx.FeedReply(0x61, {});
    p.page.m_channel->setCurrentIndex(-1);
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Error 135");

    // An empty reply: the board is missing.
    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    p.fx.TakeSentPacket();
    // An empty 0x60 reply still ends the wait (IsBusy turns false) but leaves no record behind for
    // Set.
    p.fx.FeedReply(0x60, {});
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Do not support this moudle");
    EXPECT_FALSE(p.page.IsBusy());
    // That read brought no record: Set asks for a Get and sends nothing.
    EXPECT_FALSE(p.Set());
    ASSERT_FALSE(p.fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
              "Please press 'Get' to read the device's settings before Set.");
}

// A read that brought no record the page can write back (the board answers empty, or names a channel
// beyond 16) keeps Set from writing; a whole record read again lets it write that record.
TEST(HdEncoderTest, MultiChannelSetWritesOnlyARecordItRead) {
    const struct {
        const char* what;
        std::vector<uint8_t> reply;
        const char* message;
    } cases[] = {
        {"empty", {}, "Do not support this moudle"},
        {"channel 20", Image(3, 4, 20), "channel error: 20 > 16"},
    };
    // Each case starts from a fresh page, so the Get prompt comes only from the failed read and
    // not from an earlier record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hd4Page p(0x1115, 0);
        p.fx.FeedReply(0x60, c.reply);
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, c.message);
        EXPECT_FALSE(p.Set());
        ASSERT_FALSE(p.fx.Prompt().shown.empty());
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
                  "Please press 'Get' to read the device's settings before Set.");
        QTest::mouseClick(p.page.m_get, Qt::LeftButton);
        p.fx.TakeSentPacket();
        p.fx.FeedReply(0x60, Image(3, 4, 0));
        auto set = p.Set();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->command, 0x61);
    }
}

TEST(HdEncoderTest, MarkedVersion0ShowsTheOutputFormatAndSizes) {
    Hd4Page p(0x4202, 0);
    // The bind's Get times out first so that the Select on this multi-channel page goes out on its
    // own.
    p.fx.FireTimer(&p.page, kWaitTimerId);
    p.Select(1);
    std::vector<uint8_t> image = Image(0, 0, 1);
    // With the marker at byte 0, version byte 7 = 3 is ignored and the record is read as version
    // 0.
    image[0] = kHd4Marker;
    image[7] = 3;  // not read behind the marker
    // The sizes are stored low byte first: 80 07 is 0x0780 = 1920 and 38 04 is 0x0438 = 1080. Byte
    // 135 = 2 picks the output format shown at 631.
    image[135] = 2, image[136] = 0x80, image[137] = 0x07, image[138] = 0x38, image[139] = 0x04;
    p.fx.FeedReply(0x60, image);
    EXPECT_EQ(p.page.Logic().Version(), Hd4Version::kV0);
    EXPECT_TRUE(p.page.Logic().Marker());
    EXPECT_EQ(Combo(p.page.Binder(), "outputFormat")->currentText(), "1280*720*50p");
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.Binder().Control("hSize"))->text(), "1920");
    EXPECT_EQ(qobject_cast<QLineEdit*>(p.page.Binder().Control("vSize"))->text(), "1080");
    EXPECT_EQ(p.page.m_channel->currentIndex(), 1);
    qobject_cast<QLineEdit*>(p.page.Binder().Control("vSize"))->setText("720");
    auto set = p.Set();
    ASSERT_TRUE(set);
    std::vector<uint8_t> expected = image;
    std::fill_n(expected.begin(), 8, 0);  // the marker is the device's, not sent back
    // 720 is 0x02d0, so the edited vSize comes back as d0 02 at bytes 138 and 139.
    expected[138] = 0xd0, expected[139] = 0x02;
    EXPECT_EQ(set->payload, expected);
}

TEST(HdEncoderTest, MultiChannelVersion1AndVersion0) {
    {
        Hd4Page p(0x1115, 0);
        // A version 1 record is kHd4V1ImageSize bytes long, and its PID pairs sit at 19 to 26
        // instead of the multi-channel record's 209 to 216.
        std::vector<uint8_t> reply(kHd4V1ImageSize);
        for (size_t i = 0; i < reply.size(); ++i)
            reply[i] = uint8_t(i);
        reply[7] = 1;
        reply[8] = 2, reply[9] = 1, reply[10] = 4, reply[11] = 1, reply[12] = 2, reply[13] = 7, reply[14] = 3;
        reply[19] = 0x21, reply[20] = 0x01, reply[21] = 0x22, reply[22] = 0x01, reply[23] = 0x23,
        reply[24] = 0x01;
        reply[25] = 0x24, reply[26] = 0x01, reply[27] = 1;
        reply[29 + 4] = 0, reply[61 + 4] = 0;
        p.fx.FeedReply(0x60, reply);
        EXPECT_EQ(p.page.Logic().Version(), Hd4Version::kV1);
        EXPECT_FALSE(p.page.m_channel->isVisibleTo(&p.page));
        EXPECT_EQ(Combo(p.page.Binder(), "sampling")->currentText(), "32KHz");
        auto set = p.Set();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->payload.size(), 93u);
        std::vector<uint8_t> expected = reply;
        // Only seven bytes are zeroed on the way back for version 1, against eight for the longer
        // record.
        std::fill_n(expected.begin(), 7, 0);
        EXPECT_EQ(set->payload, expected);
    }
    // The modulator's board variant 2: kbit/s and level_idc, and the 1080p warning.
    Hd4Page p(0x4101, 24);
    EXPECT_FALSE(p.page.m_channel->isVisibleTo(&p.page));
    std::vector<uint8_t> image = Image(0, 0, 0);
    image[11] = 224, image[14] = 41, image[16] = 2;
    image[9] = 1;  // SDI: no detected format
    p.fx.FeedReply(0x60, image);
    EXPECT_EQ(Combo(p.page.Binder(), "audioBitrateKbps")->currentText(), "224Kbps");
    EXPECT_EQ(Combo(p.page.Binder(), "levelIdc")->currentText(), "Level 4.1");
    EXPECT_EQ(p.page.m_inputLabel->text(), "SDI:");
    EXPECT_FALSE(p.page.m_inputText->isVisibleTo(&p.page));
    EXPECT_TRUE(p.page.Binder().Control("hue")->isVisibleTo(&p.page));
    Combo(p.page.Binder(), "pixel")->setCurrentIndex(1);
    emit Combo(p.page.Binder(), "pixel")->activated(1);
    // Picking pixel entry 1 warns at once on activation, before any Set. Entry 5 is chosen
    // afterwards so that the Set at 684 can go out.
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Don't support (1920*1080*60/59/50p) !");
    Combo(p.page.Binder(), "pixel")->setCurrentIndex(5);
    Combo(p.page.Binder(), "audioBitrateKbps")->setCurrentIndex(1);
    auto set = p.Set();
    ASSERT_TRUE(set);
    std::vector<uint8_t> expected = image;
    std::fill_n(expected.begin(), 8, 0);
    // Kbps entry 1 goes out as 128 at byte 11, and every other byte stays as read.
    expected[11] = 128;
    EXPECT_EQ(set->payload, expected);

    // A board that says it has four channels lets the operator pick one first.
    p.fx.FeedReply(0x61, {});
    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    p.fx.TakeSentPacket();
    // Channel byte 4 makes this variant show a list of 4 entries. No entry is picked yet, so Set
    // is refused with "Error 135" until Select.
    p.fx.FeedReply(0x60, Image(0, 0, 4));
    EXPECT_TRUE(p.page.m_channel->isVisibleTo(&p.page));
    EXPECT_EQ(p.page.m_channel->count(), 4);
    EXPECT_FALSE(p.Set());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Error 135");
    // Then a record names its channel: another channel's is not the one picked.
    p.Select(2);
    p.fx.FeedReply(0x60, Image(0, 0, 1));
    EXPECT_TRUE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_channel->currentIndex(), 2);
    p.fx.FeedReply(0x60, Image(0, 0, 2));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_channel->currentIndex(), 2);
}

}  // namespace hd_encoder_test
}  // namespace nms
