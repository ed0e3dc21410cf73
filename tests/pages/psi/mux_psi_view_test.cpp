#include "pages/psi/mux_psi_view.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "page_fixture.h"
#include "pages/mux/program_tree.h"
#include "pages/psi/add_element_dlg.h"
#include "pages/psi/descriptor_dlg.h"
#include "pages/psi/psi_section_checker.h"
#include "psi_device_sim.h"
#include "psi_sections.h"

namespace nms {
namespace mux_psi_view_test {

using testing::Bytes;

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PsiItem* FindItem(PsiItem* under, const std::string& prefix, int n = 0) {
    std::vector<PsiItem*> stack{under};
    while (!stack.empty()) {
        PsiItem* item = stack.back();
        stack.pop_back();
        bool match = item->text == prefix || StartsWith(item->text, (prefix + "(").c_str()) ||
                     (prefix.back() == '(' && StartsWith(item->text, prefix.c_str()));
        if (item != under && match && n-- == 0)
            return item;
        for (auto it = item->children.rbegin(); it != item->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

class MuxPsiViewTest : public ::testing::Test {
protected:
    // Takes the request the page queued and checks it.
    test::SentPacket Sent(uint8_t command) {
        auto sent = fx.TakeSentPacket();
        EXPECT_TRUE(sent.has_value());
        if (!sent)
            return {};
        EXPECT_EQ(sent->command, command);
        return *sent;
    }
    // Runs a whole multi-channel read of channel byte ch with the given tables.
    void ReadAll(uint8_t ch, const Bytes& sdt) {
        Sent(39);
        fx.FeedReply(39, Cat({ch}, pat));
        Sent(41);
        fx.FeedReply(41, Cat({ch, 0, 0, 0, 0}, pmt));
        Sent(45);
        fx.FeedReply(45, Cat({ch}, cat));
        Sent(47);
        fx.FeedReply(47, Cat({ch}, nit));
        Sent(43);
        fx.FeedReply(43, Cat({ch}, sdt));
    }
    void Click(PsiItem* item) {
        QTreeWidgetItem* widget = page.WidgetItem(item);
        ASSERT_NE(widget, nullptr);
        page.m_tree->setCurrentItem(widget);
        page.OnClickTree(widget);
    }

    struct PsiCounts {
        int pat, pmts, cat, nit, sdt;
    };
    PsiCounts Counts() {
        CMuxPsiModel& m = page.Model();
        return {m.Tree().ChildCount(m.PatRoot()), m.Tree().ChildCount(m.PmtsRoot()),
                m.Tree().ChildCount(m.CatRoot()), m.Tree().ChildCount(m.NitRoot()),
                m.Tree().ChildCount(m.SdtRoot())};
    }

    test::PageFixture fx;
    CMuxPsiView page;
    Bytes pat = testing::MakePat(1, 0x0421, false);
    Bytes pmt = testing::MakePmt(1);
    Bytes cat = testing::MakeCat(2);
    Bytes nit = testing::MakeNit();
    Bytes sdt = testing::MakeSdt(3);
};

TEST_F(MuxPsiViewTest, ServiceNameEditIsWrittenBackAndReadAgain) {
    fx.Bind(&page, 17);
    EXPECT_FALSE(page.m_channelCombo->isHidden());
    EXPECT_EQ(page.m_channelCombo->count(), 4);
    EXPECT_EQ(page.m_channelCombo->itemText(3), "Channel D");
    ReadAll(0, sdt);
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(page.m_tree->topLevelItem(0)->text(0), "PSI/SI Info");

    PsiItem* name = FindItem(page.Model().SdtRoot(), "service_name(", 1);
    ASSERT_NE(name, nullptr);
    Click(name);
    EXPECT_EQ(page.m_nameEdit->text().toStdString(), FieldName(name->text));
    EXPECT_TRUE(page.m_valueEdit->isEnabled());
    page.m_valueEdit->setText("Nachrichten");
    page.OnSet();
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
    EXPECT_EQ(Sent(40).payload, Cat({0}, pat));
    fx.FeedReply(40, {});
    EXPECT_EQ(Sent(42).payload, Cat({0, 0}, pmt));
    fx.FeedReply(42, {});
    EXPECT_EQ(Sent(46).payload, Cat({0}, cat));
    fx.FeedReply(46, {});
    EXPECT_EQ(Sent(48).payload, Cat({0}, nit));
    fx.FeedReply(48, {});
    Bytes written = Sent(44).payload;
    fx.FeedReply(44, {});
    EXPECT_FALSE(page.IsBusy());
    Bytes section(written.begin() + 1, written.end());
    std::string why;
    EXPECT_TRUE(CheckPsiSection(section.data(), static_cast<int>(section.size()), &why)) << why;

    // The device now serves what was written: a second read shows the new name.
    page.OnGet();
    ReadAll(0, section);
    PsiItem* again = FindItem(page.Model().SdtRoot(), "service_name(", 1);
    EXPECT_EQ(again->text, "service_name(11bytes):Nachrichten");
    EXPECT_EQ(page.WidgetItem(again)->text(0), "service_name(11bytes):Nachrichten");
}

TEST_F(MuxPsiViewTest, ARefusedRequestStartsNoWait) {
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    ASSERT_FALSE(page.IsBusy());
    // The device drops off line while the operator reads the confirmation: the write is refused by the
    // link, so the page must not wait 20 s for a reply that cannot come.
    fx.Prompt().onShow = [this](const PromptRequest&) { fx.Device()->status.store(0); };
    page.OnSet();
    fx.Prompt().onShow = nullptr;
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(fx.Device()->busy.load(), 0);
    // Back on line, a reply to the refused write is not taken for a running chain.
    fx.Device()->status.store(3);
    fx.FeedReply(40, {});
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_FALSE(page.IsBusy());
}

TEST_F(MuxPsiViewTest, ClickingAContainerKeepsTheBoxesAndClosesTheValue) {
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    PsiItem* version = FindItem(page.Model().PatRoot(), "version_number");
    Click(version);
    EXPECT_EQ(page.m_nameEdit->text(), "version_number(5bits)0x");
    EXPECT_TRUE(page.m_valueEdit->isEnabled());
    std::string shown = page.m_valueEdit->text().toStdString();
    Click(FindItem(page.Model().PatRoot(), "table_info"));
    EXPECT_EQ(page.m_nameEdit->text(), "version_number(5bits)0x");
    EXPECT_EQ(page.m_valueEdit->text().toStdString(), shown);
    EXPECT_FALSE(page.m_valueEdit->isEnabled());
    // The value was not the container's: the next click changes nothing.
    Click(FindItem(page.Model().PatRoot(), "section_length"));
    EXPECT_EQ(version->text, "version_number(5bits)0x:" + shown);
    EXPECT_TRUE(fx.Prompt().shown.empty());
}

TEST_F(MuxPsiViewTest, RefusedValueStopsSetAndALatePatGoesOnWithTheRead) {
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    Click(FindItem(page.Model().PatRoot(), "version_number"));
    page.m_valueEdit->setText("3");
    page.OnSet();
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "The value's length is invalid!");
    EXPECT_FALSE(fx.TakeSentPacket());

    // Cancelled confirmation: nothing goes out.
    page.m_valueEdit->setText("04");
    fx.Prompt().answers = {IDCANCEL};
    page.OnSet();
    EXPECT_FALSE(fx.TakeSentPacket());

    // The PAT comes after the read's wait ran out: it is taken, and the read goes on with a wait of its
    // own up to the SDT; Set then writes what the read brought.
    page.OnGet();
    Sent(39);
    EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_FALSE(page.IsBusy());
    fx.FeedReply(39, Cat({0}, pat));
    EXPECT_EQ(Sent(41).payload, (Bytes{0, 0}));
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(41, Cat({0, 0, 0, 0, 0}, pmt));
    EXPECT_EQ(Counts().pmts, 1);
    EXPECT_EQ(Sent(45).payload, Bytes{0});
    fx.FeedReply(45, Cat({0}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({0}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({0}, sdt));
    EXPECT_FALSE(page.IsBusy());
    page.OnSet();
    EXPECT_EQ(Sent(40).payload, Cat({0}, pat));
}

// "Parse" waits for its reply to start the read from the transport stream. When that reply comes after the
// wait ran out, it starts that read all the same, with a wait of its own. When the read then stops part-way
// Set asks for a read and writes nothing.
TEST_F(MuxPsiViewTest, AParseReplyAfterItsTimeOutStartsTheRead) {
    fx.Bind(&page, 16);
    EXPECT_EQ(Sent(39).payload, Bytes{2});
    fx.FeedReply(39, Cat({2}, pat));
    EXPECT_EQ(Sent(41).payload, (Bytes{2, 1}));
    fx.FeedReply(41, Cat({2, 1}, pmt));
    EXPECT_EQ(Sent(45).payload, Bytes{2});
    fx.FeedReply(45, Cat({2}, cat));
    EXPECT_EQ(Sent(47).payload, Bytes{2});
    fx.FeedReply(47, Cat({2}, nit));
    EXPECT_EQ(Sent(43).payload, Bytes{2});
    fx.FeedReply(43, Cat({2}, sdt));
    ASSERT_FALSE(page.IsBusy());
    EXPECT_EQ(page.m_tree->topLevelItem(0)->text(0), "PSI/SI(Local)");
    PsiCounts before = Counts();
    ASSERT_GT(before.pat, 0);
    ASSERT_EQ(before.pmts, 1);

    page.OnParse();
    test::SentPacket parse = Sent(32);
    EXPECT_TRUE(parse.payload.empty());
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    fx.FeedReply(32, {});
    EXPECT_EQ(Sent(39).payload, Bytes{1});
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(39, Cat({1}, pat));
    EXPECT_EQ(Sent(41).payload, (Bytes{1, 1}));
    // The device answers no more: what the tree shows now is not the device's whole PSI/SI.
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    EXPECT_EQ(Counts().cat, 0);
    fx.Prompt().shown.clear();
    page.OnSet();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);
    EXPECT_EQ(fx.Prompt().shown[0].text, "Please press 'Parse' to read the device's settings before Set.");
    // Read again in full: the tables are written.
    page.OnGet();
    EXPECT_EQ(Sent(39).payload, Bytes{2});
    fx.FeedReply(39, Cat({2}, pat));
    Sent(41);
    fx.FeedReply(41, Cat({2, 1}, pmt));
    Sent(45);
    fx.FeedReply(45, Cat({2}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({2}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({2}, sdt));
    EXPECT_EQ(Counts().cat, before.cat);
    page.OnSet();
    EXPECT_EQ(Sent(40).payload, pat);
}

// Every step of the read and write chains of a two-program channel: a reply late, missing or repeated,
// then an untouched Set. Late gives the same tables and the same bytes written as in time; missing keeps
// Set from writing; a PMT reply that comes empty lets the read go on to the SDT but keeps Set from
// writing too; a copy of the first PMT while the second is awaited changes nothing; the two empty PMT
// write replies are both taken.
TEST_F(MuxPsiViewTest, ChainStepsLateMissingOrCopiedThenSet) {
    const Bytes pat2 = testing::MakePat(2, 0x0421, false);
    const Bytes pmt2 = testing::MakePmt(2);
    struct Step {
        uint8_t command;
        Bytes request;  // payload asked for
        Bytes reply;
    };
    const std::vector<Step> read = {
        {39, {0}, Cat({0}, pat2)},
        {41, {0, 0}, Cat({0, 0, 0, 0, 0}, pmt)},
        {41, {0, 1}, Cat({0, 1, 0, 0, 0}, pmt2)},
        {45, {0}, Cat({0}, cat)},
        {47, {0}, Cat({0}, nit)},
        {43, {0}, Cat({0}, sdt)},
    };
    // What the Set of a complete read writes, reply by reply (each write reply is empty).
    const std::vector<Step> write = {
        {40, Cat({0}, pat2), {}}, {42, Cat({0, 0}, pmt), {}}, {42, Cat({0, 1}, pmt2), {}},
        {46, Cat({0}, cat), {}},  {48, Cat({0}, nit), {}},    {44, Cat({0}, sdt), {}},
    };
    enum class Kind { kInTime, kLate, kMissing, kCopy, kEmpty };
    struct Case {
        bool writing;
        size_t step;
        Kind kind;
    };
    std::vector<Case> cases = {{false, 0, Kind::kInTime},
                               {false, 2, Kind::kCopy},
                               {false, 1, Kind::kEmpty},
                               {false, 2, Kind::kEmpty}};
    for (size_t i = 0; i < read.size(); ++i) {
        cases.push_back({false, i, Kind::kLate});
        cases.push_back({false, i, Kind::kMissing});
    }
    for (size_t i = 0; i < write.size(); ++i) {
        cases.push_back({true, i, Kind::kLate});
        cases.push_back({true, i, Kind::kMissing});
    }
    // Feeds the steps; returns false when the chain was left without its reply.
    auto run = [&](const std::vector<Step>& steps, const Case& c, bool chain) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& step = steps[i];
            auto sent = Sent(step.command);
            EXPECT_EQ(sent.payload, step.request) << i;
            EXPECT_TRUE(page.IsBusy()) << i;
            if (chain && c.step == i && c.kind == Kind::kCopy) {
                fx.FeedReply(41, steps[i - 1].reply);
                EXPECT_FALSE(fx.TakeSentPacket().has_value());
                EXPECT_TRUE(page.IsBusy());
            }
            if (chain && c.step == i && (c.kind == Kind::kLate || c.kind == Kind::kMissing)) {
                EXPECT_TRUE(fx.FireTimer(&page, kWaitTimerId));
                EXPECT_FALSE(page.IsBusy());
                if (c.kind == Kind::kMissing) {
                    EXPECT_FALSE(fx.TakeSentPacket().has_value());
                    return false;
                }
            }
            fx.FeedReply(step.command, chain && c.step == i && c.kind == Kind::kEmpty ? Bytes{} : step.reply);
        }
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_FALSE(page.IsBusy());
        return !(chain && c.kind == Kind::kEmpty);
    };
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writing ? "write" : "read") + " step " + std::to_string(c.step) +
                     " kind " + std::to_string(static_cast<int>(c.kind)));
        fx.Prompt().shown.clear();
        page.OnGet();
        const bool read_whole = run(read, c, !c.writing);
        if (!read_whole) {
            page.OnSet();
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            ASSERT_EQ(fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(fx.Prompt().shown[0].text,
                      "Please press 'Get' to read the device's settings before Set.");
            continue;
        }
        EXPECT_EQ(Counts().pmts, 2);
        EXPECT_EQ(Counts().sdt, 15);
        page.OnSet();
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
        run(write, c, c.writing);
    }
}

// The section with its bytes from `at` on replaced and its CRC_32 made anew.
Bytes Patched(Bytes section, size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), section.begin() + static_cast<std::ptrdiff_t>(at));
    AppendCrc32(section.data(), static_cast<int>(section.size()) - 4);
    return section;
}

// A write owns the tables the operator confirmed. The ack of one step comes after "Operation timeout";
// meanwhile the operator edits a field of every table (and, in some cases, presses Set and cancels the
// confirmation). The late ack carries the write on with the tables as confirmed, byte for byte; the
// edits go out with the next confirmed Set.
TEST_F(MuxPsiViewTest, ALateWriteAckSendsTheTablesAsConfirmed) {
    const Bytes pat2 = testing::MakePat(2, 0x0421, false);
    const Bytes pmt2 = testing::MakePmt(2);
    // The edits: the PAT's transport_stream_id 0421 -> 0422, program 1's PCR PID 0101 -> 0222, the CAT's
    // first ca_pid 0100 -> 0155, the NIT's network_id 3001 -> 3002, the SDT's original_network_id
    // 3001 -> 3003.
    const Bytes patEdited = Patched(pat2, 3, {0x04, 0x22});
    const Bytes pmtEdited = Patched(pmt, 8, {0xE2, 0x22});
    const Bytes catEdited = Patched(cat, 12, {0xE1, 0x55});
    const Bytes nitEdited = Patched(nit, 3, {0x30, 0x02});
    const Bytes sdtEdited = Patched(sdt, 8, {0x30, 0x03});
    struct Step {
        uint8_t command;
        Bytes payload;
    };
    const std::vector<Step> confirmed = {{40, Cat({0}, pat2)},    {42, Cat({0, 0}, pmt)},
                                         {42, Cat({0, 1}, pmt2)}, {46, Cat({0}, cat)},
                                         {48, Cat({0}, nit)},     {44, Cat({0}, sdt)}};
    const std::vector<Step> edited = {{40, Cat({0}, patEdited)}, {42, Cat({0, 0}, pmtEdited)},
                                      {42, Cat({0, 1}, pmt2)},   {46, Cat({0}, catEdited)},
                                      {48, Cat({0}, nitEdited)}, {44, Cat({0}, sdtEdited)}};
    struct Case {
        const char* name;
        size_t lateAt;  // the step of the write whose ack comes late
        bool setCancelled;
    } cases[] = {
        {"PAT late, edits", 0, false},
        {"PAT late, edits, Set cancelled", 0, true},
        {"first PMT late, edits", 1, false},
        {"second PMT late, edits, Set cancelled", 2, true},
        {"CAT late, edits, Set cancelled", 3, true},
        {"NIT late, edits", 4, false},
    };
    auto read = [&] {
        page.OnGet();
        EXPECT_EQ(Sent(39).payload, Bytes{0});
        fx.FeedReply(39, Cat({0}, pat2));
        EXPECT_EQ(Sent(41).payload, (Bytes{0, 0}));
        fx.FeedReply(41, Cat({0, 0, 0, 0, 0}, pmt));
        EXPECT_EQ(Sent(41).payload, (Bytes{0, 1}));
        fx.FeedReply(41, Cat({0, 1, 0, 0, 0}, pmt2));
        Sent(45);
        fx.FeedReply(45, Cat({0}, cat));
        Sent(47);
        fx.FeedReply(47, Cat({0}, nit));
        Sent(43);
        fx.FeedReply(43, Cat({0}, sdt));
        ASSERT_FALSE(page.IsBusy());
    };
    auto edit = [&](PsiItem* root, const char* field, const char* value) {
        PsiItem* item = FindItem(root, field);
        ASSERT_NE(item, nullptr) << field;
        EXPECT_TRUE(page.Model().ApplyValueEdit(item, value)) << field;
    };
    // Set, confirmed: the steps go out and are acked in time from `from` on.
    auto write = [&](const std::vector<Step>& steps, size_t from) {
        for (size_t i = from; i < steps.size(); ++i) {
            EXPECT_EQ(Sent(steps[i].command).payload, steps[i].payload) << "step " << i;
            fx.FeedReply(steps[i].command, {});
        }
        EXPECT_FALSE(page.IsBusy());
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
    };
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read();
        fx.Prompt().shown.clear();
        page.OnSet();
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        for (size_t i = 0; i <= c.lateAt; ++i) {
            EXPECT_EQ(Sent(confirmed[i].command).payload, confirmed[i].payload) << "step " << i;
            if (i < c.lateAt)
                fx.FeedReply(confirmed[i].command, {});
        }
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        EXPECT_FALSE(page.IsBusy());

        CMuxPsiModel& model = page.Model();
        edit(model.PatRoot(), "transport_stream_id(", "0422");
        edit(model.PmtsRoot(), "pcr_pid(", "0222");
        edit(model.CatRoot(), "ca_pid(", "0155");
        edit(model.NitRoot(), "network_id(", "3002");
        edit(model.SdtRoot(), "original_network_id(", "3003");
        page.SyncTree();
        if (c.setCancelled) {
            fx.Prompt().shown.clear();
            fx.Prompt().answers = {IDCANCEL};
            page.OnSet();
            ASSERT_EQ(fx.Prompt().shown.size(), 1u);
            EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
        }

        // The late ack: the rest of the write as confirmed.
        fx.FeedReply(confirmed[c.lateAt].command, {});
        write(confirmed, c.lateAt + 1);

        // The next confirmed Set writes the edits.
        fx.Prompt().shown.clear();
        page.OnSet();
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        write(edited, 0);
    }
}

// The two sources of variant 16 ("Get From Local" asks with source byte 2, "Get From Input" with 1), each
// with tables of its own. Every reply names its source in byte 0.
struct Source {
    uint8_t byte;
    Bytes pat;
    std::vector<Bytes> pmts;  // programs 1, 2, ...
    Bytes cat, nit, sdt;
};

Source LocalSource() {
    return {2,
            testing::MakePat(2, 0x0777, false),
            {testing::MakePmt(0x31), testing::MakePmt(0x32)},
            testing::MakeCat(1),
            testing::MakeNit("Local Net"),
            testing::MakeSdt(2, 0x0777)};
}

Source InputSource() {
    return {1,
            testing::MakePat(1, 0x0421, false),
            {testing::MakePmt(1)},
            testing::MakeCat(2),
            testing::MakeNit("Velmora Cable"),
            testing::MakeSdt(1, 0x0421)};
}

// A read of one source that began late at its PAT or at its first PMT, and the read of the other source
// the operator started after "Operation timeout": the older read's late replies (its PAT or PMT, then its
// CAT) name the same table or program as the one awaited, but the other source; they are not taken. The
// newer read takes its own tables, the root names its source, and the untouched Set writes exactly the
// tables of that source. Both orders.
TEST_F(MuxPsiViewTest, AnOlderReadOfTheOtherSourceIsNotTakenByTheNextRead) {
    struct Case {
        const char* name;
        bool inputFirst;
        uint8_t lateAt;  // 39: the first read's PAT is late; 41: its first PMT
    } cases[] = {
        {"Local late at its PAT, then Input", false, 39},
        {"Input late at its PAT, then Local", true, 39},
        {"Local late at its first PMT, then Input", false, 41},
        {"Input late at its first PMT, then Local", true, 41},
    };
    const Source local = LocalSource();
    const Source input = InputSource();
    fx.Bind(&page, 16);
    EXPECT_EQ(Sent(39).payload, Bytes{2});
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Source& first = c.inputFirst ? input : local;
        const Source& second = c.inputFirst ? local : input;
        auto press = [&](const Source& source) {
            if (source.byte == 1)
                page.OnGetFromInput();
            else
                page.OnGet();
        };
        press(first);
        EXPECT_EQ(Sent(39).payload, Bytes{first.byte});
        if (c.lateAt == 41) {
            fx.FeedReply(39, Cat({first.byte}, first.pat));
            EXPECT_EQ(Sent(41).payload, (Bytes{first.byte, 1}));
        }
        ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
        press(second);
        EXPECT_EQ(Sent(39).payload, Bytes{second.byte});
        if (c.lateAt == 39) {
            fx.FeedReply(39, Cat({first.byte}, first.pat));
            EXPECT_FALSE(fx.TakeSentPacket().has_value());
            EXPECT_TRUE(page.IsBusy());
        }
        fx.FeedReply(39, Cat({second.byte}, second.pat));
        for (size_t i = 0; i < second.pmts.size(); ++i) {
            const uint8_t program = static_cast<uint8_t>(i + 1);
            EXPECT_EQ(Sent(41).payload, (Bytes{second.byte, program}));
            if (c.lateAt == 41 && i == 0) {
                fx.FeedReply(41, Cat({first.byte, 1}, first.pmts[0]));
                EXPECT_FALSE(fx.TakeSentPacket().has_value());
                EXPECT_TRUE(page.IsBusy());
            }
            fx.FeedReply(41, Cat({second.byte, program}, second.pmts[i]));
        }
        EXPECT_EQ(Sent(45).payload, Bytes{second.byte});
        fx.FeedReply(45, Cat({first.byte}, first.cat));
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        fx.FeedReply(45, Cat({second.byte}, second.cat));
        EXPECT_EQ(Sent(47).payload, Bytes{second.byte});
        fx.FeedReply(47, Cat({second.byte}, second.nit));
        EXPECT_EQ(Sent(43).payload, Bytes{second.byte});
        fx.FeedReply(43, Cat({second.byte}, second.sdt));
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.m_tree->topLevelItem(0)->text(0),
                  second.byte == 1 ? "PSI/SI(from TS)" : "PSI/SI(Local)");
        EXPECT_EQ(Counts().pmts, static_cast<int>(second.pmts.size()));

        fx.Prompt().shown.clear();
        page.OnSet();
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
        EXPECT_EQ(Sent(40).payload, second.pat);
        fx.FeedReply(40, {});
        for (size_t i = 0; i < second.pmts.size(); ++i) {
            EXPECT_EQ(Sent(42).payload, Cat({1, static_cast<uint8_t>(i + 1)}, second.pmts[i]));
            fx.FeedReply(42, {});
        }
        EXPECT_EQ(Sent(46).payload, second.cat);
        fx.FeedReply(46, {});
        EXPECT_EQ(Sent(48).payload, second.nit);
        fx.FeedReply(48, {});
        EXPECT_EQ(Sent(44).payload, second.sdt);
        fx.FeedReply(44, {});
        EXPECT_FALSE(page.IsBusy());
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
    }
}

// A button the page cannot carry out now (it waits for a read or a write, or the device is offline)
// changes nothing when pressed: no request, no tree emptied, the operation under way goes on. Afterwards the
// untouched Set writes exactly the tables the in-time read brought.
TEST_F(MuxPsiViewTest, AButtonPressedWhileThePageWaitsOrOfflineChangesNothing) {
    enum class When { kReading, kWriting, kOffline };
    struct Case {
        const char* name;
        When when;
        QPushButton* CMuxPsiView::*button;
    } cases[] = {
        {"Get From Local while reading", When::kReading, &CMuxPsiView::m_getButton},
        {"Get From Input while reading", When::kReading, &CMuxPsiView::m_getFromInputButton},
        {"Parse while reading", When::kReading, &CMuxPsiView::m_parseButton},
        {"Set while reading", When::kReading, &CMuxPsiView::m_setButton},
        {"Get From Local while writing", When::kWriting, &CMuxPsiView::m_getButton},
        {"Get From Input while writing", When::kWriting, &CMuxPsiView::m_getFromInputButton},
        {"Parse while writing", When::kWriting, &CMuxPsiView::m_parseButton},
        {"Set while writing", When::kWriting, &CMuxPsiView::m_setButton},
        {"Get From Local offline", When::kOffline, &CMuxPsiView::m_getButton},
        {"Get From Input offline", When::kOffline, &CMuxPsiView::m_getFromInputButton},
        {"Parse offline", When::kOffline, &CMuxPsiView::m_parseButton},
        {"Set offline", When::kOffline, &CMuxPsiView::m_setButton},
    };
    const Source local = LocalSource();
    // Presses the button: nothing goes out, nothing is shown, the tree keeps what it had.
    auto pressInVain = [&](const Case& c) {
        const PsiCounts before = Counts();
        const bool busy = page.IsBusy();
        const QString root = page.m_tree->topLevelItem(0)->text(0);
        fx.Prompt().shown.clear();
        (page.*c.button)->click();
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
        EXPECT_TRUE(fx.Prompt().shown.empty());
        EXPECT_EQ(page.IsBusy(), busy);
        const PsiCounts after = Counts();
        EXPECT_EQ(after.pat, before.pat);
        EXPECT_EQ(after.pmts, before.pmts);
        EXPECT_EQ(after.cat, before.cat);
        EXPECT_EQ(after.sdt, before.sdt);
        EXPECT_EQ(page.m_tree->topLevelItem(0)->text(0), root);
    };
    // The in-time read of the local tables; a button pressed in vain while its first PMT is awaited.
    auto read = [&](const Case* during) {
        EXPECT_EQ(Sent(39).payload, Bytes{2});
        fx.FeedReply(39, Cat({2}, local.pat));
        for (size_t i = 0; i < local.pmts.size(); ++i) {
            const uint8_t program = static_cast<uint8_t>(i + 1);
            EXPECT_EQ(Sent(41).payload, (Bytes{2, program}));
            if (during && i == 0)
                pressInVain(*during);
            fx.FeedReply(41, Cat({2, program}, local.pmts[i]));
        }
        EXPECT_EQ(Sent(45).payload, Bytes{2});
        fx.FeedReply(45, Cat({2}, local.cat));
        EXPECT_EQ(Sent(47).payload, Bytes{2});
        fx.FeedReply(47, Cat({2}, local.nit));
        EXPECT_EQ(Sent(43).payload, Bytes{2});
        fx.FeedReply(43, Cat({2}, local.sdt));
        EXPECT_FALSE(page.IsBusy());
        EXPECT_EQ(page.m_tree->topLevelItem(0)->text(0), "PSI/SI(Local)");
    };
    // The untouched Set: the local tables as read, a button pressed in vain after the first PMT went out.
    auto write = [&](const Case* during) {
        fx.Prompt().shown.clear();
        page.OnSet();
        ASSERT_EQ(fx.Prompt().shown.size(), 1u);
        EXPECT_EQ(fx.Prompt().shown[0].caption, "Confirm");
        EXPECT_EQ(Sent(40).payload, local.pat);
        fx.FeedReply(40, {});
        for (size_t i = 0; i < local.pmts.size(); ++i) {
            EXPECT_EQ(Sent(42).payload, Cat({1, static_cast<uint8_t>(i + 1)}, local.pmts[i]));
            if (during && i == 0)
                pressInVain(*during);
            fx.FeedReply(42, {});
        }
        EXPECT_EQ(Sent(46).payload, local.cat);
        fx.FeedReply(46, {});
        EXPECT_EQ(Sent(48).payload, local.nit);
        fx.FeedReply(48, {});
        EXPECT_EQ(Sent(44).payload, local.sdt);
        fx.FeedReply(44, {});
        EXPECT_FALSE(page.IsBusy());
        EXPECT_FALSE(fx.TakeSentPacket().has_value());
    };
    fx.Bind(&page, 16);
    read(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.when) {
            case When::kReading:
                page.OnGet();
                read(&c);
                write(nullptr);
                break;
            case When::kWriting:
                write(&c);
                break;
            case When::kOffline:
                fx.Device()->status.store(0);
                pressInVain(c);
                fx.Device()->status.store(3);
                write(nullptr);
                break;
        }
    }
}

// A channel chosen while the page waits, or while the device is offline, is not read: the selector goes
// back to the channel of the tables shown, and Set writes them to that channel.
TEST_F(MuxPsiViewTest, AChannelChosenWhileThePageCannotReadIsNotSelected) {
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    page.OnGet();
    Sent(39);
    page.m_channelCombo->setCurrentIndex(2);
    page.OnChannelChange();
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_EQ(page.m_channelCombo->currentIndex(), 0);
    fx.FeedReply(39, Cat({0}, pat));
    Sent(41);
    fx.FeedReply(41, Cat({0, 0, 0, 0, 0}, pmt));
    Sent(45);
    fx.FeedReply(45, Cat({0}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({0}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({0}, sdt));
    ASSERT_FALSE(page.IsBusy());

    fx.Device()->status.store(0);
    page.m_channelCombo->setCurrentIndex(1);
    page.OnChannelChange();
    EXPECT_EQ(page.m_channelCombo->currentIndex(), 0);
    EXPECT_EQ(Counts().pmts, 1);
    fx.Device()->status.store(3);
    page.OnSet();
    EXPECT_EQ(Sent(40).payload, Cat({0}, pat));
}

// Channel A's Get runs out of time at its PAT; the operator picks Channel B; A's PAT then arrives (payload
// byte 0 is channel 0, transport_stream_id 0x0100). It is not B's: nothing goes out for it, B's own PAT
// goes on with B's PMT, and the untouched Set writes B's PAT to channel B.
TEST_F(MuxPsiViewTest, AnotherChannelsLatePatIsNotTakenAfterTheChannelChanged) {
    const Bytes patA =
        testing::Close(Cat(testing::Header(0x00, 0x0100, 3),
                           {0x00, 0x00, 0xE0, 0x10, 0x00, 0x11, 0xE1, 0x11, 0x00, 0x12, 0xE1, 0x12}));
    const Bytes lateA = Cat({0x00}, patA);
    ASSERT_EQ(Bytes(lateA.begin(), lateA.begin() + 6), (Bytes{0x00, 0x00, 0xB0, 0x15, 0x01, 0x00}));
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    page.OnGet();
    EXPECT_EQ(Sent(39).payload, Bytes{0});
    ASSERT_TRUE(fx.FireTimer(&page, kWaitTimerId));
    page.m_channelCombo->setCurrentIndex(1);
    page.OnChannelChange();
    EXPECT_EQ(Sent(39).payload, Bytes{1});
    fx.FeedReply(39, lateA);
    EXPECT_FALSE(fx.TakeSentPacket().has_value());
    EXPECT_TRUE(page.IsBusy());
    fx.FeedReply(39, Cat({1}, pat));
    EXPECT_EQ(Sent(41).payload, (Bytes{1, 0}));
    fx.FeedReply(41, Cat({1, 0, 0, 0, 0}, pmt));
    EXPECT_EQ(Sent(45).payload, Bytes{1});
    fx.FeedReply(45, Cat({1}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({1}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({1}, sdt));
    ASSERT_FALSE(page.IsBusy());
    EXPECT_EQ(page.m_channelCombo->currentIndex(), 1);
    page.OnSet();
    EXPECT_EQ(Sent(40).payload, Cat({1}, pat));
}

// While a read runs, the tree control still shows the items of before: one the read deleted (variant 19
// deletes the PMTs at its PAT) is not taken for a click, which changes nothing until the read ends.
TEST_F(MuxPsiViewTest, AClickOnAnItemTheRunningReadReplacedChangesNothing) {
    fx.Bind(&page, 19);
    EXPECT_EQ(Sent(39).payload, Bytes{0});
    fx.FeedReply(39, Cat({0}, pat));
    EXPECT_EQ(Sent(41).payload, (Bytes{0, 0}));
    fx.FeedReply(41, Cat({0, 0}, pmt));
    Sent(45);
    fx.FeedReply(45, Cat({0}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({0}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({0}, sdt));
    ASSERT_FALSE(page.IsBusy());
    PsiItem* field = FindItem(page.Model().PmtsRoot(), "pcr_pid(");
    ASSERT_NE(field, nullptr);
    QTreeWidgetItem* widget = page.WidgetItem(field);
    ASSERT_NE(widget, nullptr);

    page.OnGet();
    Sent(39);
    fx.FeedReply(39, Cat({0}, pat));
    Sent(41);
    page.OnClickTree(widget);
    EXPECT_EQ(page.Model().CurrentItem(), nullptr);
    EXPECT_TRUE(page.m_nameEdit->text().isEmpty());
    fx.FeedReply(41, Cat({0, 0}, pmt));
    Sent(45);
    fx.FeedReply(45, Cat({0}, cat));
    Sent(47);
    fx.FeedReply(47, Cat({0}, nit));
    Sent(43);
    fx.FeedReply(43, Cat({0}, sdt));
    ASSERT_FALSE(page.IsBusy());
    Click(FindItem(page.Model().PmtsRoot(), "pcr_pid("));
    EXPECT_EQ(page.m_nameEdit->text(), "pcr_pid(13bits)0x");
}

// A stand-in for the input channel page: its output tree lists the routed programs.
class FakeChannelPage : public CFormTemplateView, public IOutputProgramSource {
public:
    FakeChannelPage() {
        ProgramTreeNode root("Output-program");
        root.Add("Channel 1", 1).Add("1 News", 1);
        root.Add("Channel 2", 2);
        m_tree.Reset({root});
    }
    const IOutputProgramSource* OutputProgramSource() const override { return this; }
    const ProgramTree& OutputProgramTree() const override { return m_tree; }
    const ProgramRecord* ProgramAt(int, int) const override { return nullptr; }
    ProgramTree m_tree;
};

TEST_F(MuxPsiViewTest, Variant0TakesItsProgramsFromTheFirstPage) {
    FakeChannelPage first;
    page.SetFirstPage(&first);
    fx.Bind(&page, 0);
    ASSERT_EQ(page.Model().PmtsRoot()->children.size(), 1u);
    EXPECT_EQ(page.Model().PmtsRoot()->children[0]->text, "ASI 1: 1 News");
    EXPECT_EQ(page.Model().PmtsRoot()->children[0]->data, 0x0101u);
    EXPECT_EQ(Sent(39).payload, Bytes{0});
    fx.FeedReply(39, pat);
    EXPECT_EQ(Sent(41).payload, (Bytes{1, 1}));
    fx.FeedReply(41, Cat({1, 1}, pmt));
    Sent(45);
    EXPECT_EQ(page.Model().PmtsRoot()->children[0]->children.size(), 18u);
}

// The whole road against the tables of an "ASI Multiplexer(8ASI)": read, edit a service name, write,
// read again.
TEST_F(MuxPsiViewTest, AsiMultiplexerRoundTrip) {
    test::PsiSimTables device;
    // The tables answer every request (the version included: the editor asks for none), in fewer than 50.
    auto serve = [&] {
        std::vector<int> unanswered;
        const auto sent = fx.Pump(
            [&](const test::SimPacket& packet) {
                auto reply = device.Handle(packet);
                if (!reply)
                    unanswered.push_back(packet.command);
                return reply;
            },
            50);
        EXPECT_LT(sent.size(), 50u);
        EXPECT_EQ(unanswered, std::vector<int>{});
        for (const test::SentPacket& packet : sent) {
            EXPECT_TRUE(packet.crcOk);
            EXPECT_NE(packet.command, 0x02);
        }
    };
    FakeChannelPage first;
    ProgramTreeNode root("Output-program");
    ProgramTreeNode& channel = root.Add("Channel 1", 1);
    channel.Add("1 News", 1);
    channel.Add("2 Sport", 2);
    first.m_tree.Reset({root});
    page.SetFirstPage(&first);
    fx.Bind(&page, 0);
    serve();
    EXPECT_FALSE(page.IsBusy());
    ASSERT_EQ(page.Model().PmtsRoot()->children.size(), 2u);
    EXPECT_EQ(page.Model().PmtsRoot()->children[1]->children.size(), 18u);

    PsiItem* name = FindItem(page.Model().SdtRoot(), "service_name(", 0);
    ASSERT_NE(name, nullptr);
    Click(name);
    page.m_valueEdit->setText("Velmora 1");
    page.OnSet();
    serve();
    EXPECT_EQ(device.writes, 6);  // PAT, two PMTs, CAT, NIT, SDT
    EXPECT_TRUE(fx.Prompt().shown.size() == 1u && fx.Prompt().shown[0].caption == "Confirm");
    std::string why;
    EXPECT_TRUE(CheckPsiSection(device.sdt.data(), static_cast<int>(device.sdt.size()), &why)) << why;

    page.OnGet();
    serve();
    PsiItem* again = FindItem(page.Model().SdtRoot(), "service_name(", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text, "service_name(9bytes):Velmora 1");
    EXPECT_FALSE(page.Model().SdtRoot()->locked);
}

TEST_F(MuxPsiViewTest, ContextMenuCommandsEditTheTree) {
    fx.Bind(&page, 17);
    ReadAll(0, sdt);
    PsiItem* node = page.Model().PmtsRoot()->children[0].get();
    PsiItem* components = FindItem(node, "components");
    Click(components);
    QRect rect = page.m_tree->visualItemRect(page.WidgetItem(components));
    EXPECT_EQ(page.MenuEntryAt(rect.center()).command, ID_PSI_ADD_ELEMENT);
    Click(FindItem(node, "program_number"));
    rect = page.m_tree->visualItemRect(page.WidgetItem(FindItem(node, "program_number")));
    EXPECT_EQ(page.MenuEntryAt(rect.center()).command, 0);

    // Add an element through its dialog, delete a descriptor and a service; every table stays sound.
    page.m_runMenu = [](const PsiMenuEntry& entry, const QPoint&) { return entry.command; };
    page.m_runElementDialog = [](CAddElementDlg& dialog) {
        dialog.m_typeEdit->setText("1b");
        dialog.m_pidEdit->setText("0222");
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    };
    auto menuOn = [&](PsiItem* item) {
        Click(item);
        page.OnContextMenu(page.m_tree->visualItemRect(page.WidgetItem(item)).center());
    };
    menuOn(components);
    ASSERT_EQ(components->children.size(), 4u);
    EXPECT_EQ(components->children[3]->text, "stream_type(8bits)0x:1b");
    menuOn(FindItem(node, "descriptor_tag"));
    menuOn(FindItem(page.Model().SdtRoot(), "service_id"));
    EXPECT_EQ(FindItem(page.Model().SdtRoot(), "services ")->children.size(), 2u);
    page.OnContextMenu(QPoint(-100, -100));  // off every item: nothing

    // The commands no menu offers keep the lengths too.
    page.m_runInsertDialog = [](CDescriptorDlg& dialog) {
        dialog.m_tagEdit->setText("0e");
        dialog.m_lengthEdit->setText("3");
        dialog.m_contentEdit->setText("c012");
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    };
    page.m_runMenu = [](const PsiMenuEntry&, const QPoint&) { return int(ID_PSI_INSERT_DESCRIPTOR); };
    PsiItem* info = FindItem(node, "program_info_descriptors");
    menuOn(info);
    ASSERT_FALSE(info->children.empty());
    EXPECT_EQ(info->children.back()->children[1]->text, "descriptor_data(hex)(3bytes)0x:c01200");
    page.m_runMenu = [](const PsiMenuEntry&, const QPoint&) { return int(ID_PSI_REMOVE_DESCRIPTOR); };
    size_t before = info->children.size();
    menuOn(info->children.front().get());
    EXPECT_EQ(info->children.size(), before - 1);

    fx.Prompt().shown.clear();
    page.OnSet();
    ASSERT_EQ(fx.Prompt().shown.size(), 1u);  // only the confirmation: every section passed the check
    Sent(40);
    fx.FeedReply(40, {});
    Bytes written = Sent(42).payload;
    Bytes section(written.begin() + 2, written.end());
    std::string why;
    EXPECT_TRUE(CheckPsiSection(section.data(), static_cast<int>(section.size()), &why)) << why;
}

}  // namespace mux_psi_view_test
}  // namespace nms
