/*
 * Checks the add/edit device dialog, the frequency-node dialog and the IP address control. The
 * dialogs get their fields set directly and then OnInitDialog. OnOK is called in place of the OK
 * button, and its return value shows whether the form was accepted. A ScriptedPrompt records every
 * message box. The IP tests show the control and type key by key through QTest into whichever
 * field has the focus. They then compare GetAddressText, covering the move to the next field after
 * three digits, and the dot or space typed after that move.
 */
#include "app/device_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/freq_node_dlg.h"
#include "devices/device_type_catalogue.h"
#include "platform/ip_address_edit.h"
#include "platform/prompt.h"
#include "qt_app_environment.h"

namespace nms {
namespace device_dlg_test {

// The texts of the dialog's own labels and push buttons, in the order they were made.
QStringList Texts(const QWidget& dialog) {
    QStringList texts;
    // Only direct children are taken, in the order findChildren returns them. Labels give their
    // text, push buttons give their text in brackets, and any other widget, such as an edit or a
    // combo box, is skipped.
    for (QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QPushButton*>(w))
            texts << "[" + button->text() + "]";
    }
    return texts;
}

TEST(DeviceDialogs, CaptionsLabelsAndButtons) {
    // Both modes share the same labels and buttons, and only the caption changes.
    for (int edit : {0, 1}) {
        CDeviceDlg device;
        device.m_editMode = edit;
        device.OnInitDialog();
        EXPECT_EQ(device.windowTitle(), edit ? "Edit Device" : "Add Device");
        EXPECT_EQ(Texts(device),
                  QStringList({"[OK]", "[Cancel]", "Device Type", "Device Name", "IP Address", "Port:"}));
        CFreqNodeDlg node;
        node.m_editMode = edit;
        node.OnInitDialog();
        EXPECT_EQ(node.windowTitle(), edit ? "Edit Frequency Node" : "Add Frequency Node");
        EXPECT_EQ(Texts(node), QStringList({"[OK]", "[Cancel]", "Freq Node Name"}));
    }
}

class DeviceDlgTest : public ::testing::Test {
protected:
    // Fills a valid form; single cases then spoil one field.
    void FillValid() {
        // These values pass every check in ChecksInOrderWithTheirMessages (type row 0, a name,
        // port 2009), so a case can spoil one field and know which message to expect.
        dlg.TypeList()->setCurrentIndex(0);
        dlg.NameEdit()->setText("Encoder 1");
        dlg.AddressCtrl()->SetAddressText("127.0.0.2");
        dlg.PortEdit()->setText("2009");
    }
    ScriptedPrompt prompt;
    ScopedPrompt scope{&prompt};
    CDeviceDlg dlg;
};

TEST_F(DeviceDlgTest, NewDeviceShowsDefaultsAndWholeCatalogue) {
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Add Device");
    // A new device starts with port 2009 and no type selected.
    EXPECT_EQ(dlg.PortEdit()->text(), "2009");
    EXPECT_EQ(dlg.TypeList()->currentIndex(), -1);
    ASSERT_EQ(dlg.TypeList()->count(), DeviceTypeCount());
    for (int row = 0; row < DeviceTypeCount(); ++row) {
        EXPECT_EQ(dlg.TypeList()->itemText(row).toStdString(), DeviceTypeAt(row).name) << row;
    }
    // Opening again does not double the list.
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.TypeList()->count(), DeviceTypeCount());
}

TEST_F(DeviceDlgTest, EditPreselectsTypeIncludingLeadingBlank) {
    int blankRow = -1;
    // The first catalogue name that begins with a space is used, or the last row when no name
    // does. The preselection must match the full name, blank included.
    for (int row = 0; row < DeviceTypeCount() && blankRow < 0; ++row) {
        if (DeviceTypeAt(row).name[0] == ' ')
            blankRow = row;
    }
    const int row = blankRow >= 0 ? blankRow : DeviceTypeCount() - 1;
    dlg.m_editMode = 1;
    dlg.m_typeName = DeviceTypeAt(row).name;
    dlg.m_deviceName = "\xD6\xD0\xCE\xC4";  // GBK
    dlg.m_address = "10.1.2.3";
    dlg.m_port = 4000;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Edit Device");
    EXPECT_EQ(dlg.TypeList()->currentIndex(), row);
    EXPECT_EQ(dlg.NameEdit()->text(), QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"));
    EXPECT_EQ(dlg.AddressCtrl()->GetAddressText(), "10.1.2.3");
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_deviceName, "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(dlg.m_typeName, DeviceTypeAt(row).name);
    EXPECT_EQ(dlg.m_port, 4000);
}

TEST_F(DeviceDlgTest, ChecksInOrderWithTheirMessages) {
    struct Case {
        const char* name;
        int typeRow;
        const char* port;
        const char* message;  // null: accepted
    } cases[] = {
        {"A", 0, "65535", nullptr},
        {"A", 0, "1", nullptr},
        {"A", 0, "65536", "Port range should be between 0-65535!"},
        {"A", 0, "0", "Port range should be between 0-65535!"},
        {"A", 0, "-1", "Port range should be between 0-65535!"},
        {"A", 0, "99999999999999999999999", "Port range should be between 0-65535!"},
        {"A", 0, "20x9", "Please enter an integer."},
        {"A", 0, "", "Please enter an integer."},
        {"", 0, "2009", "Device Name should not be empty!"},
        {"A", -1, "2009", "Please select device type!"},
        {"", -1, "0", "Device Name should not be empty!"},
    };
    dlg.OnInitDialog();
    for (const Case& c : cases) {
        prompt.shown.clear();
        // Each round starts from a valid form, so only the fields the case sets differ.
        FillValid();
        dlg.NameEdit()->setText(c.name);
        dlg.TypeList()->setCurrentIndex(c.typeRow);
        dlg.PortEdit()->setText(c.port);
        const bool accepted = dlg.OnOK();
        // The accepted ports run from 1 to 65535. Zero, 65536, negatives and a number too large
        // for any integer type get the range message, while text that is not a whole number, or
        // empty text, gets the integer message. The last case has a blank name, no type and port
        // 0, and only the name message is shown, so the name is checked before the type and the
        // port, and one box at most appears.
        EXPECT_EQ(accepted, c.message == nullptr) << c.name << "/" << c.port;
        if (c.message) {
            ASSERT_EQ(prompt.shown.size(), 1u) << c.port;
            EXPECT_EQ(prompt.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(prompt.shown.empty());
        }
    }
}

TEST_F(DeviceDlgTest, AnyAddressIsAccepted) {
    dlg.OnInitDialog();
    FillValid();
    dlg.AddressCtrl()->SetAddressText("0.0.0.0");
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_address, "0.0.0.0");
    dlg.AddressCtrl()->ClearAddress();
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_address, "0.0.0.0");
}

TEST_F(DeviceDlgTest, NameTakesAtMost47CodePageBytes) {
    dlg.OnInitDialog();
    dlg.show();
    dlg.NameEdit()->setFocus();
    // Typing 48 keys keeps 47 characters, because each 'a' is one code-page byte.
    QTest::keyClicks(dlg.NameEdit(), QString(48, 'a'));
    EXPECT_EQ(dlg.NameEdit()->text().size(), 47);

    // Chinese characters take two bytes each: 23 of them fit, the 24th does not.
    dlg.NameEdit()->clear();
    const QString zhong = QString::fromUtf8("\xE4\xB8\xAD");
    // Each inserted character takes two bytes: 23 of them make 46 bytes, and a 24th would make 48,
    // which exceeds 47.
    for (int i = 0; i < 24; ++i)
        dlg.NameEdit()->insert(zhong);
    EXPECT_EQ(dlg.NameEdit()->text().size(), 23);
    FillValid();
    dlg.NameEdit()->setText(QString(23, zhong[0]));
    ASSERT_TRUE(dlg.OnOK());
    // 23 characters are stored as 46 bytes.
    EXPECT_EQ(dlg.m_deviceName.size(), 46u);
}

TEST(FreqNodeDlg, CaptionsAndEmptyName) {
    ScriptedPrompt prompt;
    ScopedPrompt scope(&prompt);
    CFreqNodeDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Add Frequency Node");
    // An empty node name is refused with one box.
    EXPECT_FALSE(dlg.OnOK());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Frequency Node should not be empty!");

    dlg.m_editMode = 1;
    dlg.m_nodeName = "474MHz";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.windowTitle(), "Edit Frequency Node");
    EXPECT_EQ(dlg.NameEdit()->text(), "474MHz");
    dlg.NameEdit()->setText(QString(60, 'n'));
    ASSERT_TRUE(dlg.OnOK());
    // A 60-character name set directly is accepted and stored as 47 bytes.
    EXPECT_EQ(dlg.m_nodeName, std::string(47, 'n'));
}

TEST(IpAddressCtrl, FieldsRefuseAbove255AndAdvance) {
    ScriptedPrompt prompt;
    ScopedPrompt scope(&prompt);
    CIPAddressCtrl ip;
    ip.show();
    ip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
    EXPECT_TRUE(ip.IsBlank());
    ip.Field(0)->setFocus();
    // After three digits the focus moves on without a separator.
    QTest::keyClicks(ip.Field(0), "192");  // three digits move on
    ASSERT_TRUE(ip.Field(1)->hasFocus());
    // The dot right after that automatic move is the move itself, so the focus lands on the third
    // field. In "1." the dot follows a digit typed in the new field, so it moves on to the fourth.
    QTest::keyClicks(ip.Field(1), "168.");
    ASSERT_TRUE(ip.Field(2)->hasFocus());
    QTest::keyClicks(ip.Field(2), "1.");
    ASSERT_TRUE(ip.Field(3)->hasFocus());
    QTest::keyClicks(ip.Field(3), "30");
    EXPECT_EQ(ip.GetAddressText(), "192.168.1.30");
    // A fourth key would make 300, which is over 255, so it is refused with a box and the field
    // keeps 30.
    QTest::keyClicks(ip.Field(3), "0");  // 300: refused, field keeps 30
    EXPECT_EQ(ip.GetAddressText(), "192.168.1.30");
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, "Please enter an integer between 0 and 255.");

    // Text with only three parts is rejected and leaves the control blank. A part over 255 is also
    // rejected.
    EXPECT_FALSE(ip.SetAddressText("1.2.3"));
    EXPECT_TRUE(ip.IsBlank());
    EXPECT_FALSE(ip.SetAddressText("1.2.3.256"));
    EXPECT_TRUE(ip.SetAddressText("255.0.10.1"));
    EXPECT_EQ(ip.GetAddressText(), "255.0.10.1");
}

// Types text key by key into whichever field has the focus, as an operator's keyboard does.
void TypeIntoFocus(const QString& text) {
    // The focus is read again for each character, because the control moves it between fields
    // while typing. An ASSERT failure here returns only from this helper.
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no field has the focus";
        QTest::keyClicks(focus, QString(c));
    }
}

// How the operator starts: the first octet selected (End, then Shift+Home), Ctrl+A in the first field, or
// a click into the first field of an empty control.
enum class Start { kSelectFirstOctet, kCtrlA, kEmpty };

void BeginTyping(CIPAddressCtrl& ip, Start start) {
    QLineEdit* first = ip.Field(0);
    // kEmpty needs nothing beyond this focus.
    first->setFocus();
    if (start == Start::kSelectFirstOctet) {
        QTest::keyClick(first, Qt::Key_End);
        QTest::keyClick(first, Qt::Key_Home, Qt::ShiftModifier);
    } else if (start == Start::kCtrlA) {
        QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
    }
}

TEST(IpAddressCtrl, AWholeAddressTypedWithItsDotsIsWhatTheFieldsHold) {
    struct Case {
        const char* held;  // empty: every field blank
        Start start;
        const char* typed;
        const char* expected;
    } cases[] = {
        // The correction of an address: three-digit octets move on by themselves, and the dot typed after
        // them is that move, not one more.
        {"127.0.136.2", Start::kSelectFirstOctet, "127.0.136.7", "127.0.136.7"},
        {"127.0.136.2", Start::kCtrlA, "127.0.136.7", "127.0.136.7"},
        {"", Start::kEmpty, "127.0.136.7", "127.0.136.7"},
        {"239.1.1.12", Start::kSelectFirstOctet, "239.1.1.2", "239.1.1.2"},
        {"239.1.1.12", Start::kCtrlA, "239.1.1.2", "239.1.1.2"},
        {"", Start::kEmpty, "239.1.1.2", "239.1.1.2"},
        {"10.20.30.40", Start::kSelectFirstOctet, "192.168.100.200", "192.168.100.200"},
        {"", Start::kEmpty, "192.168.100.200", "192.168.100.200"},
        {"255.255.255.255", Start::kCtrlA, "1.2.3.4", "1.2.3.4"},
        // Without dots the three-digit moves alone place every octet.
        {"10.20.30.40", Start::kSelectFirstOctet, "192168001002", "192.168.1.2"},
        // Only the one dot right after the move is taken as it: a second dot moves on again, and a dot
        // after a digit typed in the new field moves on as always.
        {"127.0.136.2", Start::kSelectFirstOctet, "127..5", "127.0.5.2"},
        {"127.0.136.2", Start::kSelectFirstOctet, "1271.5", "127.1.5.2"},
        // The space is the other separator key and follows the same rule.
        {"127.0.136.2", Start::kCtrlA, "127 0 136 7", "127.0.136.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " <- " + c.typed);
        CIPAddressCtrl ip;
        if (*c.held) {
            ASSERT_TRUE(ip.SetAddressText(c.held));
        }
        ip.show();
        ip.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
        BeginTyping(ip, c.start);
        TypeIntoFocus(c.typed);
        EXPECT_EQ(ip.GetAddressText(), c.expected);
    }
}

TEST(IpAddressCtrl, ADotAfterTheMoveIsAMoveAgainOnceTheOperatorWentElsewhere) {
    CIPAddressCtrl ip;
    ASSERT_TRUE(ip.SetAddressText("127.0.136.2"));
    ip.show();
    ip.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ip));
    BeginTyping(ip, Start::kCtrlA);
    TypeIntoFocus("127");
    // "127" has filled the first field and moved the focus by itself.
    ASSERT_TRUE(ip.Field(1)->hasFocus());
    // A click back into the second field: the dot typed now is the operator's own move to the third.
    QTest::mouseClick(ip.Field(1), Qt::LeftButton);
    // After the click, the dot is no longer taken as the earlier move. It moves from the second
    // field to the third, and "9" lands there, while the second field keeps 0 and the fourth keeps
    // 2.
    TypeIntoFocus(".9");
    EXPECT_EQ(ip.GetAddressText(), "127.0.9.2");
}

TEST_F(DeviceDlgTest, EditDeviceTakesTheAddressTypedOverTheOldOne) {
    dlg.m_editMode = 1;
    dlg.m_typeName = DeviceTypeAt(0).name;
    dlg.m_deviceName = "Feed";
    dlg.m_address = "127.0.136.2";
    dlg.OnInitDialog();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // This is the same typing as in the table's first case, this time inside the device dialog,
    // and OnOK must store the new address without a box.
    BeginTyping(*dlg.AddressCtrl(), Start::kSelectFirstOctet);
    TypeIntoFocus("127.0.136.7");
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_address, "127.0.136.7");
    EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace device_dlg_test
}  // namespace nms
