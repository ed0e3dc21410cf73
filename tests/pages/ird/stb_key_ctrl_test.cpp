#include "pages/ird/stb_key_ctrl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "page_fixture.h"

namespace nms {
namespace stb_key_ctrl_test {

using test::PageFixture;

void Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

struct StbPage {
    PageFixture fx{0x7201};
    CStbKeyCtrl page;
    StbPage() {
        fx.Bind(&page);
        fx.TakeSentPacket();  // the read that showing the page starts
        fx.FireTimer(&page, kWaitTimerId);
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& r : const_cast<PageFixture&>(fx).Prompt().shown)
            texts.push_back(r.text);
        return texts;
    }
};

TEST(StbKeyCtrlTest, KeyPressesBuildThePublicAndIndividualSequences) {
    StbPage p;
    p.page.m_keyDelay->setText("250");
    p.page.m_numDelay->setText("1000");
    p.page.m_publicCheck->setChecked(true);
    Click(p.page.KeyButton(5));   // Ok
    Click(p.page.KeyButton(12));  // 0
    EXPECT_EQ(p.page.Form().publicCode, "05020c0a");
    EXPECT_EQ(p.page.Form().publicCommand, "Ok,0");

    p.page.m_publicCheck->setChecked(false);
    p.page.m_individualCheck->setChecked(true);
    p.page.m_keyDelay->setText("500");
    Click(p.page.KeyButton(1));   // Up
    Click(p.page.KeyButton(17));  // 5
    EXPECT_EQ(p.page.IndividualNames(), "Up,5");

    p.page.m_publicCheck->setChecked(true);
    Click(p.page.KeyButton(2));
    p.page.m_publicCheck->setChecked(false);
    p.page.m_keyDelay->setText("0");
    Click(p.page.KeyButton(15));
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{"Please only choice Public Cmd or Private Cmd to set",
                                                      "Please set key delay first!"}));
    EXPECT_EQ(p.page.IndividualNames(), "Up,5");
}

// Keys beyond a sequence's area are refused with a message: 48 public keys, 22 keys or 127 characters a
// set-top box. A device's 22 x Right (131 characters) is taken from the list whole key by whole key,
// never as a cut name that would be committed as another key.
TEST(StbKeyCtrlTest, SequencesStayWithinTheirLimits) {
    StbPage p;
    p.page.m_keyDelay->setText("500");
    p.page.m_publicCheck->setChecked(true);
    for (int i = 0; i < 49; ++i)
        Click(p.page.KeyButton(5));  // Ok
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{"The public command holds at most 48 keys."}));
    EXPECT_EQ(p.page.Form().publicCode.size(), 4u * 48);

    p.page.m_publicCheck->setChecked(false);
    p.page.m_individualCheck->setChecked(true);
    for (int i = 0; i < 22; ++i)
        Click(p.page.KeyButton(4));  // Right
    EXPECT_EQ(p.Messages().back(), "A set-top box command holds at most 127 characters.");
    std::string twentyOne;
    for (int i = 0; i < 21; ++i)
        twentyOne += i ? ",Right" : "Right";
    EXPECT_EQ(p.page.IndividualNames(), twentyOne);
    Click(p.page.KeyButton(17));  // 5: 127 characters
    Click(p.page.KeyButton(17));
    EXPECT_EQ(p.Messages().back(), "A set-top box command holds at most 22 keys.");
    EXPECT_EQ(p.page.IndividualNames(), twentyOne + ",5");
    EXPECT_EQ(p.page.IndividualNames().size(), 127u);

    // The device holds 22 x Right for STB 1.
    Click(p.page.m_read);
    p.fx.TakeSentPacket();
    p.fx.FeedReply(kCmdStbGetBase, std::vector<uint8_t>(kStbBaseSize, 0));
    p.fx.TakeSentPacket();
    std::vector<uint8_t> table(1 + kStbTableSize, 0);
    table[0] = 1;
    for (int k = 0; k < kStbSlotPairs; ++k)
        table[size_t(1 + 2 * k)] = 4, table[size_t(2 + 2 * k)] = 5;
    p.fx.FeedReply(kCmdStbGetTable, table);
    p.fx.TakeSentPacket();
    table[0] = 2;
    std::fill(table.begin() + 1, table.end(), 0);
    p.fx.FeedReply(kCmdStbGetTable, table);
    ASSERT_EQ(p.page.m_stbList->topLevelItemCount(), 1);
    QTreeWidgetItem* row = p.page.m_stbList->topLevelItem(0);
    p.page.m_stbList->setCurrentItem(row);
    emit p.page.m_stbList->itemClicked(row, 0);
    EXPECT_EQ(p.page.IndividualNames(), twentyOne);
    p.page.m_stbCombo->setCurrentIndex(0);
    p.page.OnStbSelChange();
    EXPECT_EQ(p.page.IndividualNames(), twentyOne);
}

TEST(StbKeyCtrlTest, KeyMapAndStbRowsAreEdited) {
    StbPage p;
    Click(p.page.KeyButton(8));  // Vol+ into the key map editor
    p.page.m_keyValue->setText("12345");
    Click(p.page.m_setKey);
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{"Key length must be 6 characters!"}));
    p.page.m_keyValue->setText("00ab12");
    Click(p.page.m_setKey);
    ASSERT_EQ(p.page.Form().keyMap.size(), 1u);
    EXPECT_EQ(p.page.Form().keyMap[0].name, "Vol+");
    EXPECT_EQ(p.page.m_keyList->topLevelItemCount(), 1);

    p.page.m_stbCombo->setCurrentIndex(6);  // STB 7 has no row: no names
    p.page.OnStbSelChange();
    EXPECT_EQ(p.page.IndividualNames(), "");
    Click(p.page.m_setIndividual);
    ASSERT_EQ(p.page.Form().stbCommands.size(), 1u);
    EXPECT_EQ(p.page.Form().stbCommands[0].stb, "7");
    EXPECT_EQ(p.page.Form().stbCommands[0].command, "");
}

// A base record read from the device starts the editors over: the key map, both public texts and the
// individual names being edited give way to what the device holds.
TEST(StbKeyCtrlTest, AReadBaseRecordEmptiesTheSequencesBeingEdited) {
    StbPage p;
    p.page.m_keyDelay->setText("500");
    p.page.m_publicCheck->setChecked(true);
    Click(p.page.KeyButton(6));  // Menu
    p.page.m_publicCheck->setChecked(false);
    p.page.m_individualCheck->setChecked(true);
    Click(p.page.KeyButton(1));   // Up
    Click(p.page.KeyButton(14));  // 2
    ASSERT_EQ(p.page.IndividualNames(), "Up,2");
    ASSERT_EQ(p.page.Form().publicCommand, "Menu");

    Click(p.page.m_read);
    ASSERT_EQ(p.fx.TakeSentPacket()->command, kCmdStbGetBase);
    std::vector<uint8_t> base(kStbBaseSize, 0);
    base[0] = 0x18;  // Up
    base[96] = 0xf4, base[97] = 1;
    p.fx.FeedReply(kCmdStbGetBase, base);
    EXPECT_EQ(p.page.IndividualNames(), "");
    EXPECT_EQ(p.page.Form().publicCommand, "");
    EXPECT_EQ(p.page.Form().publicCode, "");
    ASSERT_EQ(p.page.m_keyList->topLevelItemCount(), 1);
    EXPECT_EQ(p.page.m_keyList->topLevelItem(0)->text(1), "000018");
    EXPECT_EQ(p.page.m_keyDelay->text(), "500");
}

TEST(StbKeyCtrlTest, ReadAndCommitChainsGoThroughTheDevice) {
    PageFixture fx(0x7201);
    CStbKeyCtrl page;
    fx.Bind(&page);
    auto sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdStbGetBase);
    EXPECT_TRUE(page.IsBusy());
    std::vector<uint8_t> base(kStbBaseSize, 0);
    base[4] = 0x22;  // Down
    base[96] = 100;
    fx.FeedReply(kCmdStbGetBase, base);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdStbGetTable);
    EXPECT_EQ(sent->payload[0], 1);
    ASSERT_EQ(page.m_keyList->topLevelItemCount(), 1);
    EXPECT_EQ(page.m_keyList->topLevelItem(0)->text(1), "000022");
    EXPECT_EQ(page.m_keyDelay->text(), "100");
    std::vector<uint8_t> table(1 + kStbTableSize, 0);
    table[0] = 1;
    table[1 + kStbSlotSize] = 4;  // STB 2: Right
    fx.FeedReply(kCmdStbGetTable, table);
    table[0] = 2;
    table[1 + kStbSlotSize] = 0;
    fx.FeedReply(kCmdStbGetTable, table);
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.m_stbList->topLevelItemCount(), 1);
    EXPECT_EQ(page.m_stbList->topLevelItem(0)->text(1), "Right");

    // Commit sends back what was read.
    fx.TakeSentPacket();
    Click(page.m_commit);
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdStbSetBase);
    EXPECT_EQ(sent->payload[4], 0x22);
    EXPECT_EQ(sent->payload[92], 2);
    fx.FeedReply(kCmdStbSetBase, {});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->payload[1 + kStbSlotSize], 4);

    // The wait runs out and the reply comes late: the commit goes on with table 2, under a wait of its own.
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_EQ(fx.Events().Texts().back(), "Operation timeout");
    fx.FeedReply(kCmdStbSetTable, {});
    sent = fx.TakeSentPacket();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->command, kCmdStbSetTable);
    EXPECT_EQ(sent->payload[0], 2);
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(kCmdStbSetTable, {});
    EXPECT_FALSE(page.IsBusy());
    EXPECT_FALSE(fx.TakeSentPacket());

    // A read whose table 2 never comes: Commit would write that table empty, so it asks for a read.
    Click(page.m_read);
    fx.TakeSentPacket();
    fx.FeedReply(kCmdStbGetBase, base);
    fx.TakeSentPacket();
    table[0] = 1;
    fx.FeedReply(kCmdStbGetTable, table);
    ASSERT_EQ(fx.TakeSentPacket()->payload[0], 2);
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    Click(page.m_commit);
    EXPECT_FALSE(fx.TakeSentPacket());
    EXPECT_EQ(test::LastBox(fx.Prompt()).text,
              "Please press 'Read' to read the device's settings before Set.");
}

TEST(StbKeyCtrlTest, KeyFilesSaveAndLoadBack) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("stb_key_ctrl_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    StbPage p;
    p.page.m_keyDelay->setText("300");
    p.page.m_stbCombo->setCurrentIndex(4);
    p.page.m_individualCheck->setChecked(true);
    Click(p.page.KeyButton(6));
    Click(p.page.m_setIndividual);
    p.fx.Prompt().fileAnswers = {(dir / "keys").string()};
    Click(p.page.m_saveLocal);
    ASSERT_TRUE(std::filesystem::exists(dir / "keys.ir"));

    StbPage q;
    q.fx.Prompt().fileAnswers = {(dir / "keys.ir").string(), (dir / "missing.ir").string()};
    Click(q.page.m_readLocal);
    ASSERT_EQ(q.page.Form().stbCommands.size(), 1u);
    EXPECT_EQ(q.page.Form().stbCommands[0].stb, "5");
    EXPECT_EQ(q.page.Form().stbCommands[0].command, "Menu");
    EXPECT_EQ(q.page.m_keyDelay->text(), "300");
    Click(q.page.m_readLocal);  // a file that is not there: said, nothing changes
    ASSERT_EQ(q.Messages().size(), 1u);
    EXPECT_EQ(q.page.Form().stbCommands.size(), 1u);
    std::filesystem::remove_all(dir);
}

// A file that holds no key file entry at all (binary data, megabytes of noise, an empty file) is said
// to be no key file and leaves the page as it was; a key file read in part gives what it holds.
TEST(StbKeyCtrlTest, AFileWithoutAKeyMapLeavesThePageAsItWas) {
    const auto dir = std::filesystem::temp_directory_path() / ("stb_key_noise_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream((dir / name).string(), std::ios::binary) << text;
        return (dir / name).string();
    };
    std::string noise(4 << 20, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const std::string binary(
        "\x7f"
        "ELF\x02\x01\x01\0\0\0[KeyMap\0Up=1\xff\xfe",
        24);

    StbPage p;
    p.page.m_keyDelay->setText("300");
    p.page.m_stbCombo->setCurrentIndex(4);
    p.page.m_individualCheck->setChecked(true);
    Click(p.page.KeyButton(6));
    Click(p.page.m_setIndividual);
    p.page.m_keyValue->setText("00a1b2");  // the key map row of "Menu"
    Click(p.page.m_setKey);
    ASSERT_EQ(p.page.Form().keyMap.size(), 1u);
    ASSERT_EQ(p.page.Form().stbCommands.size(), 1u);
    for (const std::string& path :
         {write("noise.ir", noise), write("binary.ir", binary), write("empty.ir", "")}) {
        const size_t shown = p.Messages().size();
        p.fx.Prompt().fileAnswers = {path};
        Click(p.page.m_readLocal);
        ASSERT_EQ(p.Messages().size(), shown + 1) << path;
        EXPECT_EQ(p.Messages().back(), "Cannot read " + path + ": it holds no key map.");
        EXPECT_EQ(p.page.Form().keyMap.size(), 1u) << path;
        EXPECT_EQ(p.page.Form().stbCommands.size(), 1u) << path;
        EXPECT_EQ(p.page.m_keyDelay->text(), "300") << path;
    }

    // Part of a key file: what it covers is taken, the rest emptied as a read does.
    p.fx.Prompt().fileAnswers = {write("part.ir", "[Separate]\r\nSTB9=Ok\r\n")};
    const size_t shown = p.Messages().size();
    Click(p.page.m_readLocal);
    EXPECT_EQ(p.Messages().size(), shown);
    EXPECT_TRUE(p.page.Form().keyMap.empty());
    ASSERT_EQ(p.page.Form().stbCommands.size(), 1u);
    EXPECT_EQ(p.page.Form().stbCommands[0].stb, "9");
    std::filesystem::remove_all(dir);
}

enum class Fault { kNone, kLate, kMissing, kTwice };

struct IrRun {
    std::vector<std::vector<uint8_t>> read;    // the read's requests: command, then payload
    std::vector<std::vector<uint8_t>> commit;  // the untouched Commit's requests
    std::vector<std::vector<uint8_t>> again;   // a second Commit after the first one's chain stopped
    std::string form;                          // key map and STB rows after the read
    std::string message;                       // what Commit showed instead of sending
};

// The device of the read: key "Up" coded 123456, power-on delay 3 s, key delay 500 ms, number delay
// 1200 ms; STB 2 presses "Right", STB 40 presses "5".
std::vector<uint8_t> IrDeviceReply(const test::SentPacket& sent) {
    if (sent.command == 0x33) {
        std::vector<uint8_t> base(196, 0);
        base[0] = 0x56, base[1] = 0x34, base[2] = 0x12;
        base[92] = 40;
        base[94] = 3;
        base[96] = 0xf4, base[97] = 0x01;
        base[98] = 0xb0, base[99] = 0x04;
        return base;
    }
    if (sent.command == 0x45 && !sent.payload.empty()) {
        std::vector<uint8_t> table(1 + 1408, 0);
        table[0] = sent.payload[0];
        if (sent.payload[0] == 1)
            table[1 + 44] = 0x04, table[1 + 45] = 0x05;
        else
            table[1 + 44 * 7] = 0x11, table[1 + 44 * 7 + 1] = 0x0c;
        return table;
    }
    return {};  // 0x34 and 0x55 are acknowledged without payload
}

// Answers the page's requests one by one; exchange `at` of the chain meets the fault. Returns the
// requests the page sent (the version request left out).
std::vector<std::vector<uint8_t>> IrPump(StbPage& p, Fault fault, int at) {
    std::vector<std::vector<uint8_t>> sent;
    for (int exchange = 0; auto request = p.fx.TakeSentPacket();) {
        if (request->command == 2)
            continue;
        std::vector<uint8_t> r = {request->command};
        r.insert(r.end(), request->payload.begin(), request->payload.end());
        sent.push_back(r);
        const bool hit = exchange++ == at;
        if (hit && fault == Fault::kMissing) {
            p.fx.FireTimer(&p.page, kWaitTimerId);
            break;
        }
        if (hit && fault == Fault::kLate) {
            EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId)) << "the wait ran at exchange " << at;
        }
        const std::vector<uint8_t> reply = IrDeviceReply(*request);
        p.fx.FeedReply(request->command, reply);
        if (hit && fault == Fault::kTwice)
            p.fx.FeedReply(request->command, reply);
    }
    return sent;
}

// A read, then an untouched Commit, with the fault in the read (inCommit false) or in the commit.
IrRun RunIr(Fault fault, int at, bool inCommit) {
    IrRun run;
    StbPage p;
    Click(p.page.m_read);
    run.read = IrPump(p, inCommit ? Fault::kNone : fault, at);
    for (QTreeWidget* list : {p.page.m_keyList, p.page.m_stbList})
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            run.form += list->topLevelItem(row)->text(0).toStdString() + "=" +
                        list->topLevelItem(row)->text(1).toStdString() + ";";
    const size_t shown = p.fx.Prompt().shown.size();
    Click(p.page.m_commit);
    run.commit = IrPump(p, inCommit ? fault : Fault::kNone, at);
    if (p.fx.Prompt().shown.size() > shown)
        run.message = test::LastBox(p.fx.Prompt()).text;
    if (inCommit && fault == Fault::kMissing) {
        Click(p.page.m_commit);
        run.again = IrPump(p, Fault::kNone, -1);
    }
    return run;
}

// Every exchange of the read and of the commit late, missing or answered twice. A late reply carries its
// chain on as in time (same requests, same rows, same records committed); a copy of a reply (the table
// number names table 1 again while table 2 is asked for; an acknowledgement twice) changes nothing. A
// read that stopped part-way leaves Commit asking for a read with nothing sent; a commit that stopped is
// sent whole again by the next Commit.
TEST(StbKeyCtrlTest, EveryExchangeOfReadAndCommitLateMissingOrTwice) {
    const IrRun inTime = RunIr(Fault::kNone, -1, false);
    ASSERT_EQ(inTime.read.size(), 3u);
    EXPECT_EQ(inTime.read[0], (std::vector<uint8_t>{0x33, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(inTime.read[1], (std::vector<uint8_t>{0x45, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(inTime.read[2], (std::vector<uint8_t>{0x45, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(inTime.form, "Up=123456;2=Right;40=5;");
    // The commit writes back what was read: 0x34 with the base record, 0x55 with each table.
    ASSERT_EQ(inTime.commit.size(), 3u);
    std::vector<uint8_t> base(1 + 196, 0);
    base[0] = 0x34;
    base[1] = 0x56, base[2] = 0x34, base[3] = 0x12;
    base[1 + 92] = 40;
    base[1 + 94] = 3;
    base[1 + 96] = 0xf4, base[1 + 97] = 0x01;
    base[1 + 98] = 0xb0, base[1 + 99] = 0x04;
    EXPECT_EQ(inTime.commit[0], base);
    std::vector<uint8_t> table1(2 + 1408, 0), table2(2 + 1408, 0);
    table1[0] = table2[0] = 0x55;
    table1[1] = 1, table2[1] = 2;
    table1[2 + 44] = 0x04, table1[2 + 45] = 0x05;
    table2[2 + 44 * 7] = 0x11, table2[2 + 44 * 7 + 1] = 0x0c;
    EXPECT_EQ(inTime.commit[1], table1);
    EXPECT_EQ(inTime.commit[2], table2);

    for (int at = 0; at < 3; ++at) {
        for (const Fault fault : {Fault::kLate, Fault::kTwice}) {
            const char* what = fault == Fault::kLate ? "late" : "twice";
            const IrRun read = RunIr(fault, at, false);
            EXPECT_EQ(read.read, inTime.read) << what << " in the read at " << at;
            EXPECT_EQ(read.form, inTime.form) << what << " in the read at " << at;
            EXPECT_EQ(read.commit, inTime.commit) << what << " in the read at " << at;
            const IrRun commit = RunIr(fault, at, true);
            EXPECT_EQ(commit.commit, inTime.commit) << what << " in the commit at " << at;
        }
        const IrRun read = RunIr(Fault::kMissing, at, false);
        EXPECT_TRUE(read.commit.empty()) << "missing in the read at " << at;
        EXPECT_EQ(read.message, "Please press 'Read' to read the device's settings before Set.") << at;
        const IrRun commit = RunIr(Fault::kMissing, at, true);
        EXPECT_EQ(commit.commit.size(), size_t(at + 1)) << "missing in the commit at " << at;
        EXPECT_EQ(commit.again, inTime.commit) << "missing in the commit at " << at;
    }
}

// A table reply that names no table (empty, cut before its number, or another number than 1 and 2)
// answers the request: the read goes on to its end without a time-out. The table asked for was never
// read, so Commit asks for a read and sends nothing, whichever table it was.
TEST(StbKeyCtrlTest, ATableReplyNamingNoTableLeavesCommitAskingForARead) {
    const std::vector<uint8_t> emptyReply, otherTable = {5};
    for (const auto* unnamed : {&emptyReply, &otherTable}) {
        for (uint8_t asked = 1; asked <= 2; ++asked) {
            StbPage p;
            Click(p.page.m_read);
            while (auto request = p.fx.TakeSentPacket()) {
                if (request->command == 2)
                    continue;
                const bool hit = request->command == 0x45 && request->payload[0] == asked;
                p.fx.FeedReply(request->command, hit ? *unnamed : IrDeviceReply(*request));
            }
            EXPECT_FALSE(p.page.IsBusy()) << int(asked);
            const size_t shown = p.fx.Prompt().shown.size();
            Click(p.page.m_commit);
            EXPECT_FALSE(p.fx.TakeSentPacket()) << unnamed->size() << " for table " << int(asked);
            ASSERT_EQ(p.fx.Prompt().shown.size(), shown + 1);
            EXPECT_EQ(test::LastBox(p.fx.Prompt()).text,
                      "Please press 'Read' to read the device's settings before Set.");
        }
    }
}

// The commit's three requests are made when the operator presses Commit. Table 1's acknowledgement comes
// after the wait ran out:
// - edits made meanwhile (STB 40's row deleted, the key delay typed as 700) do not reach table 2, which
//   still carries STB 40's "5" (11 0c); the commit's end leaves the typed delay on the page, and the next
//   Commit sends it;
// - a key file read meanwhile ends the commit: the late acknowledgement sends nothing (no table 2 of the
//   file's key map with STB 33-64 as 00 00), and the operator learns that the device may hold part of it.
TEST(StbKeyCtrlTest, ACommitSendsWhatWasConfirmedAndAKeyFileReadEndsIt) {
    const std::string partWay =
        "The write did not finish: the device may hold part of the new settings and the rest was not sent. "
        "Press the button again to write them whole.";
    const auto told = [&](StbPage& p) {
        QCoreApplication::processEvents();  // the message is shown once the page's step is over
        const std::vector<std::string> texts = p.Messages();
        return std::count(texts.begin(), texts.end(), partWay);
    };
    const auto stb40 = [](const std::vector<uint8_t>& request) {
        // [0x55, table 2, slots...]: STB 40 is slot 8 of table 2.
        return std::vector<uint8_t>(request.begin() + 2 + 44 * 7, request.begin() + 2 + 44 * 7 + 2);
    };
    // Up to table 1 of the commit, its acknowledgement not come when the wait runs out.
    const auto commitToTable1 = [](StbPage& p) {
        Click(p.page.m_read);
        IrPump(p, Fault::kNone, -1);
        Click(p.page.m_commit);
        auto base = p.fx.TakeSentPacket();
        EXPECT_EQ(base->command, 0x34);
        p.fx.FeedReply(0x34, {});
        auto table1 = p.fx.TakeSentPacket();
        EXPECT_EQ(table1->command, 0x55);
        EXPECT_EQ(table1->payload[0], 1);
        EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    };

    {
        StbPage p;
        commitToTable1(p);
        p.page.m_stbList->setCurrentItem(p.page.m_stbList->topLevelItem(1));  // STB 40
        Click(p.page.m_delStb);
        ASSERT_EQ(p.page.m_stbList->topLevelItemCount(), 1);
        p.page.m_keyDelay->setText("700");
        p.fx.FeedReply(0x55, {});  // table 1's late acknowledgement
        auto table2 = p.fx.TakeSentPacket();
        ASSERT_TRUE(table2);
        EXPECT_EQ(table2->payload[0], 2);
        std::vector<uint8_t> request = {table2->command};
        request.insert(request.end(), table2->payload.begin(), table2->payload.end());
        EXPECT_EQ(stb40(request), (std::vector<uint8_t>{0x11, 0x0c}));
        p.fx.FeedReply(0x55, {});
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(p.page.m_keyDelay->text(), "700");  // typed after the time-out: kept
        EXPECT_EQ(told(p), 0);                        // the device took the whole commit
        Click(p.page.m_commit);
        auto base = p.fx.TakeSentPacket();
        ASSERT_TRUE(base);
        EXPECT_EQ(base->payload[96], 0xbc);  // 700 ms
        EXPECT_EQ(base->payload[97], 0x02);
    }
    {
        const auto dir =
            std::filesystem::temp_directory_path() / ("stb_key_commit_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "keys.ir").string();
        std::ofstream(path) << "[KeyMap]\nUp=654321\nPowerOnDelay=3\nKeyDelay=500\nNumDelay=1200\n"
                               "[Public]\nCMD=Up\n[Separate]\nSTB2=Right\n";
        StbPage p;
        commitToTable1(p);
        p.fx.Prompt().fileAnswers = {path};
        Click(p.page.m_readLocal);
        ASSERT_EQ(p.page.m_keyList->topLevelItem(0)->text(1), "654321");
        EXPECT_EQ(told(p), 1);
        p.fx.FeedReply(0x55, {});  // table 1's late acknowledgement: the commit is over
        EXPECT_FALSE(p.fx.TakeSentPacket());
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(told(p), 1);  // told once
        std::filesystem::remove_all(dir);
    }
}

}  // namespace stb_key_ctrl_test
}  // namespace nms
