/*
 * Tests the IRD adapter pages (E1, DS3 and ASI distributor) through PageFixture. Bind shows the
 * page and may send its first Get. TakeSentPacket takes the one packet waiting in the send slot,
 * FeedReply delivers a device reply, and FireTimer fires the poll or wait timer, returning whether
 * it was running. Each test binds first, takes the opening Get, and only then feeds replies or
 * clicks buttons, because a packet left in the slot would be taken by the next check.
 */
#include "pages/ird/adapter_views.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/page_registry.h"
#include "page_fixture.h"
#include "pages/encoder/encoder_public_view.h"
#include "platform/resource_icons.h"

namespace nms {
namespace adapter_views_test {

using test::PageFixture;

// A lamp counts as lit only when its pixmap equals resource pixmap 213 pixel for pixel; any other
// image, or no pixmap at all, reads as off.
bool LampOn(const QLabel* lamp) {
    return lamp->pixmap().toImage() == PixmapById(213).toImage();
}

TEST(AdapterViewsTest, TheFolderPagesAreRegistered) {
    // IsPageRegistered only finds pages after RegisterBuiltPages has run, so it must come first.
    RegisterBuiltPages();
    for (const char* name :
         {"C4e1_asi", "CDS3AdapterView", "CASIDistributorView", "CStbKeyCtrl", "CCAMIRD_INPUT"})
        EXPECT_TRUE(IsPageRegistered(name)) << name;
}

// The E1 page's opening Get does not mark it busy, unlike the DS3 page's.
TEST(AdapterViewsTest, E1PageReadsPollsAndSetsTheMode) {
    PageFixture fx(0x5109);
    C4e1_asi page;
    fx.Bind(&page);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdAdapterGet);
    EXPECT_FALSE(page.IsBusy());
    fx.FeedReply(kCmdAdapterGet, {3});
    EXPECT_EQ(page.m_mode->currentText(), "3*E1");

    ASSERT_TRUE(fx.FireTimer(&page, kEncoderStatusTimerId));
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdAdapterStatus);
    // Little-endian words: 0x39,0x30,0,0 is 12345, shown as "12.345"; 0xe7,3,0,0 is 999, shown as
    // "0.999". Bits 0x10 set bit 4 only, so lamp 4 lights and lamp 0 stays dark.
    fx.FeedReply(kCmdAdapterStatus, {0x39, 0x30, 0, 0, 0xe7, 3, 0, 0, 0x10});
    EXPECT_EQ(page.m_asiToE1->text(), "12.345");
    EXPECT_EQ(page.m_e1ToAsi->text(), "0.999");
    EXPECT_FALSE(LampOn(page.m_lamps[0]));
    EXPECT_TRUE(LampOn(page.m_lamps[4]));

    // The list index is one below the mode sent, so index 3 goes out as mode 4.
    page.m_mode->setCurrentIndex(3);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload, std::vector<uint8_t>{4});
    EXPECT_TRUE(page.IsBusy());
    // A poll never replaces the set waiting in the send slot.
    EXPECT_TRUE(fx.FireTimer(&page, kEncoderStatusTimerId));
    EXPECT_FALSE(fx.TakeSentPacket());
    fx.FeedReply(kCmdAdapterSet, {});
    EXPECT_FALSE(page.IsBusy());

    // Once hidden, the E1 page stops its status poll, so the timer no longer fires.
    page.hide();
    EXPECT_FALSE(fx.FireTimer(&page, kEncoderStatusTimerId));
}

TEST(AdapterViewsTest, Ds3PageSendsTheProtocolsAndShowsTheLocks) {
    PageFixture fx(0x5101);
    CDS3AdapterView page;
    fx.Bind(&page);
    // The DS3 page is busy from Bind until its Get reply arrives.
    EXPECT_TRUE(page.IsBusy());
    std::vector<uint8_t> record(79, 0x55);
    record[45] = 6;
    record[46] = 1;
    fx.TakeSentPacket();
    fx.FeedReply(kCmdAdapterGet, record);
    EXPECT_FALSE(page.IsBusy());
    // Protocol index 6 is shown as "DS3-->7"; entry names count from one.
    EXPECT_EQ(page.m_asiToDs3->currentText(), "DS3-->7");
    EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);  // the version follows

    page.m_ds3ToAsi->setCurrentIndex(7);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    // Only bytes 45 and 46 come from the record; the 0x55 filler read is not written back, and the
    // rest of the 79 bytes go out as zero.
    std::vector<uint8_t> expected(79, 0);
    expected[45] = 6;
    expected[46] = 7;
    EXPECT_EQ(fx.TakeSentPacket()->payload, expected);
    fx.FeedReply(kCmdAdapterSet, {});

    // Bit 0 of the ninth byte locks DS3=>ASI only; ASI=>DS3 stays unlocked.
    fx.FeedReply(kCmdAdapterStatus, {0, 0, 0, 0, 0, 0, 0, 0, 0x01});
    EXPECT_EQ(page.m_ds3ToAsiLock->text(), "DS3=>ASI Lock ");
    EXPECT_TRUE(LampOn(page.m_ds3ToAsiLamp));
    EXPECT_EQ(page.m_asiToDs3Lock->text(), "ASI=>DS3 Unlock ");
    EXPECT_FALSE(LampOn(page.m_asiToDs3Lamp));
}

// Until the device has answered, the protocol lists show no protocol: none has been read yet.
// A Get whose reply brought no mode (empty) leaves Set asking for a Get, untouched or with a mode chosen,
// and the choice stays; a reply with the mode lets Set write again.
TEST(AdapterViewsTest, E1SetAfterAnEmptyGetReplyAsksForAGet) {
    PageFixture fx(0x5109);
    C4e1_asi page;
    fx.Bind(&page);
    ASSERT_EQ(fx.TakeSentPacket()->command, kCmdAdapterGet);
    fx.FeedReply(kCmdAdapterGet, {});
    EXPECT_EQ(page.m_mode->currentIndex(), -1);
    // Both an untouched list (-1) and a chosen entry (1) are refused with the same prompt, and the
    // choice is left as it was.
    for (int chosen : {-1, 1}) {
        page.m_mode->setCurrentIndex(chosen);
        const size_t shown = fx.Prompt().shown.size();
        QTest::mouseClick(page.m_set, Qt::LeftButton);
        EXPECT_FALSE(fx.TakeSentPacket()) << chosen;
        ASSERT_EQ(fx.Prompt().shown.size(), shown + 1) << chosen;
        EXPECT_EQ(test::LastBox(fx.Prompt()).text,
                  "Please press 'Get' to read the device's settings before Set.");
        EXPECT_EQ(page.m_mode->currentIndex(), chosen);
        EXPECT_FALSE(page.IsBusy());
    }
    QTest::mouseClick(page.m_get, Qt::LeftButton);
    ASSERT_EQ(fx.TakeSentPacket()->command, kCmdAdapterGet);
    // A reply carrying mode 2 makes the read count, so the untouched list now writes 2.
    fx.FeedReply(kCmdAdapterGet, {2});
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdAdapterSet);
    EXPECT_EQ(sent->payload, std::vector<uint8_t>{2});
}

TEST(AdapterViewsTest, Ds3ProtocolListsShowNothingBeforeTheRead) {
    PageFixture fx(0x5101);
    CDS3AdapterView page;
    fx.Bind(&page);
    ASSERT_EQ(fx.TakeSentPacket()->command, kCmdAdapterGet);
    // The list holds its 8 entries but has no selection until a read sets one.
    EXPECT_EQ(page.m_asiToDs3->count(), 8);
    EXPECT_EQ(page.m_asiToDs3->currentIndex(), -1);
    EXPECT_EQ(page.m_ds3ToAsi->currentIndex(), -1);
    EXPECT_EQ(page.m_asiToDs3->currentText(), "");
    EXPECT_EQ(page.m_ds3ToAsiLock->text(), "DS3=>ASI Unlock ");
    EXPECT_FALSE(LampOn(page.m_ds3ToAsiLamp));
    std::vector<uint8_t> record(79, 0);
    record[45] = 9;  // no such protocol: the list stays empty
    record[46] = 0;
    fx.FeedReply(kCmdAdapterGet, record);
    EXPECT_EQ(page.m_asiToDs3->currentIndex(), -1);
    EXPECT_EQ(page.m_ds3ToAsi->currentText(), "DS3-->1");
}

// Shown while the device is offline, the page reads nothing; once the device is online an untouched Set
// sends 0xFF for each protocol list without a selection, the rest of the 79 bytes zero.
TEST(AdapterViewsTest, Ds3SetBeforeAnyReadSendsNoProtocol) {
    PageFixture fx(0x5101);
    CDS3AdapterView page;
    // Status -1 marks the device offline, so Bind sends no Get and the page does not wait.
    fx.Device()->status.store(-1);
    fx.Bind(&page);
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_FALSE(page.IsBusy());
    fx.Device()->status.store(3);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    // Set is allowed even though nothing was read, unlike on the E1 page.
    EXPECT_EQ(sent->command, 0x34);
    std::vector<uint8_t> expected(79, 0);
    expected[45] = 0xff;
    expected[46] = 0xff;
    EXPECT_EQ(sent->payload, expected);
}

TEST(AdapterViewsTest, DistributorSwitchesInputsAndLightsTheOutput) {
    PageFixture fx(0x7101);
    CASIDistributorView page;
    fx.Bind(&page);
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdAdapterGet);
    // First byte 0 means automatic switching, which disables the input buttons. First byte 1 means
    // manual, and the second byte then picks input 1 (0) or input 2 (1).
    fx.FeedReply(kCmdAdapterGet, {0, 1});
    EXPECT_TRUE(page.m_autoSwitch->isChecked());
    EXPECT_FALSE(page.m_input1->isEnabled());
    fx.FeedReply(kCmdAdapterGet, {1, 0});
    EXPECT_TRUE(page.m_input1->isChecked());
    EXPECT_TRUE(page.m_input2->isEnabled());

    QTest::mouseClick(page.m_autoSwitch, Qt::LeftButton);
    page.m_input2->setChecked(true);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    // The distributor's Set does not wait for an acknowledgement, so the page is not busy
    // afterwards.
    EXPECT_EQ(fx.TakeSentPacket()->payload, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(page.IsBusy());

    page.hide();  // the distributor polls shown or not
    ASSERT_TRUE(fx.FireTimer(&page, kEncoderStatusTimerId));
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdAdapterStatus);
    std::vector<uint8_t> status(17, 0);
    // Output input 1 lights lamp 1 only; all-zero rate bytes show as "0.000 / 0.000".
    status[0] = 1;
    fx.FeedReply(kCmdAdapterStatus, status);
    EXPECT_TRUE(LampOn(page.m_lamp1));
    EXPECT_FALSE(LampOn(page.m_lamp2));
    EXPECT_EQ(page.m_rate1->text(), "0.000 / 0.000");
}

// A Get reply after its wait ran out is still shown, once, with the version request it asks for.
TEST(AdapterViewsTest, Ds3PageShowsALateGetOnce) {
    PageFixture fx(0x5101);
    CDS3AdapterView page;
    fx.Bind(&page);
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdAdapterGet);
    // The wait runs out with no reply, so busy ends before the reply comes.
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_FALSE(page.IsBusy());
    std::vector<uint8_t> record(79, 0);
    record[45] = 3;
    record[46] = 5;
    fx.FeedReply(kCmdAdapterGet, record);
    // Late indexes 3 and 5 are still shown, as "DS3-->4" and "DS3-->6", and one version request
    // follows.
    EXPECT_EQ(page.m_asiToDs3->currentText(), "DS3-->4");
    EXPECT_EQ(page.m_ds3ToAsi->currentText(), "DS3-->6");
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(fx.TakeSentPacket()->command, 0x02);
    EXPECT_FALSE(fx.TakeSentPacket());
    record[45] = 1;
    // The late Get was already taken, so this copy changes no list and sends nothing.
    fx.FeedReply(kCmdAdapterGet, record);  // a second copy is nobody's
    EXPECT_EQ(page.m_asiToDs3->currentText(), "DS3-->4");
    EXPECT_FALSE(fx.TakeSentPacket());
}

}  // namespace adapter_views_test
}  // namespace nms
