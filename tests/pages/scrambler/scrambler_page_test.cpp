// The scrambler pages and their dialogs through the page fixture, against the simulated devices.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <random>

#include "app/page_registry.h"
#include "devices/atomic_file.h"
#include "devices/device_record.h"
#include "page_fixture.h"
#include "pagebase/lamp.h"
#include "pages/psi/ca_descriptor_dlg.h"
#include "pages/scrambler/ac_edit_dlg.h"
#include "pages/scrambler/ac_list_dlg.h"
#include "pages/scrambler/ac_table_dlg.h"
#include "pages/scrambler/check_tree_ctrl.h"
#include "pages/scrambler/qam4_sas_view.h"
#include "pages/scrambler/scramble_program_dlg.h"
#include "pages/scrambler/scramble_view.h"
#include "pages/scrambler/scrambler_qam_view.h"
#include "scrambler_device_sim.h"

namespace nms {
namespace scrambler_page_test {

// The AC entry dialog as the operator fills it: a name, its data, OK.
std::function<bool(CAcEditDlg&)> TypeAcEntry(const char* name, const char* data) {
    return [name, data](CAcEditDlg& e) {
        e.m_nameEdit->setText(name);
        e.m_dataEdit->setText(data);
        e.OnOK();
        return true;
    };
}

// The AC table dialog closed with OK as it opened.
bool KeepAcTable(CAcTableDlg& d) {
    d.OnInitDialog();
    d.OnOK();
    return true;
}

using test::PageFixture;
using test::ScramblerSimDevice;

TEST(CheckTreeCtrlTest, ThreeStatesFromATableOfClicks) {
    test::EnsureApplication();
    CCheckTreeCtrl tree;
    auto* item = new QTreeWidgetItem(&tree, {"item"});
    EXPECT_EQ(tree.GetCheckState(item), 0);
    EXPECT_EQ(tree.GetCheck(item, 1), 0);
    // Values outside 1..3 change nothing and still answer 1.
    EXPECT_EQ(tree.SetCheck(item, 0), 1);
    EXPECT_EQ(tree.SetCheck(item, 4), 1);
    EXPECT_EQ(tree.GetCheckState(item), 0);
    tree.SetCheck(item, 1);
    EXPECT_EQ(tree.SetCheck(item, 4), 1);
    EXPECT_EQ(tree.GetCheckState(item), 1);
    // GetCheck with the flag turns 2 into 3 and leaves 1 and 3.
    for (unsigned v : {1u, 3u}) {
        tree.SetCheck(item, v);
        EXPECT_EQ(tree.GetCheck(item, 1), int(v));
    }
    tree.SetCheck(item, 2);
    EXPECT_EQ(tree.GetCheck(item, 0), 2);
    EXPECT_EQ(tree.GetCheck(item, 1), 3);
    EXPECT_EQ(tree.GetCheckState(item), 3);

    // Clicks: the page hears the coming value first; three images cycle 1-2-3, two images 1-2.
    std::vector<int> heard;
    QObject::connect(&tree, &CCheckTreeCtrl::CheckImageClicked,
                     [&heard](QTreeWidgetItem*, int next) { heard.push_back(next); });
    const struct {
        int images, from;
        std::vector<int> after;
    } cases[] = {{3, 1, {2, 3, 1, 2}}, {2, 1, {2, 1, 2, 1}}, {3, 3, {1, 2, 3, 1}}};
    for (const auto& c : cases) {
        tree.SetImageCount(c.images);
        tree.SetCheck(item, unsigned(c.from));
        heard.clear();
        std::vector<int> seen;
        for (size_t k = 0; k < c.after.size(); ++k) {
            tree.ClickCheckImage(item);
            seen.push_back(tree.GetCheckState(item));
        }
        EXPECT_EQ(seen, c.after);
        EXPECT_EQ(heard, c.after);
    }
    // A real mouse click on the image advances; a click on the text does not.
    tree.SetImageCount(3);
    tree.SetCheck(item, 1);
    tree.resize(200, 100);
    tree.show();
    const QRect image = tree.CheckImageRect(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, image.center());
    EXPECT_EQ(tree.GetCheckState(item), 2);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(image.right() + 30, image.center().y()));
    EXPECT_EQ(tree.GetCheckState(item), 2);
    // An item without a value has no image to click.
    auto* plain = new QTreeWidgetItem(&tree, {"plain"});
    tree.ClickCheckImage(plain);
    EXPECT_EQ(tree.GetCheckState(plain), 0);
}

AcTableImage ThreeEntries(AcEcmBlock* ecm) {
    AcTableImage image{};
    PackAcEntries({{"one", {1}, 0x11}, {"two", {2}, 0x22}, {"three", {3}, 0x33}}, &image, ecm);
    return image;
}

TEST(AcListDlgTest, AddEditDeleteLoadAndSave) {
    PageFixture fx;
    AcEcmBlock ecm{};
    const AcTableImage image = ThreeEntries(&ecm);
    CAcListDlg dlg(1, image, ecm);
    EXPECT_EQ(dlg.m_title->text(), "Channel: 2 AC Table");
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_list->topLevelItem(2)->text(3), "33");

    // Add: typed upper case shows as typed.
    std::function<void(CAcEditDlg&)> fill;
    dlg.m_runEdit = [&fill](CAcEditDlg& d) {
        d.OnInitDialog();
        fill(d);
        d.OnOK();
        return d.result() == QDialog::Accepted;
    };
    fill = [](CAcEditDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Add AC");
        EXPECT_EQ(d.m_numberEdit->text(), "4");
        EXPECT_EQ(d.m_ecmEdit->text(), "1");
        d.m_nameEdit->setText("four");
        d.m_dataEdit->setText("0A1B");
    };
    dlg.OnAdd();
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 4);
    EXPECT_EQ(dlg.m_list->topLevelItem(3)->text(2), "0A1B");
    EXPECT_EQ(dlg.Records()[3].data, (std::vector<uint8_t>{0x0a, 0x1b}));

    // A refused entry keeps the entry dialog open: nothing is added.
    fill = [](CAcEditDlg& d) {
        d.m_nameEdit->setText("bad");
        d.m_dataEdit->setText("123");
    };
    dlg.OnAdd();
    EXPECT_EQ(dlg.m_list->topLevelItemCount(), 4);
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "AC value's length should be even number!");

    // Edit of row 1.
    dlg.m_list->setCurrentItem(dlg.m_list->topLevelItem(0));
    fill = [](CAcEditDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Edit AC");
        EXPECT_EQ(d.m_nameEdit->text(), "one");
        EXPECT_EQ(d.m_dataEdit->text(), "01");
        EXPECT_EQ(d.m_ecmEdit->text(), "11");
        d.m_nameEdit->setText("uno");
    };
    dlg.OnEdit();
    EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(1), "uno");

    // Delete the second of the rows: the following rows are renumbered; Cancel keeps it.
    dlg.m_list->setCurrentItem(dlg.m_list->topLevelItem(1));
    fx.Prompt().answers = {IDCANCEL};
    dlg.OnDelete();
    EXPECT_EQ(dlg.m_list->topLevelItemCount(), 4);
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "Sure to delete 'two' ?");
    EXPECT_EQ(test::LastBox(fx.Prompt()).caption, "Sure to delete");
    dlg.OnDelete();
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_list->topLevelItem(1)->text(0), "2");
    EXPECT_EQ(dlg.m_list->topLevelItem(1)->text(1), "three");

    // Save, then load the file back into another dialog: data in lower case now.
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("t.ac").toStdString();
    fx.Prompt().fileAnswers = {path};
    dlg.OnSave();
    EXPECT_EQ(fx.Prompt().fileRequests.back().fileName, "ac_info");
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 3072);
    CAcListDlg other(0, AcTableImage{}, AcEcmBlock{});
    fx.Prompt().fileAnswers = {path};
    other.OnLoad();
    ASSERT_EQ(other.m_list->topLevelItemCount(), 3);
    EXPECT_EQ(other.m_list->topLevelItem(2)->text(2), "0a1b");
    EXPECT_EQ(other.m_list->topLevelItem(2)->text(3), "1");

    // A file of 3073 bytes asks first; Cancel reads nothing.
    QFile longFile(QString::fromStdString(path));
    ASSERT_TRUE(longFile.open(QIODevice::Append));
    longFile.write("x", 1);
    longFile.close();
    CAcListDlg third(0, AcTableImage{}, AcEcmBlock{});
    const size_t boxes = fx.Prompt().shown.size();
    fx.Prompt().fileAnswers = {path};
    fx.Prompt().answers = {IDCANCEL};
    third.OnLoad();
    ASSERT_EQ(fx.Prompt().shown.size(), boxes + 1);
    EXPECT_EQ(test::LastBox(fx.Prompt()).caption, "File confirm");
    EXPECT_EQ(third.m_list->topLevelItemCount(), 0);

    // OK packs the list.
    dlg.OnOK();
    EXPECT_EQ(ReadAcEntries(dlg.Image(), dlg.Ecm()), dlg.Records());
}

TEST(AcListDlgTest, AFullTableRefusesAdd) {
    PageFixture fx;
    AcTableImage image{};
    AcEcmBlock ecm{};
    ASSERT_TRUE(PackAcEntries(
        std::vector<AcRecord>(8, AcRecord{std::string(127, 'n'), std::vector<uint8_t>(126, 1), 1}), &image,
        &ecm));
    CAcListDlg dlg(0, image, ecm);
    int runs = 0;
    dlg.m_runEdit = [&runs](CAcEditDlg& d) {
        ++runs;
        d.m_nameEdit->setText("n");
        d.m_dataEdit->setText(QString(60, 'a'));
        d.OnOK();
        return true;
    };
    dlg.OnAdd();  // 2042 bytes used: the new entry of 33 bytes does not fit
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(test::LastBox(fx.Prompt()).text, "AC length is full,please delete some old AC!");
    EXPECT_EQ(dlg.m_list->topLevelItemCount(), 8);
}

TEST(AcTableDlgTest, SaveHandsThePackedTableOverAndLoadsTheListDialogsFiles) {
    PageFixture fx;
    SasAcTableImage image{};
    ASSERT_TRUE(PackSasAcEntries({{"a", {0xab}, 1}, {"b", {0xcd, 0xef}, 1}, {"c", {1}, 1}}, &image));
    CAcTableDlg dlg;
    dlg.m_image = &image;
    dlg.m_table = 2;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_title->text(), "Channel: 3 AC Table");
    ASSERT_EQ(dlg.m_list->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.m_list->topLevelItem(1)->text(2), "CDEF");
    // Deleting the first of three rows leaves rows 1 and 2.
    dlg.m_list->setCurrentItem(dlg.m_list->topLevelItem(0));
    dlg.OnDelete();
    EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(0), "1");
    EXPECT_EQ(dlg.m_list->topLevelItem(1)->text(0), "2");
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("m.ac").toStdString();
    fx.Prompt().fileAnswers = {path};
    dlg.OnSave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), 3071);
    EXPECT_EQ(ReadSasAcEntries(image).size(), 2u);

    // A file of the access-criteria list dialog loads with its entries.
    AcTableImage other{};
    AcEcmBlock ecm{};
    ASSERT_TRUE(PackAcEntries({{"x", {1}, 7}, {"y", {2}, 8}, {"z", {3}, 9}}, &other, &ecm));
    const std::string listFile = QDir(dir.path()).filePath("l.ac").toStdString();
    ASSERT_TRUE(WriteFileAtomically(listFile, AcFileBytes(other, ecm), nullptr));
    CAcTableDlg again;
    again.m_image = &image;
    again.OnInitDialog();
    fx.Prompt().fileAnswers = {listFile};
    again.OnLoad();
    ASSERT_EQ(again.m_list->topLevelItemCount(), 3);
    EXPECT_EQ(again.m_list->topLevelItem(2)->text(1), "z");
    // Cancel after the load leaves the page's image as it was.
    again.reject();
    EXPECT_EQ(ReadSasAcEntries(image).size(), 2u);
}

struct QamPage {
    PageFixture fx{0x3102};
    ScramblerSimDevice sim{0x3102};
    Scrambler_qam page;
    QamPage() {
        fx.Bind(&page);
        fx.Pump(sim);  // showing the page reads everything
    }
};

TEST(ScramblerQamPageTest, ShowingReadsAndAnUntouchedSetWritesTheSame) {
    QamPage p;
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_TRUE(p.page.Timers().IsActive(kScramblerPollTimerId));
    QTreeWidgetItem* root = p.page.m_root;
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(0)->text(0), "NEWS-1");
    EXPECT_EQ(root->child(0)->child(0)->text(0), "Service ID:101");
    EXPECT_EQ(root->child(0)->child(1)->text(0), "PMT PID:0x100");
    EXPECT_EQ(root->child(0)->child(3)->text(0), "Mpeg2 Video");
    EXPECT_EQ(root->child(0)->child(3)->child(0)->text(0), "PID:0x101");
    EXPECT_EQ(p.page.m_tree->GetCheckState(root->child(0)), 2);
    EXPECT_EQ(p.page.m_tree->GetCheckState(root->child(1)->child(4)), 3);
    EXPECT_EQ(p.page.m_programName->text(), "NEWS-1");
    EXPECT_EQ(p.page.m_ecmgPort->text(), "5000");
    EXPECT_EQ(p.page.m_superCasId->text(), "4ad00000");
    EXPECT_EQ(p.page.m_acIndex->count(), 2);
    EXPECT_EQ(p.page.m_acIndex->itemText(0), "AC1-1");
    EXPECT_EQ(p.page.m_ecmPid->text(), "1001");
    EXPECT_EQ(p.page.m_tsId->text(), "257");

    const auto block = p.sim.Block();
    const auto programs = p.sim.Programs();
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.fx.Pump(p.sim);
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.sim.Block(), block);
    EXPECT_EQ(p.sim.Programs(), programs);
    EXPECT_EQ(p.fx.Events().Texts().back(), "Commit AC info succeed");
    EXPECT_TRUE(p.fx.Prompt().shown.empty());
}

TEST(ScramblerQamPageTest, EditsReachTheDevice) {
    QamPage p;
    // A click on program 3's box crosses all its elements; the AC index of program 1 becomes entry 2.
    QTreeWidgetItem* third = p.page.m_root->child(2);
    p.page.m_tree->ClickCheckImage(third);
    EXPECT_EQ(p.page.m_tree->GetCheckState(third), 3);
    EXPECT_EQ(p.page.m_tree->GetCheckState(third->child(5)), 3);
    p.page.m_acIndex->setCurrentIndex(1);
    p.page.m_ecmPid->setText("1x");
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "ECM PID should be 0-9,a-f or A-F!");
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
    p.page.m_ecmPid->setText("1abc");
    // CAS 2: the EMMG UDP port.
    p.page.OnSelChangeCasTab(1);
    EXPECT_EQ(p.page.m_slotBox->title(), "CAS: 2");
    EXPECT_EQ(p.page.m_ecmgPort->text(), "5001");
    p.page.m_emmgUdpPort->setText("7777");
    // The AC table of CAS 2 gets a third entry.
    p.page.m_runAcList = [](CAcListDlg& d) {
        d.m_runEdit = TypeAcEntry("new", "beef");
        d.OnAdd();
        d.OnOK();
        return true;
    };
    QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
    EXPECT_EQ(p.page.m_acIndex->count(), 3);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.fx.Pump(p.sim);
    const auto& block = p.sim.Block();
    EXPECT_EQ(block[142 + 1], 1);                           // slot 1, program 1: AC index 1
    EXPECT_EQ(block[13 + 2] | block[13 + 3] << 8, 0x1abc);  // and its ECM PID
    EXPECT_EQ(block[214 + 211] << 8 | block[214 + 212], 7777);
    const auto names = AcIndexNames([&] {
        AcTableImage image{};
        std::copy(p.sim.AcTables()[1].begin(), p.sim.AcTables()[1].end(), image.begin());
        return image;
    }());
    EXPECT_EQ(names.back(), "new");
    const auto& marks = p.sim.Marks();
    EXPECT_TRUE(marks[0x301 / 8] & (0x80 >> (0x301 % 8)));
}

TEST(ScramblerQamPageTest, SetWithoutARefusesAndStatusLightsLamps) {
    PageFixture fx(0x3102);
    Scrambler_qam page;
    fx.Bind(&page);
    // The read starts on show; the device does not answer and the wait runs out.
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdScrProgram);
    fx.FireTimer(&page, kWaitTimerId);
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    // The poll asks for the status; the reply lights ECMG1 and EMMG1 only.
    ASSERT_TRUE(fx.FireTimer(&page, kScramblerPollTimerId));
    EXPECT_EQ(fx.TakeSentPacket()->command, kCmdScrStatus);
    fx.FeedReply(kCmdScrStatus, {0x11, 0x03, 0xe8, 0x01, 0, 0, 0});
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_EQ(IsLampOn(page.m_linkLamps[size_t(bit)]), bit == 0 || bit == 4) << bit;
    EXPECT_EQ(page.m_root->text(0), "Program: 1 .504Mbps");
    EXPECT_FALSE(IsLampOn(page.m_asi1));
    EXPECT_TRUE(IsLampOn(page.m_asi2));
}

// Version words: byte 0 the software major, byte 1 the minor.
constexpr uint32_t kVersion1000 = 0x0010;
constexpr uint32_t kVersion0FFE = 0xFE0F;
constexpr uint32_t kVersion0600 = 0x0006;

struct StandAlonePage {
    PageFixture fx{0x3101};
    ScramblerSimDevice sim{0x3101};
    CScrambleView page;
    std::vector<uint8_t> commands;
    explicit StandAlonePage(uint32_t version = kVersion1000) {
        fx.Device()->version.store(version);
        fx.Bind(&page);
        Run();
    }
    // Answers every request, keeping the commands that went out.
    void Run() {
        for (const test::SentPacket& sent : fx.Pump(sim))
            commands.push_back(sent.command);
    }
};

TEST(ScrambleViewTest, ReadAndAnUntouchedSetWriteTheSame) {
    StandAlonePage p;
    EXPECT_EQ(p.commands, (std::vector<uint8_t>{0x21, 0x21, 0x24, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22,
                                                0x22, 0x40, 0x42, 0x02}));
    EXPECT_FALSE(p.page.IsBusy());
    ASSERT_EQ(p.page.m_root->childCount(), 2);
    EXPECT_EQ(p.page.m_root->child(0)->child(3)->text(0), "H.264 Video");
    EXPECT_EQ(p.page.m_root->child(0)->child(4)->text(0), "AAC Audio");
    EXPECT_EQ(p.page.m_tree->GetCheckState(p.page.m_root->child(1)->child(4)), 3);
    EXPECT_EQ(p.page.m_bitrate->text(), "38.500");
    EXPECT_EQ(p.page.m_tsId->text(), "801");
    EXPECT_FALSE(p.page.m_sdt->isChecked());
    EXPECT_TRUE(p.page.m_fixCw->isVisibleTo(&p.page));
    EXPECT_TRUE(p.page.m_fixCw->isChecked());
    EXPECT_TRUE(p.page.Timers().IsActive(kScramblerPollTimerId));

    const auto block = p.sim.Block();
    const auto programs = p.sim.Programs();
    const auto ts = p.sim.TsBlock();
    const auto cw = p.sim.CwTable();
    const auto marks = p.sim.Marks();
    const auto ac = p.sim.AcTables();
    p.commands.clear();
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.Run();
    EXPECT_EQ(p.commands, (std::vector<uint8_t>{0x25, 0x41, 0x43, 0x2f, 0x2f, 0x33, 0x33, 0x33, 0x33, 0x33,
                                                0x33, 0x33, 0x33}));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.sim.Block(), block);
    EXPECT_EQ(p.sim.Programs(), programs);
    EXPECT_EQ(p.sim.TsBlock(), ts);
    EXPECT_EQ(p.sim.CwTable(), cw);
    EXPECT_EQ(p.sim.Marks(), marks);
    EXPECT_EQ(p.sim.AcTables(), ac);
    const auto events = p.fx.Events().Texts();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "Commit CA info succeed");
    EXPECT_EQ(events.back(), "Commit AC info succeed");
}

TEST(ScrambleViewTest, VersionChoosesCodesAndMarks) {
    {
        StandAlonePage p(kVersion0FFE);
        p.commands.clear();
        QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
        p.Run();
        ASSERT_FALSE(p.commands.empty());
        EXPECT_EQ(p.commands.front(), 0x20);
        p.commands.clear();
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        p.Run();
        EXPECT_EQ(p.commands.back(), 0x23);
    }
    {
        StandAlonePage p(kVersion1000);
        p.commands.clear();
        QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
        p.Run();
        EXPECT_EQ(p.commands, (std::vector<uint8_t>{0x30, 0x31, 0x31, 0x02}));
    }
    {
        // Below 0x0610 a checked element goes back to the empty box; the program still cycles three marks.
        StandAlonePage p(kVersion0600);
        QTreeWidgetItem* video = p.page.m_root->child(0)->child(3);
        ASSERT_EQ(p.page.m_tree->GetCheckState(video), 2);
        p.page.m_tree->ClickCheckImage(video);
        EXPECT_EQ(p.page.m_tree->GetCheckState(video), 1);
        QTreeWidgetItem* program = p.page.m_root->child(0);
        EXPECT_EQ(p.page.m_tree->GetCheckState(program), 1);
        p.page.m_tree->ClickCheckImage(program);
        p.page.m_tree->ClickCheckImage(program);
        EXPECT_EQ(p.page.m_tree->GetCheckState(program), 3);
        EXPECT_EQ(p.page.m_tree->GetCheckState(video), 3);
    }
}

TEST(ScrambleViewTest, RefusalsAndShortReplies) {
    PageFixture fx(0x3101);
    CScrambleView page;
    fx.Device()->version.store(kVersion1000);
    fx.Bind(&page);
    EXPECT_EQ(fx.TakeSentPacket()->command, 0x21);
    fx.FireTimer(&page, kWaitTimerId);
    // Set right after binding: every port is 0.
    QTest::mouseClick(page.m_set, Qt::LeftButton);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text,
              "Please press 'Get' to update config. before your seting(can not set '0')");

    // A read whose 0x40 reply has 10 bytes: TS ID disabled and 0; the status needs exactly 3 bytes.
    ScramblerSimDevice sim(0x3101);
    QTest::mouseClick(page.m_refresh, Qt::LeftButton);
    fx.Pump(
        [&sim](const test::SimPacket& packet) {
            std::optional<test::SimReply> reply = sim.Handle(packet);
            if (reply && packet.command == 0x40)
                reply->payload.resize(10);
            return reply;
        },
        100);
    EXPECT_FALSE(page.m_tsId->isEnabled());
    EXPECT_EQ(page.m_tsId->text(), "0");
    ASSERT_TRUE(fx.FireTimer(&page, kScramblerPollTimerId));
    EXPECT_EQ(fx.TakeSentPacket()->command, 0x26);
    fx.FeedReply(0x26, {0xff, 0, 0, 0});
    EXPECT_FALSE(IsLampOn(page.m_linkLamps[0]));
    fx.FeedReply(0x26, {0x11, 0x03, 0xe8});
    EXPECT_TRUE(IsLampOn(page.m_linkLamps[0]));
    EXPECT_EQ(page.m_root->text(0), "Program: 1 .504Mbps");
}

// A read whose program replies come empty after a read that showed two programs: the tree keeps none of
// them, and Set is refused. A read whose TS and CW replies (0x40, 0x42) come empty: Set writes the rest and,
// once it ended, tells what it left out.
TEST(ScrambleViewTest, EmptyRepliesLeaveNoOldNamesAndSetTellsWhatItLeftOut) {
    StandAlonePage p;
    ASSERT_EQ(p.page.m_root->childCount(), 2);
    ASSERT_EQ(p.page.m_root->child(0)->text(0), "NEWS-1");
    const auto cutting = [&p](uint8_t command) {
        return [&p, command](const test::SimPacket& packet) {
            std::optional<test::SimReply> reply = p.sim.Handle(packet);
            if (reply && packet.command == command)
                reply->payload.clear();
            return reply;
        };
    };
    QTest::mouseClick(p.page.m_refresh, Qt::LeftButton);
    p.fx.Pump(cutting(0x21));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_root->childCount(), 0);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
    ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(p.fx.Prompt().shown[0].text,
              "Please press 'Get' to update config. before your seting(can not set '0')");

    for (const uint8_t empty : {uint8_t(0x40), uint8_t(0x42)}) {
        SCOPED_TRACE(int(empty));
        p.fx.Prompt().shown.clear();
        QTest::mouseClick(p.page.m_refresh, Qt::LeftButton);
        p.fx.Pump(cutting(empty));
        ASSERT_EQ(p.page.m_root->childCount(), 2);
        const auto ts = p.sim.TsBlock();
        const auto cw = p.sim.CwTable();
        p.commands.clear();
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        p.Run();
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(std::count(p.commands.begin(), p.commands.end(), uint8_t(empty + 1)), 0);
        EXPECT_EQ(p.sim.TsBlock(), ts);
        EXPECT_EQ(p.sim.CwTable(), cw);
        ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(p.fx.Prompt().shown[0].text,
                  empty == 0x40
                      ? "The TS ID, SDT and PID marks were not written: the device sent none when the "
                        "page read it. Press 'Refresh' to read them."
                      : "The fixed CWs were not written: the device sent none when the page read it. "
                        "Press 'Refresh' to read them.");
        EXPECT_EQ(p.fx.Events().Texts().back(), "Commit AC info succeed");
    }
}

// Edit CAT with its replies late, sent twice or missing: a CAT that comes after the wait ran out still opens
// the dialog and goes back on OK, a copy of it opens nothing more, and one that never comes leaves the page
// free for the next Edit CAT.
TEST(ScrambleViewTest, ACatReplyLateTwiceOrMissing) {
    StandAlonePage p;
    p.page.m_tree->setCurrentItem(p.page.m_root);
    p.page.m_runMenu = [](const QPoint&, bool) { return int(CScrambleView::ID_EDIT_CAT); };
    int dialogs = 0;
    p.page.m_runCaDialog = [&dialogs](CCaDescriptorDlg& d) {
        ++dialogs;
        d.OnInitDialog();
        d.OnOK();
        return true;
    };
    const QPoint root = p.page.m_tree->visualItemRect(p.page.m_root).center();
    p.page.OnContextMenu(root);
    auto read = p.fx.TakeSentPacket();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->command, 0x2d);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    auto cat = p.sim.Handle(read->command, read->b, read->c, read->payload);
    ASSERT_TRUE(cat.has_value());
    p.fx.FeedReply(0x2d, cat->payload);
    EXPECT_EQ(dialogs, 1);
    auto write = p.fx.TakeSentPacket();
    ASSERT_TRUE(write.has_value());
    EXPECT_EQ(write->command, 0x2e);
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(0x2d, cat->payload);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
    auto written = p.sim.Handle(write->command, write->b, write->c, write->payload);
    ASSERT_TRUE(written.has_value());
    p.fx.FeedReply(0x2e, written->payload);
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.sim.Cat(), write->payload);

    p.page.OnContextMenu(root);
    EXPECT_EQ(p.fx.TakeSentPacket()->command, 0x2d);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(dialogs, 1);
    p.page.OnContextMenu(root);
    p.Run();
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(p.page.IsBusy());
}

// Edit PMT of program 1 times out; Edit PMT of program 2; program 1's PMT comes then ([1, 1] before the
// section): it is not program 2's and opens nothing. Program 2's own opens the dialog with its section.
TEST(ScrambleViewTest, AnotherProgramsLatePmtIsNotTheEditedOnes) {
    StandAlonePage p;
    p.page.m_runMenu = [](const QPoint&, bool) { return int(CScrambleView::ID_EDIT_PMT); };
    std::vector<std::vector<uint8_t>> opened;
    p.page.m_runCaDialog = [&opened](CCaDescriptorDlg& d) {
        opened.emplace_back(d.m_section, d.m_section + d.m_sectionLength);
        return false;
    };
    QTreeWidgetItem* first = p.page.ProgramNode(1);
    QTreeWidgetItem* second = p.page.ProgramNode(2);
    ASSERT_TRUE(first && second);
    p.page.m_tree->setCurrentItem(first);
    p.page.OnContextMenu(p.page.m_tree->visualItemRect(first).center());
    auto one = p.fx.TakeSentPacket();
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->payload, (std::vector<uint8_t>{0x01, 0x01}));
    auto late = p.sim.Handle(one->command, one->b, one->c, one->payload);
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.m_tree->setCurrentItem(second);
    p.page.OnContextMenu(p.page.m_tree->visualItemRect(second).center());
    auto two = p.fx.TakeSentPacket();
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(two->payload, (std::vector<uint8_t>{0x01, 0x02}));
    p.fx.FeedReply(0x29, late->payload);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(p.page.IsBusy());
    auto own = p.sim.Handle(two->command, two->b, two->c, two->payload);
    ASSERT_TRUE(own.has_value());
    p.fx.FeedReply(0x29, own->payload);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], own->payload);
    EXPECT_FALSE(p.page.IsBusy());
}

TEST(ScrambleViewTest, CatAndProgramDialogs) {
    StandAlonePage p;
    // Edit CAT from the root's menu: the section goes to the dialog and comes back on OK.
    p.page.m_tree->setCurrentItem(p.page.m_root);
    p.page.m_runMenu = [](const QPoint&, bool onRoot) {
        EXPECT_TRUE(onRoot);
        return int(CScrambleView::ID_EDIT_CAT);
    };
    int sectionLength = 0;
    p.page.m_runCaDialog = [&sectionLength](CCaDescriptorDlg& d) {
        EXPECT_EQ(d.m_catFlag, 1);
        d.OnInitDialog();
        sectionLength = d.m_sectionLength;
        d.OnOK();
        return true;
    };
    p.page.OnContextMenu(p.page.m_tree->visualItemRect(p.page.m_root).center());
    p.Run();
    EXPECT_GT(sectionLength, 8);
    EXPECT_EQ(int(p.sim.Cat().size()), sectionLength);
    EXPECT_FALSE(p.page.IsBusy());

    // Edit Program: a 15-character CW and a name of 32 characters are refused; then a new name and CW.
    QTreeWidgetItem* program = p.page.m_root->child(1);
    p.page.m_tree->setCurrentItem(program);
    int runs = 0;
    p.page.m_runProgramDialog = [&runs, &p](CScrambleProgramDlg& d) {
        ++runs;
        d.OnInitDialog();
        EXPECT_EQ(d.m_cwEdit->text(), "2021222324252627");
        d.m_cwEdit->setText("202122232425262");
        d.OnOK();
        EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Need 8 Hex Value!");
        d.m_cwEdit->setText("00112233445566ff");
        d.m_nameEdit->setText(QString(32, 'n'));
        d.OnOK();
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.m_nameEdit->setText("Renamed");
        d.OnOK();
        return d.result() == QDialog::Accepted;
    };
    p.page.OnEditProgram();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(program->text(0), "Renamed");
    p.commands.clear();
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.Run();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.sim.Programs()[1].data() + 6)), "Renamed");
    EXPECT_EQ(p.sim.CwTable()[56 + 16 + 7], 0xff);
}

struct SasPage {
    PageFixture fx;
    ScramblerSimDevice sim;
    Cqam4_sas page;
    std::vector<uint8_t> commands;
    SasPage(uint16_t type, int pageParam, const test::ScramblerSimQuirks& quirks = {})
        : fx(type), sim(type, quirks) {
        fx.Bind(&page, pageParam);
        Run();
    }
    void Run() {
        for (const test::SentPacket& sent : fx.Pump(sim))
            commands.push_back(sent.command);
    }
};

TEST(Qam4SasPageTest, EveryVariantReadsAndWritesBackWhatItRead) {
    const struct {
        uint16_t type;
        int pageParam;
        int roots;
        const char* firstRoot;
    } cases[] = {{0x4144, 0, 4, "Channel A"},  {0x4154, 17, 4, "Channel A"},
                 {0x4164, 18, 4, "Channel A"}, {0x3104, 19, 1, "Output-program"},
                 {0x4125, 35, 4, "Channel A"}, {0x4117, 98, 1, "Channel A"},
                 {0x4236, 88, 1, "Channel A"}, {0x4153, 102, 4, "Output Channel 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageParam);
        SasPage p(c.type, c.pageParam);
        EXPECT_FALSE(p.page.IsBusy());
        ASSERT_GE(p.commands.size(), 9u);
        // The CAS block, then all eight AC halves before the first program request.
        EXPECT_EQ(p.commands[0], kCmdSasCas);
        EXPECT_EQ(std::vector<uint8_t>(p.commands.begin() + 1, p.commands.begin() + 9),
                  std::vector<uint8_t>(8, kCmdSasAcRead));
        EXPECT_EQ(p.commands[9], kCmdSasProgram);
        ASSERT_EQ(p.page.m_tree->topLevelItemCount(), c.roots);
        EXPECT_EQ(p.page.m_tree->topLevelItem(0)->text(0), c.firstRoot);
        EXPECT_EQ(p.page.m_ecmgPort->text(), "5000");
        EXPECT_EQ(p.page.m_acIndex->count(), 2);
        EXPECT_TRUE(p.page.Timers().IsActive(kSasStatusTimerId));
        const auto block = p.sim.CasBlock();
        const auto channels = p.sim.Channels();
        const auto outputs = p.sim.OutputRecords();
        const auto indexes = p.sim.AcIndexes();
        p.commands.clear();
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        p.Run();
        EXPECT_FALSE(p.page.IsBusy());
        ASSERT_FALSE(p.commands.empty());
        EXPECT_EQ(p.commands[0], kCmdSasWriteCas);
        EXPECT_EQ(p.sim.CasBlock(), block);
        EXPECT_EQ(p.sim.Channels(), channels);
        EXPECT_EQ(p.sim.OutputRecords(), outputs);
        EXPECT_EQ(p.sim.AcIndexes(), indexes);
        EXPECT_TRUE(p.fx.Prompt().shown.empty());
    }
}

TEST(Qam4SasPageTest, TreeClicksBecomeCodesAndChannelBits) {
    SasPage p(0x4154, 17);
    QTreeWidgetItem* a = p.page.m_tree->topLevelItem(0);
    ASSERT_EQ(a->childCount(), 2);
    QTreeWidgetItem* first = a->child(0);
    EXPECT_EQ(first->text(0), "NEWS-1");
    EXPECT_EQ(first->child(3)->text(0), "Mpeg2 Video");
    EXPECT_EQ(p.page.m_tree->GetCheckState(first), 2);
    EXPECT_EQ(p.page.m_tree->GetCheckState(a->child(1)), 3);
    // The program goes 2 -> 3: both streams crossed, code 2 each.
    p.page.m_tree->ClickCheckImage(first);
    EXPECT_EQ(p.page.m_tree->GetCheckState(first->child(4)), 3);
    // Channel B's program: its audio 1 -> 2, the program follows.
    QTreeWidgetItem* b = p.page.m_tree->topLevelItem(1)->child(0);
    p.page.m_tree->ClickCheckImage(b->child(4));
    EXPECT_EQ(p.page.m_tree->GetCheckState(b), 2);
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.Run();
    const auto& ch = p.sim.Channels();
    EXPECT_EQ(ch[0][0][90], 0xA);  // codes 2, 2
    EXPECT_EQ(ch[0][0][0], 0x11);  // channel bits kept
    EXPECT_EQ(ch[1][0][90], 0x4);  // stream 1 code 1
    EXPECT_EQ(ch[1][0][0], 0x12);  // channel B bit and bit 4
}

TEST(Qam4SasPageTest, OutputVariantEditsItsRecordsAndTheProbeFindsVariant88) {
    {
        SasPage p(0x4153, 102);
        EXPECT_EQ(p.page.m_group->count(), 2);
        EXPECT_EQ(p.page.m_group->itemText(1), "05-08");
        QTreeWidgetItem* out2 = p.page.m_tree->topLevelItem(1);
        ASSERT_EQ(out2->childCount(), 2);
        EXPECT_TRUE(out2->child(0)->text(0).startsWith("1:NEWS-1"));
        EXPECT_EQ(out2->child(0)->child(2)->text(0), "Mpeg2 Video:0x501");
        EXPECT_EQ(p.page.m_tree->GetCheckState(out2->child(1)), 1);
        // The clear program's first stream: code 1 and the scrambled flag.
        p.page.m_tree->ClickCheckImage(out2->child(1)->child(2));
        EXPECT_EQ(p.page.m_tree->GetCheckState(out2->child(1)->child(2)), 2);
        // The scrambled program, clicked under output 1: cleared everywhere.
        p.page.m_tree->ClickCheckImage(p.page.m_tree->topLevelItem(0)->child(0));
        EXPECT_EQ(p.page.m_tree->GetCheckState(out2->child(0)), 1);
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        p.Run();
        const auto& recs = p.sim.OutputRecords();
        EXPECT_EQ(recs[0][2], 0x00);  // bit 16 clear
        EXPECT_EQ(recs[0][93], 0x00);
        EXPECT_EQ(recs[1][2], 0x01);  // bit 16 set
        EXPECT_EQ(recs[1][93], 0x01);
    }
    {
        // An encoder-modulator of type 0x4208 is probed first; its answer 8 makes it variant 88.
        SasPage p(0x4208, 98);
        ASSERT_GE(p.commands.size(), 2u);
        EXPECT_EQ(p.commands[0], kCmdSasProgram);
        EXPECT_EQ(p.commands[1], kCmdSasCas);
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(p.page.Logic().Variant().pageParam, 88);
        QTreeWidgetItem* root = p.page.m_tree->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 3);
        EXPECT_EQ(root->child(1)->text(0), "Program-02");
        EXPECT_EQ(p.page.m_tree->GetCheckState(root->child(1)), 0);
        p.page.OnClickTree(root->child(1));
        EXPECT_EQ(p.page.m_acIndex->currentIndex(), 1);
        p.page.m_acIndex->setCurrentIndex(0);
        p.page.OnSelChangeAcIndex();
        QTest::mouseClick(p.page.m_set, Qt::LeftButton);
        p.Run();
        EXPECT_EQ(p.sim.AcIndexes()[4], 0);
    }
}

// The output list's program replies do not say the output group their request named ([10]). A group
// chosen after a program read's wait ran out starts a Get, whose first request (0x24) is of another
// command: the old group's program reply that comes then is not taken, and the new group's read takes its
// own replies only.
TEST(Qam4SasPageTest, TheOldGroupsLateProgramReplyIsNotTakenIntoTheNewGroupsRead) {
    SasPage p(0x4153, 102);
    p.page.OnGet();
    std::optional<test::SentPacket> sent;
    while ((sent = p.fx.TakeSentPacket()) && sent->command != kCmdSasProgram) {
        auto reply = p.sim.Handle(sent->command, sent->b, sent->c, sent->payload);
        ASSERT_TRUE(reply.has_value());
        p.fx.FeedReply(sent->command, reply->payload, reply->b, reply->c);
    }
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));  // group 01-04
    auto late = p.sim.Handle(sent->command, sent->b, sent->c, sent->payload);
    ASSERT_TRUE(late.has_value());
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.m_group->setCurrentIndex(1);
    p.page.OnSelChangeGroup();
    sent = p.fx.PeekSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->command, kCmdSasCas);
    p.fx.FeedReply(kCmdSasProgram, late->payload, late->b, late->c);
    EXPECT_EQ(p.fx.PeekSentPacket()->command, kCmdSasCas);
    EXPECT_EQ(p.page.Logic().OutputProgramCount(), 0);
    p.commands.clear();
    p.Run();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.Logic().OutputProgramCount(), 2);
    EXPECT_EQ(p.page.m_tree->topLevelItem(0)->text(0), "Output Channel 5");
}

TEST(Qam4SasPageTest, AcTableTransferRefusalsAndStatus) {
    SasPage p(0x4144, 0);
    // The AC table of CAS 2 gets an entry; OK sends both halves, under the page's wait.
    p.page.OnSelChangeCasTab(1);
    p.page.m_runAcTable = [](CAcTableDlg& d) {
        d.OnInitDialog();
        EXPECT_EQ(d.m_title->text(), "Channel: 2 AC Table");
        EXPECT_EQ(d.m_list->topLevelItemCount(), 2);
        d.m_runEdit = TypeAcEntry("extra", "c0de");
        d.OnAdd();
        d.OnOK();
        return true;
    };
    p.commands.clear();
    QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
    EXPECT_TRUE(p.page.IsBusy());
    p.Run();
    EXPECT_EQ(p.commands, (std::vector<uint8_t>{kCmdSasAcWrite, kCmdSasAcWrite}));
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_acIndex->count(), 3);
    SasAcTableImage image{};
    std::copy(p.sim.AcTables()[1].begin(), p.sim.AcTables()[1].end(), image.begin());
    EXPECT_EQ(SasAcIndexNames(image).back(), "extra");

    // Cancel after a load changes nothing.
    const SasAcTableImage before = p.page.Logic().AcImage(1);
    p.page.m_runAcTable = [](CAcTableDlg& d) {
        d.OnInitDialog();
        d.m_list->setCurrentItem(d.m_list->topLevelItem(0));
        d.OnDelete();
        return false;
    };
    p.page.OnAcTable();
    EXPECT_EQ(p.page.Logic().AcImage(1), before);

    // A refused CAS write ends the wait with its message; a late reply changes nothing.
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdSasWriteCas);
    p.fx.FeedReply(kCmdSasWriteCas, {1});
    EXPECT_FALSE(p.page.IsBusy());
    ASSERT_FALSE(p.fx.Prompt().shown.empty());
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Eorror:CA_RUN_QAM4");
    p.fx.FeedReply(kCmdSasWriteCas, {0});
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());

    // A non-hexadecimal EMM PID refuses Set.
    p.page.m_emmPid->setText("xyz");
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "PID must be HEX !(xyz)");
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());

    // Parse needs a channel root.
    p.page.m_tree->setCurrentItem(p.page.m_tree->topLevelItem(0)->child(0));
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, "Please Select a Channel !");
    p.page.m_tree->setCurrentItem(p.page.m_tree->topLevelItem(1));
    p.commands.clear();
    QTest::mouseClick(p.page.m_parse, Qt::LeftButton);
    p.Run();
    EXPECT_EQ(p.commands, (std::vector<uint8_t>{kCmdSasParse, kCmdSasProgram}));
    EXPECT_EQ(p.page.m_tree->topLevelItem(1)->childCount(), 1);

    // The status poll lights the connected links.
    ASSERT_TRUE(p.fx.FireTimer(&p.page, kSasStatusTimerId));
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdSasStatus);
    p.fx.FeedReply(kCmdSasStatus, {0x11});
    EXPECT_TRUE(IsLampOn(p.page.m_linkLamps[0]));
    EXPECT_FALSE(IsLampOn(p.page.m_linkLamps[1]));
    EXPECT_TRUE(IsLampOn(p.page.m_linkLamps[4]));
}

// Every chain of every scrambler page, with the device's replies cut short, garbled, repeated or dropped at
// random: nothing reads past what arrived, nothing hangs, and a time-out always frees the page.
TEST(ScramblerPagesTest, ChainsTakeDamagedReplies) {
    RegisterBuiltPages();
    const struct {
        uint16_t type;
        const char* page;
        int pageParam;
    } cases[] = {{0x3102, "Scrambler_qam", 0}, {0x3101, "CScrambleView", 0}, {0x4144, "Cqam4_sas", 0},
                 {0x4154, "Cqam4_sas", 17},    {0x4153, "Cqam4_sas", 102},   {0x4208, "Cqam4_sas", 98}};
    std::mt19937 random(1210);
    for (const auto& c : cases) {
        int answered = 0;
        SCOPED_TRACE(c.page + std::string(" ") + std::to_string(c.pageParam));
        for (int round = 0; round < 12; ++round) {
            PageFixture fx(c.type);
            fx.Device()->version.store(round & 1 ? 0x0010 : 0x0006);
            ScramblerSimDevice sim(c.type);
            std::unique_ptr<CFormTemplateView> page(CreatePage(c.page, nullptr));
            fx.Bind(page.get(), c.pageParam);
            for (int step = 0; step < 120; ++step) {
                auto sent = fx.TakeSentPacket();
                if (!sent) {
                    // Nothing waits for an answer: time out, then start something again.
                    fx.FireTimer(page.get(), kWaitTimerId);
                    // The chain buttons (the dialogs' buttons would open modal windows).
                    QList<QPushButton*> buttons;
                    for (QPushButton* b : page->findChildren<QPushButton*>())
                        if (QStringList{"Get", "Set", "Refresh", "Parse"}.contains(b->text()))
                            buttons << b;
                    if (!buttons.isEmpty())
                        buttons[int(random() % unsigned(buttons.size()))]->click();
                    continue;
                }
                auto reply = sim.Handle(sent->command, sent->b, sent->c, sent->payload);
                if (!reply)
                    continue;
                ++answered;
                switch (random() % 6) {
                    case 0:
                        reply->payload.resize(random() % (reply->payload.size() + 1));
                        break;
                    case 1:
                        for (uint8_t& b : reply->payload)
                            if (random() % 8 == 0)
                                b = uint8_t(random());
                        break;
                    case 2:
                        fx.FeedReply(sent->command, reply->payload, reply->b, reply->c);
                        break;
                    case 3:
                        continue;
                    default:
                        break;
                }
                fx.FeedReply(sent->command, reply->payload, reply->b, reply->c);
            }
            fx.FireTimer(page.get(), kWaitTimerId);
            EXPECT_FALSE(page->IsBusy());
        }
        EXPECT_GT(answered, 12 * 30);  // the chains did run
    }
}

// The device's answers to the halves of CAS 2's table (table byte 1): the accept names the table and the half
// it took (01 00 00, then 01 01 00). Only that accept moves the transfer on; a refusal or an answer that is
// not the accept ends it and tells the operator; an answer naming another half or table is not this half's,
// and the wait runs to its time-out, which tells the operator too.
TEST(Qam4SasPageTest, TheAcTransferEndsOnTheSecondHalfsAcceptOrSaysItDidNotFinish) {
    const char* const partWay =
        "The AC table transfer did not finish: the device may hold part of the new table.";
    const struct {
        std::vector<uint8_t> firstReply, secondReply;
        bool secondSent;
        bool waits;           // after the last answer the transfer still waits: the time-out ends it
        const char* message;  // nullptr: none
    } cases[] = {
        {{1, 0, 0}, {1, 1, 0}, true, false, nullptr},  // both halves accepted
        {{1, 0, 0}, {1, 1, 5}, true, false, partWay},  // the second half refused
        {{1, 0, 0}, {7}, true, false, partWay},        // an answer too short to be the accept
        {{1, 0, 0}, {}, true, false, partWay},         // an empty answer
        {{1, 0, 0}, {1, 0, 0}, true, true, partWay},   // the first half's accept again: not the second's
        {{1, 0, 0}, {0, 1, 0}, true, true, partWay},   // another table's accept
        {{1, 0, 3}, {}, false, false, partWay},        // the first half refused
        {{9, 0, 0}, {}, false, false, partWay},        // names no table
        {{1, 1, 0}, {}, false, true, partWay},         // names the second half: not the first's accept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.firstReply.size()) << " " << int(c.secondReply.size()));
        SasPage p(0x4144, 0);
        p.page.OnSelChangeCasTab(1);  // CAS 2: table byte 1
        p.page.m_runAcTable = KeepAcTable;
        QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
        auto first = p.fx.TakeSentPacket();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->command, kCmdSasAcWrite);
        EXPECT_EQ(first->payload.size(), 1026u);
        EXPECT_EQ(std::vector<uint8_t>(first->payload.begin(), first->payload.begin() + 2),
                  (std::vector<uint8_t>{1, 0}));
        EXPECT_TRUE(p.page.IsBusy());
        p.fx.FeedReply(kCmdSasAcWrite, c.firstReply);
        auto second = p.fx.TakeSentPacket();
        ASSERT_EQ(second.has_value(), c.secondSent);
        if (second) {
            EXPECT_EQ(second->command, kCmdSasAcWrite);
            EXPECT_EQ(std::vector<uint8_t>(second->payload.begin(), second->payload.begin() + 2),
                      (std::vector<uint8_t>{1, 1}));
            EXPECT_EQ(std::vector<uint8_t>(second->payload.begin() + 2, second->payload.end()),
                      std::vector<uint8_t>(p.page.Logic().AcImage(1).begin() + 1024,
                                           p.page.Logic().AcImage(1).end()));
            EXPECT_TRUE(p.page.IsBusy());
            p.fx.FeedReply(kCmdSasAcWrite, c.secondReply);
        }
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_EQ(p.page.IsBusy(), c.waits);
        if (c.waits) {
            EXPECT_TRUE(p.fx.Prompt().shown.empty());
            ASSERT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
            EXPECT_EQ(p.fx.Events().Count("Operation timeout"), 1);
        }
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_FALSE(p.page.Logic().Waiting());
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        if (c.message) {
            ASSERT_EQ(p.fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(test::LastBox(p.fx.Prompt()).text, c.message);
        } else {
            EXPECT_TRUE(p.fx.Prompt().shown.empty()) << p.fx.Prompt().shown.front().text;
        }
    }
}

TEST(Qam4SasPageTest, ARecordShowsUnderEveryChannelItsByteZeroNames) {
    test::ScramblerSimQuirks quirks;
    quirks.twoChannel = true;  // channel A's second record: byte [0] = 0x05
    SasPage p(0x4154, 17, quirks);
    ASSERT_EQ(p.page.m_tree->topLevelItemCount(), 4);
    QTreeWidgetItem* a = p.page.m_tree->topLevelItem(0);
    QTreeWidgetItem* b = p.page.m_tree->topLevelItem(1);
    QTreeWidgetItem* c = p.page.m_tree->topLevelItem(2);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(b->childCount(), 1);
    ASSERT_EQ(c->childCount(), 1);
    EXPECT_EQ(p.page.m_tree->topLevelItem(3)->childCount(), 0);
    EXPECT_EQ(c->child(0)->text(0), a->child(1)->text(0));
    EXPECT_EQ(c->child(0)->child(0)->text(0), a->child(1)->child(0)->text(0));
    // One record: a click under Channel C shows under Channel A too (both streams code 2: value 3 -> 1).
    EXPECT_EQ(p.page.m_tree->GetCheckState(c->child(0)), 3);
    p.page.m_tree->ClickCheckImage(c->child(0));
    EXPECT_EQ(p.page.m_tree->GetCheckState(c->child(0)), 1);
    EXPECT_EQ(p.page.m_tree->GetCheckState(a->child(1)), 1);
    // Set writes it once, with both channel bits.
    p.commands.clear();
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    p.Run();
    EXPECT_EQ(p.commands, (std::vector<uint8_t>{kCmdSasWriteCas, kCmdSasWriteProgram, kCmdSasWriteProgram,
                                                kCmdSasWriteProgram}));
    EXPECT_EQ(p.sim.Channels()[0][1][0], 0x05);
    EXPECT_EQ(p.sim.Channels()[0][1][90], 0);  // both streams code 0
}

// Variant 0's replies name their channel: the Parse reply at [0] (its count at [3], the lock bits at [4]),
// the program write's acknowledgement channel and index at [0], [1] (its status at [2]). Channel A's Parse
// reply that comes after the operator went on to parse channel B is not B's: B's read takes its own reply.
// A copy of the acknowledgement of program (0, 0) is not that of program (0, 1).
TEST(Qam4SasPageTest, Variant0RepliesNameTheirChannelAndProgram) {
    SasPage p(0x4144, 0);
    // Set: the acknowledgement of (0, 0) sends (0, 1); a copy of it then changes nothing.
    QTest::mouseClick(p.page.m_set, Qt::LeftButton);
    EXPECT_TRUE(p.fx.TakeSentPacket().has_value());  // 0x25
    p.fx.FeedReply(kCmdSasWriteCas, {0x00});
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(std::vector<uint8_t>(sent->payload.begin(), sent->payload.begin() + 2),
              (std::vector<uint8_t>{0x00, 0x00}));
    p.fx.FeedReply(kCmdSasWriteProgram, {0x00, 0x00, 0x00});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(std::vector<uint8_t>(sent->payload.begin(), sent->payload.begin() + 2),
              (std::vector<uint8_t>{0x00, 0x01}));
    p.fx.FeedReply(kCmdSasWriteProgram, {0x00, 0x00, 0x00});
    EXPECT_FALSE(p.fx.PeekSentPacket().has_value());
    p.fx.FeedReply(kCmdSasWriteProgram, {0x00, 0x01, 0x00});
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(std::vector<uint8_t>(sent->payload.begin(), sent->payload.begin() + 2),
              (std::vector<uint8_t>{0x01, 0x00}));
    p.fx.FeedReply(kCmdSasWriteProgram, {0x01, 0x00, 0x00});
    EXPECT_FALSE(p.fx.PeekSentPacket().has_value());
    EXPECT_FALSE(p.page.IsBusy());

    // Parse of channel A times out; Parse of channel B; A's reply comes late.
    QTreeWidgetItem* a = p.page.m_tree->topLevelItem(0);
    p.page.m_tree->setCurrentItem(a);
    p.page.OnParse();
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0x00, 0x00, 0x00}));
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    QTreeWidgetItem* b = p.page.m_tree->topLevelItem(1);
    p.page.m_tree->setCurrentItem(b);
    p.page.OnParse();
    sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0x01, 0x00, 0x00}));
    p.fx.FeedReply(kCmdSasParse, {0x00, 0x00, 0x00, 0x02, 0x03});  // channel A: 2 programs, locked
    EXPECT_FALSE(p.fx.PeekSentPacket().has_value());
    EXPECT_TRUE(p.page.IsBusy());
    p.fx.FeedReply(kCmdSasParse, {0x01, 0x00, 0x00, 0x01, 0x03});  // channel B: 1 program
    sent = p.fx.PeekSentPacket();
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->command, kCmdSasProgram);
    EXPECT_EQ(sent->payload, (std::vector<uint8_t>{0x01, 0x00, 0x01}));
    p.Run();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_tree->topLevelItem(1)->childCount(), 1);
}

TEST(Qam4SasPageTest, AGetReplyAfterItsTimeOutLandsAndTheReadGoesOn) {
    SasPage p(0x4144, 0);
    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->command, kCmdSasCas);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_FALSE(p.page.IsBusy());
    auto reply = p.sim.Handle(sent->command, sent->b, sent->c, sent->payload);
    ASSERT_TRUE(reply.has_value());
    reply->payload[16 + 11] = 0x39, reply->payload[16 + 12] = 0x30;  // ECMG port 12345
    p.fx.FeedReply(kCmdSasCas, reply->payload);
    // Handled as in time: the first AC page [0, 0] is asked for, under a wait of its own.
    auto page = p.fx.PeekSentPacket();
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->command, kCmdSasAcRead);
    EXPECT_EQ(page->payload, (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(p.page.IsBusy());
    // The same reply again is not the AC page's: it changes nothing.
    reply->payload[16 + 11] = 0x3a;
    p.fx.FeedReply(kCmdSasCas, reply->payload);
    p.Run();
    EXPECT_FALSE(p.page.IsBusy());
    EXPECT_EQ(p.page.m_ecmgPort->text(), "12345");
    // Get works again.
    QTest::mouseClick(p.page.m_get, Qt::LeftButton);
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdSasCas);
}

TEST(ScramblerQamPageTest, AProgramReplyAfterItsTimeOutLandsAndTheReadGoesOn) {
    QamPage p;
    p.page.OnRefresh();
    auto sent = p.fx.TakeSentPacket();
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->command, kCmdScrProgram);
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    EXPECT_EQ(p.fx.Events().Count("Operation timeout"), 1);
    auto reply = p.sim.Handle(sent->command, sent->b, sent->c, sent->payload);
    ASSERT_TRUE(reply.has_value());
    p.fx.FeedReply(kCmdScrProgram, reply->payload);
    EXPECT_EQ(p.page.Logic().Describe(1).name, "NEWS-1");
    // Program 2 is asked for (0x21 [2]) under a wait.
    auto next = p.fx.TakeSentPacket();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->command, kCmdScrProgram);
    EXPECT_EQ(next->payload, std::vector<uint8_t>{2});
    EXPECT_TRUE(p.page.IsBusy());
    // Program 1's reply again is a copy: nothing more goes out.
    p.fx.FeedReply(kCmdScrProgram, reply->payload);
    EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
    // Refresh works again once the wait ran out.
    EXPECT_TRUE(p.fx.FireTimer(&p.page, kWaitTimerId));
    p.page.OnRefresh();
    EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdScrProgram);
}

// The AC transfer runs under the page's wait like every chain: the device is busy (no status poll), and no
// Get, Set, Parse or second AC Table OK starts meanwhile, whether clicked (the wait swallows the click) or
// reached otherwise (the handler refuses). Once the second half is accepted the page is free again.
TEST(Qam4SasPageTest, TheAcTransferRunsUnderThePagesWait) {
    for (uint16_t type : {uint16_t(0x4144), uint16_t(0x4154)}) {
        SCOPED_TRACE(type);
        SasPage p(type, type == 0x4144 ? 0 : 17);
        p.page.OnSelChangeCasTab(2);  // CAS 3: table byte 2
        p.page.m_runAcTable = [](CAcTableDlg& d) {
            d.OnInitDialog();
            d.m_runEdit = TypeAcEntry("late", "0102");
            d.OnAdd();
            d.OnOK();
            return true;
        };
        QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
        auto half1 = p.fx.TakeSentPacket();
        ASSERT_TRUE(half1.has_value());
        EXPECT_EQ(std::vector<uint8_t>(half1->payload.begin(), half1->payload.begin() + 2),
                  (std::vector<uint8_t>{2, 0}));
        EXPECT_TRUE(p.page.IsBusy());
        EXPECT_EQ(p.fx.Device()->busy.load(), 1);
        // The poll sends nothing meanwhile.
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kSasStatusTimerId));
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());

        // Nothing else starts: not by a click, not by the handlers; the AC dialog does not even open.
        int opened = 0;
        p.page.m_runAcTable = [&opened](CAcTableDlg&) {
            ++opened;
            return true;
        };
        p.page.OnSelChangeCasTab(0);  // (the tab bar's click is refused while busy; the handler still runs)
        for (QPushButton* button : {p.page.m_get, p.page.m_set, p.page.m_parse, p.page.m_acTable})
            QTest::mouseClick(button, Qt::LeftButton);
        p.page.m_tree->setCurrentItem(p.page.m_tree->topLevelItem(0));
        p.page.OnGet();
        p.page.OnSet();
        p.page.OnParse();
        p.page.OnAcTable();
        EXPECT_EQ(opened, 0);
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_TRUE(p.page.IsBusy());

        // The device's accept of the first half (02 00 00) sends the second half of CAS 3's table.
        auto accepted = p.sim.Handle(half1->command, half1->b, half1->c, half1->payload);
        ASSERT_TRUE(accepted.has_value());
        ASSERT_EQ(accepted->payload, (std::vector<uint8_t>{2, 0, 0}));
        p.fx.FeedReply(kCmdSasAcWrite, accepted->payload);
        auto half2 = p.fx.TakeSentPacket();
        ASSERT_TRUE(half2.has_value());
        EXPECT_EQ(half2->command, 0x51);
        EXPECT_EQ(std::vector<uint8_t>(half2->payload.begin(), half2->payload.begin() + 2),
                  (std::vector<uint8_t>{2, 1}));
        EXPECT_TRUE(p.page.IsBusy());
        auto ended = p.sim.Handle(half2->command, half2->b, half2->c, half2->payload);
        ASSERT_TRUE(ended.has_value());
        ASSERT_EQ(ended->payload, (std::vector<uint8_t>{2, 1, 0}));
        p.fx.FeedReply(kCmdSasAcWrite, ended->payload);
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_FALSE(p.page.IsBusy());
        EXPECT_EQ(p.fx.Device()->busy.load(), 0);
        EXPECT_TRUE(p.fx.Prompt().shown.empty());
        // The device holds the edited table whole: its entries end with the one added.
        SasAcTableImage image{};
        std::copy(p.sim.AcTables()[2].begin(), p.sim.AcTables()[2].end(), image.begin());
        EXPECT_EQ(image, p.page.Logic().AcImage(2));
        EXPECT_EQ(SasAcIndexNames(image).back(), "late");

        // Free again: the poll and Get go out.
        ASSERT_TRUE(p.fx.FireTimer(&p.page, kSasStatusTimerId));
        EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdSasStatus);
        p.fx.FeedReply(kCmdSasStatus, {0x01});
        EXPECT_TRUE(IsLampOn(p.page.m_linkLamps[0]));
        QTest::mouseClick(p.page.m_get, Qt::LeftButton);
        EXPECT_EQ(p.fx.TakeSentPacket()->command, kCmdSasCas);
    }
}

// An AC table of the modulators' form that runs past its first half: used length 1273 (04 f9), 5 entries
// "E1".."E5" of 250 data bytes, data byte j of every entry first + j. Entry 5 starts at byte 1019 and its
// data at 1023, so the second half begins with first + 1, first + 2, ...: the entry crosses byte 1024.
SasAcTableImage LongAcTable(uint8_t first) {
    SasAcTableImage image{};
    size_t at = 3;
    for (int e = 1; e <= 5; ++e) {
        image[at++] = 2;
        image[at++] = 'E';
        image[at++] = uint8_t('0' + e);
        image[at++] = 250;
        for (int j = 0; j < 250; ++j)
            image[at++] = uint8_t(first + j);
    }
    image[0] = uint8_t(at >> 8);
    image[1] = uint8_t(at & 0xff);
    image[2] = 5;
    return image;
}

// The table's "*.ac" file as the modulators' AC table dialog saves it: a 0 byte, image bytes 2..2047, then
// 512 ECM ids of 1.
std::string WriteLongAcFile(const QTemporaryDir& dir, const char* name, const SasAcTableImage& table) {
    std::vector<uint8_t> file = {0};
    file.insert(file.end(), table.begin() + 2, table.end());
    for (int k = 0; k < 512; ++k)
        file.insert(file.end(), {0, 1});
    const std::string path = QDir(dir.path()).filePath(name).toStdString();
    EXPECT_TRUE(WriteFileAtomically(path, file, nullptr));
    return path;
}

// The AC table dialog: the operator loads a file and presses OK.
std::function<bool(CAcTableDlg&)> LoadAcFileAndOk(PageFixture& fx, const std::string& path) {
    return [&fx, path](CAcTableDlg& d) {
        d.OnInitDialog();
        fx.Prompt().fileAnswers = {path};
        d.OnLoad();
        d.OnOK();
        return d.result() == QDialog::Accepted;
    };
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
    return at + n <= bytes.size()
               ? std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + n))
               : std::vector<uint8_t>{};
}

// A Get, Set or Parse pressed while the device has not yet answered the first half of an edited AC table (it
// takes the half and answers 3 s late) starts nothing: the transfer waits. The second half on the wire is
// the edited table's (5a 5b 5c ...), never the device's old one (51 52 53 ...); the transfer's end leaves the
// page holding the edited table, and an untouched AC Table OK writes that table again, not a mix of the two.
TEST(Qam4SasPageTest, AGetSetOrParseDuringTheAcTransferLeavesItTheConfirmedTable) {
    QTemporaryDir dir;
    const SasAcTableImage oldTable = LongAcTable(0x50), newTable = LongAcTable(0x59);
    const std::string oldFile = WriteLongAcFile(dir, "old.ac", oldTable);
    const std::string newFile = WriteLongAcFile(dir, "new.ac", newTable);
    const std::vector<uint8_t> newSecondHalf(newTable.begin() + 1024, newTable.end());
    const struct {
        uint16_t type;
        int pageParam;
        const char* action;
    } cases[] = {{0x4144, 0, "Get"},
                 {0x4144, 0, "Set"},
                 {0x4144, 0, "Parse"},
                 {0x4154, 17, "Get"},
                 {0x4154, 17, "Set"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " " << c.action);
        SasPage p(c.type, c.pageParam);
        // The device holds the old long table of CAS 1.
        p.page.m_runAcTable = LoadAcFileAndOk(p.fx, oldFile);
        QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
        p.Run();
        ASSERT_EQ(
            Slice(std::vector<uint8_t>(p.sim.AcTables()[0].begin(), p.sim.AcTables()[0].end()), 1024, 4),
            (std::vector<uint8_t>{0x51, 0x52, 0x53, 0x54}));

        // The edited table confirmed: its first half goes out, the device takes it and answers late.
        p.page.m_runAcTable = LoadAcFileAndOk(p.fx, newFile);
        QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
        auto half1 = p.fx.TakeSentPacket();
        ASSERT_TRUE(half1.has_value());
        EXPECT_EQ(half1->command, 0x51);
        EXPECT_EQ(Slice(half1->payload, 0, 11),
                  (std::vector<uint8_t>{0x00, 0x00, 0x04, 0xf9, 0x05, 0x02, 'E', '1', 0xfa, 0x59, 0x5a}));
        const auto accepted = p.sim.Handle(half1->command, half1->b, half1->c, half1->payload);
        ASSERT_TRUE(accepted.has_value());

        // Meanwhile the operator's Get, Set or Parse, clicked or reached by keyboard, starts nothing.
        QPushButton* button = p.page.m_get;
        std::function<void()> handler = [&p] { p.page.OnGet(); };
        if (std::string(c.action) == "Set") {
            button = p.page.m_set;
            handler = [&p] { p.page.OnSet(); };
        }
        if (std::string(c.action) == "Parse") {
            p.page.m_tree->setCurrentItem(p.page.m_tree->topLevelItem(0));
            button = p.page.m_parse;
            handler = [&p] { p.page.OnParse(); };
        }
        QTest::mouseClick(button, Qt::LeftButton);
        handler();
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_TRUE(p.page.IsBusy());
        // The page still holds the edited table: its second half begins 5a 5b.
        EXPECT_EQ(
            Slice(std::vector<uint8_t>(p.page.Logic().AcImage(0).begin(), p.page.Logic().AcImage(0).end()),
                  1024, 2),
            (std::vector<uint8_t>{0x5a, 0x5b}));

        // The first half accepted (00 00 00): the second half sent is the edited table's.
        ASSERT_EQ(accepted->payload, (std::vector<uint8_t>{0, 0, 0}));
        p.fx.FeedReply(kCmdSasAcWrite, accepted->payload);
        auto half2 = p.fx.TakeSentPacket();
        ASSERT_TRUE(half2.has_value());
        EXPECT_EQ(half2->command, 0x51);
        EXPECT_EQ(Slice(half2->payload, 0, 6), (std::vector<uint8_t>{0x00, 0x01, 0x5a, 0x5b, 0x5c, 0x5d}));
        EXPECT_EQ(Slice(half2->payload, 2, 1024), newSecondHalf);
        const auto ended = p.sim.Handle(half2->command, half2->b, half2->c, half2->payload);
        ASSERT_TRUE(ended.has_value());
        p.fx.FeedReply(kCmdSasAcWrite, ended->payload);
        EXPECT_FALSE(p.fx.TakeSentPacket().has_value());
        EXPECT_FALSE(p.page.Logic().Transferring());
        EXPECT_TRUE(p.fx.Prompt().shown.empty());
        EXPECT_EQ(std::vector<uint8_t>(p.sim.AcTables()[0].begin(), p.sim.AcTables()[0].end()),
                  std::vector<uint8_t>(newTable.begin(), newTable.end()));
        // The page holds the table the device now holds, and lists its five names.
        EXPECT_EQ(p.page.Logic().AcImage(0), newTable);
        ASSERT_EQ(p.page.m_acIndex->count(), 5);
        EXPECT_EQ(p.page.m_acIndex->itemText(4), "E5");

        // An untouched AC Table OK writes the edited table again, both halves.
        p.page.m_runAcTable = KeepAcTable;
        QTest::mouseClick(p.page.m_acTable, Qt::LeftButton);
        auto again1 = p.fx.TakeSentPacket();
        ASSERT_TRUE(again1.has_value());
        EXPECT_EQ(Slice(again1->payload, 0, 6), (std::vector<uint8_t>{0x00, 0x00, 0x04, 0xf9, 0x05, 0x02}));
        p.fx.FeedReply(kCmdSasAcWrite,
                       p.sim.Handle(again1->command, again1->b, again1->c, again1->payload)->payload);
        auto again2 = p.fx.TakeSentPacket();
        ASSERT_TRUE(again2.has_value());
        EXPECT_EQ(Slice(again2->payload, 0, 6), (std::vector<uint8_t>{0x00, 0x01, 0x5a, 0x5b, 0x5c, 0x5d}));
        p.fx.FeedReply(kCmdSasAcWrite,
                       p.sim.Handle(again2->command, again2->b, again2->c, again2->payload)->payload);
        EXPECT_EQ(std::vector<uint8_t>(p.sim.AcTables()[0].begin(), p.sim.AcTables()[0].end()),
                  std::vector<uint8_t>(newTable.begin(), newTable.end()));
    }
}

// What crosses the AC transfer at one of its halves, while the device has taken the half and its accept is
// still on the way.
enum class AcCrossing {
    kSecondOk,             // the operator confirms the table again (C2), by a click or by keyboard
    kDeviceClick,          // the operator clicks another device in the main window
    kOffline,              // the program lists the device offline when the accept comes
    kTimeOut,              // the wait runs out ("Operation timeout"); the accept comes late
    kTimeOutOffline,       // the wait runs out, the device goes offline, then the accept comes
    kTimeOutSecondOk,      // the wait runs out, the operator confirms C2, then C1's accept comes late
    kTimeOutDeviceChange,  // the wait runs out, the operator shows another device (0x3102), the accept comes
};

// Which of the test's tables the bytes of a half on the wire belong to (0: none of them).
int AcHalfOf(const test::SentPacket& sent, const std::vector<SasAcTableImage>& tables) {
    const size_t half = sent.payload.size() == 1026 ? sent.payload[1] : 2;
    for (size_t k = 0; k < tables.size() && half < 2; ++k)
        if (Slice(sent.payload, 2, 1024) ==
            std::vector<uint8_t>(tables[k].begin() + long(half * 1024),
                                 tables[k].begin() + long(half * 1024 + 1024)))
            return int(k) + 1;
    return 0;
}

// The device holds the old long table of CAS 1 (51 52 53 54 at byte 1024). The operator confirms C1 (second
// half 5a 5b ...); the device takes each half and answers it late, and at the first or the second half one of
// the crossings happens. Every case ends with the device holding a confirmed table whole, or with the
// operator told "The AC table transfer did not finish: ..."; on the wire a second half always follows the
// first half of its own table; nothing goes to a device listed offline; and an untouched AC Table OK
// afterwards writes the table the page holds, whole.
TEST(Qam4SasPageTest, ACrossingAtEitherHalfOfTheAcTransferLeavesATableWholeOrTheOperatorTold) {
    QTemporaryDir dir;
    const SasAcTableImage oldTable = LongAcTable(0x50), c1 = LongAcTable(0x59), c2 = LongAcTable(0x61);
    const std::string oldFile = WriteLongAcFile(dir, "old.ac", oldTable);
    const std::string c1File = WriteLongAcFile(dir, "c1.ac", c1);
    const std::string c2File = WriteLongAcFile(dir, "c2.ac", c2);
    SasAcTableImage mix = c1;  // C1's first half with the old second half
    std::copy(oldTable.begin() + 1024, oldTable.end(), mix.begin() + 1024);
    const std::string partWay =
        "The AC table transfer did not finish: the device may hold part of the new table.";
    const std::string finishedText = "The AC table transfer finished: the device holds the new table.";
    enum Holds { kC1, kC2, kMix };
    const struct {
        AcCrossing crossing;
        int half;
        Holds holds;
        int told;  // boxes saying the transfer did not finish
    } cases[] = {
        {AcCrossing::kSecondOk, 0, kC1, 0},
        {AcCrossing::kSecondOk, 1, kC1, 0},
        {AcCrossing::kDeviceClick, 0, kC1, 0},
        {AcCrossing::kDeviceClick, 1, kC1, 0},
        {AcCrossing::kOffline, 0, kMix, 1},  // the second half may not go out
        {AcCrossing::kOffline, 1, kC1, 0},
        {AcCrossing::kTimeOut, 0, kC1,
         1},  // told at the time-out; the late accept still sends the second half
        {AcCrossing::kTimeOut, 1, kC1, 1},
        {AcCrossing::kTimeOutOffline, 0, kMix, 1},
        {AcCrossing::kTimeOutOffline, 1, kC1, 1},
        {AcCrossing::kTimeOutSecondOk, 0, kC2, 1},
        {AcCrossing::kTimeOutSecondOk, 1, kC2, 1},
        {AcCrossing::kTimeOutDeviceChange, 0, kMix, 1},
        {AcCrossing::kTimeOutDeviceChange, 1, kC1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "crossing " << int(c.crossing) << " at half " << c.half);
        PageFixture fx(0x4144);
        ScramblerSimDevice sim(0x4144);
        auto page = std::make_unique<Cqam4_sas>();
        fx.Bind(page.get(), 0);
        fx.Pump(sim);
        page->m_runAcTable = LoadAcFileAndOk(fx, oldFile);
        page->OnAcTable();
        fx.Pump(sim);
        ASSERT_EQ(std::vector<uint8_t>(sim.AcTables()[0].begin(), sim.AcTables()[0].end()),
                  std::vector<uint8_t>(oldTable.begin(), oldTable.end()));

        std::vector<test::SentPacket> wire;  // the AC halves sent from here on
        const auto take = [&] {
            auto sent = fx.TakeSentPacket();
            if (sent && sent->command == 0x51)
                wire.push_back(*sent);
            return sent;
        };
        const auto answer = [&](const test::SentPacket& sent) {
            auto reply = sim.Handle(sent.command, sent.b, sent.c, sent.payload);
            EXPECT_TRUE(reply.has_value());
            return reply ? reply->payload : std::vector<uint8_t>{};
        };
        // The device plays out what the page sends, answering at once.
        const auto play = [&] {
            while (auto sent = take())
                if (auto reply = sim.Handle(sent->command, sent->b, sent->c, sent->payload))
                    fx.FeedReply(sent->command, reply->payload, reply->b, reply->c);
        };

        // C1 confirmed: its first half goes out, the device takes it; at half 1 its accept (00 00 00) sends
        // the second half, which the device takes too. The accept of the half reached is held back.
        page->m_runAcTable = LoadAcFileAndOk(fx, c1File);
        QTest::mouseClick(page->m_acTable, Qt::LeftButton);
        auto sent = take();
        ASSERT_TRUE(sent.has_value());
        std::vector<uint8_t> held = answer(*sent);
        EXPECT_EQ(held, (std::vector<uint8_t>{0x00, 0x00, 0x00}));
        if (c.half == 1) {
            fx.FeedReply(0x51, held);
            sent = take();
            ASSERT_TRUE(sent.has_value());
            held = answer(*sent);
            EXPECT_EQ(held, (std::vector<uint8_t>{0x00, 0x01, 0x00}));
        }
        EXPECT_TRUE(page->IsBusy());
        EXPECT_EQ(AcHalfOf(*sent, {c1}), 1);

        int opened = 0;
        const auto confirmC2 = [&](CAcTableDlg& d) {
            ++opened;
            return LoadAcFileAndOk(fx, c2File)(d);
        };
        const auto timeOut = [&] {
            ASSERT_TRUE(fx.FireTimer(page.get(), kWaitTimerId));
            EXPECT_EQ(fx.Events().Count("Operation timeout"), 1);
            EXPECT_FALSE(page->IsBusy());
            // Nothing is sent by the time-out, and the operator is told at once.
            EXPECT_FALSE(fx.PeekSentPacket().has_value());
            ASSERT_EQ(fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(test::LastBox(fx.Prompt()).text, partWay);
        };
        std::unique_ptr<Scrambler_qam> otherPage;
        auto other = std::make_shared<DeviceRecord>();
        other->deviceName = "Dev2";
        other->typeCode = 0x3102;
        other->SetAddressBytes(127, 0, 0, 2);
        other->status.store(3);
        fx.Registry().Append(other);
        switch (c.crossing) {
            case AcCrossing::kSecondOk:
                page->m_runAcTable = confirmC2;
                QTest::mouseClick(page->m_acTable, Qt::LeftButton);
                page->OnAcTable();
                EXPECT_EQ(opened, 0);
                EXPECT_FALSE(fx.PeekSentPacket().has_value());
                fx.FeedReply(0x51, held);
                break;
            case AcCrossing::kDeviceClick: {
                // The device tree of the main window, which the page's wait covers.
                QTreeWidget devices(page.get());
                auto* item = new QTreeWidgetItem(&devices, {"Dev2"});
                devices.show();
                bool clicked = false;
                QObject::connect(&devices, &QTreeWidget::itemPressed, [&clicked] { clicked = true; });
                QTest::mouseClick(devices.viewport(), Qt::LeftButton, {},
                                  devices.visualItemRect(item).center());
                EXPECT_FALSE(clicked);
                fx.FeedReply(0x51, held);
                break;
            }
            case AcCrossing::kOffline:
                fx.Device()->status.store(-1);
                fx.FeedReply(0x51, held);
                EXPECT_FALSE(fx.PeekSentPacket().has_value());
                fx.Device()->status.store(3);
                break;
            case AcCrossing::kTimeOut:
                timeOut();
                fx.FeedReply(0x51, held);
                break;
            case AcCrossing::kTimeOutOffline:
                timeOut();
                fx.Device()->status.store(-1);
                fx.FeedReply(0x51, held);
                EXPECT_FALSE(fx.PeekSentPacket().has_value());
                fx.Device()->status.store(3);
                break;
            case AcCrossing::kTimeOutSecondOk: {
                timeOut();
                page->m_runAcTable = confirmC2;
                page->OnAcTable();
                EXPECT_EQ(opened, 1);
                auto c2First = take();
                ASSERT_TRUE(c2First.has_value());
                EXPECT_EQ(AcHalfOf(*c2First, {c1, c2}), 2);
                const std::vector<uint8_t> c2Accept = answer(*c2First);
                // C1's late accept, then C2's own: at the first half the two cannot be told apart (00 00 00)
                // and the first sends C2's second half; C1's accept of its second half (00 01 00) is not the
                // accept of C2's first.
                fx.FeedReply(0x51, held);
                fx.FeedReply(0x51, c2Accept);
                break;
            }
            case AcCrossing::kTimeOutDeviceChange:
                timeOut();
                // The main window replaces the device's pages with those of the device clicked.
                page.reset();
                otherPage = std::make_unique<Scrambler_qam>();
                otherPage->SetPageParam(0);
                otherPage->SetDevice(other.get());
                fx.FeedReply(0x51, held);
                EXPECT_FALSE(fx.PeekSentPacket().has_value());
                break;
        }
        if (page)
            play();
        if (page) {
            EXPECT_FALSE(page->IsBusy());
            EXPECT_FALSE(page->Logic().Waiting());
        }

        // What the device holds, and what the operator was told.
        const SasAcTableImage& expected = c.holds == kC1 ? c1 : c.holds == kC2 ? c2 : mix;
        EXPECT_EQ(std::vector<uint8_t>(sim.AcTables()[0].begin(), sim.AcTables()[0].end()),
                  std::vector<uint8_t>(expected.begin(), expected.end()));
        // Told at the time-out, the operator learns that the late accept finished the transfer (at the
        // second half also while the device is listed offline: nothing more was to be sent).
        const bool lateFinish =
            c.crossing == AcCrossing::kTimeOut || (c.crossing == AcCrossing::kTimeOutOffline && c.half == 1);
        const int finished = lateFinish ? 1 : 0;
        EXPECT_EQ(int(fx.Prompt().shown.size()), c.told + finished);
        for (size_t k = 0; k < fx.Prompt().shown.size(); ++k)
            EXPECT_EQ(fx.Prompt().shown[k].text, int(k) < c.told ? partWay : finishedText);
        // On the wire each second half follows the first half of its own table.
        for (size_t k = 0; k < wire.size(); ++k) {
            const int table = AcHalfOf(wire[k], {c1, c2});
            EXPECT_NE(table, 0) << k;
            if (wire[k].payload[1] == 1) {
                ASSERT_GT(k, 0u);
                EXPECT_EQ(wire[k - 1].payload[1], 0) << k;
                EXPECT_EQ(AcHalfOf(wire[k - 1], {c1, c2}), table) << k;
            }
        }
        if (!page)
            continue;
        // The page holds the table last confirmed; an untouched AC Table OK writes it whole.
        const SasAcTableImage& confirmed = c.crossing == AcCrossing::kTimeOutSecondOk ? c2 : c1;
        EXPECT_EQ(page->Logic().AcImage(0), confirmed);
        page->m_runAcTable = KeepAcTable;
        page->OnAcTable();
        play();
        EXPECT_EQ(std::vector<uint8_t>(sim.AcTables()[0].begin(), sim.AcTables()[0].end()),
                  std::vector<uint8_t>(confirmed.begin(), confirmed.end()));
        EXPECT_EQ(int(fx.Prompt().shown.size()), c.told + finished);
        EXPECT_FALSE(page->IsBusy());
    }
}

// The read and write chains of every scrambler page, step by step: a reply that comes after its wait ran
// out, a reply that never comes, and a copy of a reply that names what it answers.
struct ChainPage {
    const char* page;
    int pageParam;
    uint16_t type;
    const char* refusal;   // what Set shows after a read that stopped part-way
    bool parse = false;    // the read is Parse (of channel A where the page reads by channel)
    uint32_t version = 0;  // the device's version word
};

struct ChainRequest {
    uint8_t command, b, c;
    std::vector<uint8_t> payload;
    bool operator==(const ChainRequest& o) const {
        return command == o.command && b == o.b && c == o.c && payload == o.payload;
    }
};

enum class ChainMode { kInTime, kLate, kMissing, kCopy };

struct ChainDriver {
    PageFixture fx;
    ScramblerSimDevice sim;
    std::unique_ptr<CFormTemplateView> page;

    bool parse;

    explicit ChainDriver(const ChainPage& c) : fx(c.type), sim(c.type), parse(c.parse) {
        RegisterBuiltPages();
        fx.Device()->version.store(c.version);
        page.reset(CreatePage(c.page, nullptr));
        fx.Bind(page.get(), c.pageParam);
        Run(ChainMode::kInTime, -1);  // showing the page reads everything
    }
    void ClickRead() {
        if (auto* sas = dynamic_cast<Cqam4_sas*>(page.get())) {
            sas->m_tree->setCurrentItem(sas->m_tree->topLevelItem(0));
            QTest::mouseClick(parse ? sas->m_parse : sas->m_get, Qt::LeftButton);
            return;
        }
        auto* base = static_cast<CScramblerPageBase*>(page.get());
        QTest::mouseClick(parse ? base->m_parse : base->m_refresh, Qt::LeftButton);
    }
    void ClickSet() {
        if (auto* sas = dynamic_cast<Cqam4_sas*>(page.get()))
            QTest::mouseClick(sas->m_set, Qt::LeftButton);
        else
            QTest::mouseClick(static_cast<CScramblerPageBase*>(page.get())->m_set, Qt::LeftButton);
    }
    void Feed(uint8_t command, const ScramblerSimDevice::Reply& r) {
        fx.FeedReply(command, r.payload, r.b, r.c);
    }

    // Answers the chain's requests; request number `at` (0 first; the version request does not count)
    // meets `mode`. copyApplies: false when the copy could not be fed because the next request has the
    // same command and its replies name nothing (a copy then cannot be told from that request's reply).
    std::vector<ChainRequest> Run(ChainMode mode, int at, bool* copyApplies = nullptr) {
        std::vector<ChainRequest> sent;
        std::optional<std::pair<uint8_t, ScramblerSimDevice::Reply>> copy;
        int n = 0;
        for (int i = 0; i < 400; ++i) {
            auto s = fx.TakeSentPacket();
            if (!s)
                break;
            if (s->command == kVersionCommand)
                continue;
            sent.push_back({s->command, s->b, s->c, s->payload});
            if (copy) {
                const bool named =
                    copy->first == 0x21 || copy->first == 0x31 || copy->first == 0x50 || copy->first == 0x22;
                if (named || copy->first != s->command) {
                    Feed(copy->first, copy->second);
                    EXPECT_FALSE(fx.PeekSentPacket().has_value()) << "a copy of the reply to request " << at;
                } else if (copyApplies) {
                    *copyApplies = false;
                }
                copy.reset();
            }
            auto reply = sim.Handle(s->command, s->b, s->c, s->payload);
            if (!reply)
                continue;
            if (n++ == at) {
                if (mode == ChainMode::kLate || mode == ChainMode::kMissing) {
                    EXPECT_TRUE(fx.FireTimer(page.get(), kWaitTimerId)) << "request " << at << " waits";
                }
                if (mode == ChainMode::kMissing)
                    continue;
                if (mode == ChainMode::kCopy)
                    copy.emplace(s->command, *reply);
            }
            Feed(s->command, *reply);
        }
        if (copy) {
            Feed(copy->first, copy->second);
            EXPECT_FALSE(fx.PeekSentPacket().has_value());
        }
        return sent;
    }
};

TEST(ScramblerPagesTest, LateMissingAndCopiedRepliesAtEveryChainStep) {
    const char* getFirst = "Please press 'Get' to read the device's settings before Set.";
    const ChainPage pages[] = {
        {"Cqam4_sas", 17, 0x4154, getFirst},
        {"Cqam4_sas", 18, 0x4164, getFirst},
        {"Cqam4_sas", 98, 0x4117, getFirst},
        {"Cqam4_sas", 0, 0x4144, getFirst},
        {"Cqam4_sas", 19, 0x3104, getFirst},
        {"Cqam4_sas", 35, 0x4125, getFirst},
        {"Cqam4_sas", 88, 0x4236, getFirst},
        {"Cqam4_sas", 102, 0x4153, getFirst},
        {"Scrambler_qam", 0, 0x3102, "Please press 'Refresh' to read the device's settings before Set."},
        {"CScrambleView", 0, 0x3101,
         "Please press 'Get' to update config. before your seting(can not set '0')"},
        {"CScrambleView", 0, 0x3101,
         "Please press 'Get' to update config. before your seting(can not set '0')", false, 0x0010},
        // Parse: the QAM scrambler's reads on as Refresh does, the stand-alone one's old codes read all
        // (0x20), its new ones the programs only (0x30, 0x31), the modulator's one channel.
        {"Cqam4_sas", 0, 0x4144, getFirst, true},
        {"Scrambler_qam", 0, 0x3102, "Please press 'Refresh' to read the device's settings before Set.",
         true},
        {"CScrambleView", 0, 0x3101,
         "Please press 'Get' to update config. before your seting(can not set '0')", true, 0xFE0F},
        {"CScrambleView", 0, 0x3101,
         "Please press 'Get' to update config. before your seting(can not set '0')", true, 0x0010},
    };
    for (const ChainPage& c : pages) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.pageParam));
        // In time: what a read asks and what the untouched Set after it writes.
        std::vector<ChainRequest> read, write;
        {
            ChainDriver d(c);
            d.ClickRead();
            read = d.Run(ChainMode::kInTime, -1);
            d.ClickSet();
            write = d.Run(ChainMode::kInTime, -1);
            ASSERT_FALSE(write.empty());
            EXPECT_TRUE(d.fx.Prompt().shown.empty());
        }
        for (ChainMode mode : {ChainMode::kLate, ChainMode::kMissing, ChainMode::kCopy}) {
            for (int at = 0; at < int(read.size()); ++at) {
                SCOPED_TRACE("read, request " + std::to_string(at) + ", mode " + std::to_string(int(mode)));
                ChainDriver d(c);
                d.ClickRead();
                bool copyApplies = true;
                const std::vector<ChainRequest> asked = d.Run(mode, at, &copyApplies);
                d.ClickSet();
                if (mode == ChainMode::kMissing) {
                    // The read stopped part-way: Set asks for a read and sends nothing.
                    EXPECT_EQ(std::vector<ChainRequest>(read.begin(), read.begin() + at + 1), asked);
                    EXPECT_FALSE(d.fx.TakeSentPacket().has_value());
                    ASSERT_FALSE(d.fx.Prompt().shown.empty());
                    EXPECT_EQ(test::LastBox(d.fx.Prompt()).text, c.refusal);
                    // The tree still shows the read before: its items lead to nothing that is gone.
                    if (auto* sas = dynamic_cast<Cqam4_sas*>(d.page.get())) {
                        for (QTreeWidgetItemIterator it(sas->m_tree); *it; ++it) {
                            sas->OnClickTree(*it);
                            sas->m_tree->ClickCheckImage(*it);
                        }
                        sas->OnSetProgram();
                        sas->OnSelChangeAcIndex();
                        sas->OnSelChangeCasTab(1);
                        sas->OnSelChangeCasTab(0);
                    }
                    // A complete read clears it.
                    d.ClickRead();
                    d.Run(ChainMode::kInTime, -1);
                    d.ClickSet();
                }
                // Late or copied, the read asks what it asks in time; the Set writes the same bytes.
                if (mode != ChainMode::kMissing && copyApplies) {
                    EXPECT_EQ(asked, read);
                }
                EXPECT_EQ(d.Run(ChainMode::kInTime, -1), write);
                EXPECT_FALSE(d.page->IsBusy());
            }
            for (int at = 0; at < int(write.size()); ++at) {
                SCOPED_TRACE("write, request " + std::to_string(at) + ", mode " + std::to_string(int(mode)));
                ChainDriver d(c);
                d.ClickSet();
                bool copyApplies = true;
                const std::vector<ChainRequest> sent = d.Run(mode, at, &copyApplies);
                if (mode == ChainMode::kMissing) {
                    // The write stopped; the next Set writes everything again.
                    EXPECT_EQ(std::vector<ChainRequest>(write.begin(), write.begin() + at + 1), sent);
                    EXPECT_FALSE(d.page->IsBusy());
                    d.ClickSet();
                    EXPECT_EQ(d.Run(ChainMode::kInTime, -1), write);
                } else if (copyApplies) {
                    EXPECT_EQ(sent, write);
                }
            }
        }
    }
}

}  // namespace scrambler_page_test
}  // namespace nms
