#include "pages/psi/psi_chain.h"

#include <gtest/gtest.h>

#include "pages/psi/psi_section_checker.h"
#include "platform/prompt.h"
#include "psi_sections.h"

namespace nms {
namespace psi_chain_test {

using testing::Bytes;

// A reply packet as the link hands it to the page.
struct Reply {
    Bytes packet;
    ReplyView View() const { return ReplyView(packet.data(), static_cast<int>(packet.size())); }
};

Reply MakeReply(uint8_t command, const Bytes& payload, uint8_t b = 1, uint8_t c = 1, uint16_t type = 0x2101) {
    Reply r;
    r.packet = {static_cast<uint8_t>(type >> 8),           static_cast<uint8_t>(type),          b, c, command,
                static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    r.packet.insert(r.packet.end(), payload.begin(), payload.end());
    return r;
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Expect {
    uint8_t command;
    Bytes payload;
    uint8_t b = 1, c = 1;
};

void ExpectRequest(const PageStep& step, const Expect& want) {
    ASSERT_TRUE(step.HasRequest());
    EXPECT_EQ(step.command, want.command);
    EXPECT_EQ(step.payload, want.payload);
    EXPECT_EQ(step.b, want.b);
    EXPECT_EQ(step.c, want.c);
    EXPECT_NE(step.wait, PageStep::Wait::kEnd);
}

class PsiChainTest : public ::testing::Test {
protected:
    void Use(int pageParam) {
        model.SetPageParam(pageParam);
        chain.SetPageParam(pageParam);
    }
    PageStep Feed(uint8_t command, const Bytes& payload, uint8_t b = 1, uint8_t c = 1,
                  uint16_t type = 0x2101) {
        Reply r = MakeReply(command, payload, b, c, type);
        return chain.OnReply(r.View());
    }
    ScriptedPrompt prompt;
    ScopedPrompt scoped{&prompt};
    CMuxPsiModel model;
    CMuxPsiChain chain{model};
    Bytes pat = testing::MakePat(2, 0x0421, false);
    Bytes pmt1 = testing::MakePmt(1);
    Bytes pmt2 = testing::MakePmt(2);
    Bytes cat = testing::MakeCat(2);
    Bytes nit = testing::MakeNit();
    Bytes sdt = testing::MakeSdt(3);
};

TEST_F(PsiChainTest, MultiChannelReadWithTwoNitSegments) {
    Use(17);
    PageStep first = chain.BeginRead(2, 0);
    EXPECT_EQ(first.command, 39);
    EXPECT_EQ(first.payload, Bytes{2});
    ExpectRequest(Feed(39, Cat({2}, pat)), {41, {2, 0}});
    ExpectRequest(Feed(41, Cat({2, 0, 0, 0, 0}, pmt1)), {41, {2, 1}});
    ExpectRequest(Feed(41, Cat({2, 1, 0, 0, 0}, pmt2)), {45, {2}});
    ExpectRequest(Feed(45, Cat({2}, cat)), {47, {2}, 1, 1});
    ExpectRequest(Feed(47, Cat({2}, nit), 1, 2), {47, {2}, 2, 2});
    ExpectRequest(Feed(47, {2, 0x40}, 2, 2), {43, {2}, 1, 1});
    PageStep last = Feed(43, Cat({2}, sdt));
    EXPECT_EQ(last.wait, PageStep::Wait::kEnd);
    EXPECT_FALSE(last.HasRequest());
    EXPECT_TRUE(last.messages.empty());
    EXPECT_EQ(model.PmtsRoot()->children.size(), 2u);
    EXPECT_EQ(chain.PmtSlot(1, 2), pmt2);
    EXPECT_EQ(model.SdtRoot()->children.size(), 15u);
    EXPECT_EQ(model.NitRoot()->children.size(), 18u);
    EXPECT_FALSE(chain.Waiting());
}

// The segments name themselves: a copy of segment 1 while segment 2 is awaited changes nothing, in time
// or after the wait ran out; segment 2 after the wait ran out goes on with the read as in time.
TEST_F(PsiChainTest, SegmentCopiesChangeNothingAndALateSegmentGoesOn) {
    Use(17);
    chain.BeginRead(2, 0);
    Feed(39, Cat({2}, testing::MakePat(0, 1, false)));
    ExpectRequest(Feed(45, Cat({2}, cat)), {47, {2}, 1, 1});
    ExpectRequest(Feed(47, Cat({2}, nit), 1, 2), {47, {2}, 2, 2});
    EXPECT_TRUE(Feed(47, Cat({2}, nit), 1, 2).IsEmpty());
    chain.WaitEnded();
    Reply copy = MakeReply(47, Cat({2}, nit), 1, 2);
    EXPECT_FALSE(chain.TakeLate(copy.View()));
    Reply late = MakeReply(47, {2, 0x40}, 2, 2);
    ASSERT_TRUE(chain.TakeLate(late.View()));
    ExpectRequest(chain.OnReply(late.View()), {43, {2}, 1, 1});
    ExpectRequest(Feed(43, Cat({2}, sdt), 1, 2), {43, {2}, 2, 2});
    EXPECT_TRUE(Feed(43, Cat({2}, sdt), 1, 2).IsEmpty());
    EXPECT_EQ(Feed(43, {2, 0x42}, 2, 2).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(model.NitRoot()->children.size(), 18u);
    EXPECT_TRUE(chain.MayWrite());
}

TEST_F(PsiChainTest, MultiChannelSdtOfTwoSegmentsIsReadAsOneSection) {
    Use(17);
    Bytes big = testing::MakeSdt(12);
    ASSERT_GT(big.size(), 1024u);
    ASSERT_LE(big.size(), 2048u);
    Bytes first(big.begin(), big.begin() + 1024);
    Bytes second(big.begin() + 1024, big.end());
    chain.BeginRead(1, 0);
    ExpectRequest(Feed(39, Cat({1}, testing::MakePat(0, 1, false))), {45, {1}});
    ExpectRequest(Feed(45, Cat({1}, cat)), {47, {1}, 1, 1});
    ExpectRequest(Feed(47, Cat({1}, nit)), {43, {1}, 1, 1});
    ExpectRequest(Feed(43, Cat({1}, first), 1, 2), {43, {1}, 2, 2});
    PageStep last = Feed(43, Cat({1}, second), 2, 2);
    EXPECT_EQ(last.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(chain.SdtLength(), static_cast<int>(big.size()));
    EXPECT_FALSE(model.SdtRoot()->locked);
    PsiItem* services = model.Tree().Child(model.SdtRoot(), 13);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->text, "services ");
    EXPECT_EQ(services->children.size(), 12u);
}

TEST_F(PsiChainTest, BadNumbersEndTheChainAndRepliesNotAwaitedAreNotTaken) {
    Use(17);
    struct Case {
        const char* name;
        uint8_t command;
        Bytes payload;
        uint8_t b, c;
    };
    // Each case runs a fresh read up to the step it breaks.
    Case cases[] = {
        {"channel beyond the device's", 41, Cat({4, 0, 0, 0, 0}, pmt1), 1, 1},
        {"slot beyond 128", 41, Cat({2, 128, 0, 0, 0}, pmt1), 1, 1},
        {"PMT larger than its buffer", 41, Cat({2, 0, 0, 0, 0}, Cat({0x02}, Bytes(2100, 0))), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chain.BeginRead(2, 0);
        ExpectRequest(Feed(39, Cat({2}, pat)), {41, {2, 0}});
        PageStep step = Feed(c.command, c.payload, c.b, c.c);
        EXPECT_FALSE(step.IsEmpty());
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(step.HasRequest());
        EXPECT_TRUE(Feed(41, Cat({2, 1, 0, 0, 0}, pmt2)).IsEmpty());
    }
    struct Segment {
        uint8_t b, c;
    };
    for (Segment s : {Segment{1, 3}, Segment{0, 1}, Segment{3, 3}}) {
        SCOPED_TRACE(int(s.b) * 10 + s.c);
        chain.BeginRead(2, 0);
        Feed(39, Cat({2}, testing::MakePat(0, 1, false)));
        ExpectRequest(Feed(45, Cat({2}, cat)), {47, {2}, 1, 1});
        PageStep step = Feed(47, Cat({2}, nit), s.b, s.c);
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(step.HasRequest());
    }
    // Segment 2 of 2 while segment 1 is awaited names another segment: not taken, segment 1 still awaited.
    chain.BeginRead(2, 0);
    Feed(39, Cat({2}, testing::MakePat(0, 1, false)));
    ExpectRequest(Feed(45, Cat({2}, cat)), {47, {2}, 1, 1});
    EXPECT_TRUE(Feed(47, Cat({2}, nit), 2, 2).IsEmpty());
    EXPECT_TRUE(chain.Waiting());
    ExpectRequest(Feed(47, Cat({2}, nit), 1, 1), {43, {2}, 1, 1});
    // A reply after the chain was stopped, or to another request, is not taken.
    chain.BeginRead(2, 0);
    chain.Abort();
    EXPECT_TRUE(Feed(39, Cat({2}, pat)).IsEmpty());
    chain.BeginRead(2, 0);
    EXPECT_TRUE(Feed(45, Cat({2}, cat)).IsEmpty());
}

// A PMT reply that comes empty or too short to name its slot answers the PMT asked for without it: the
// chain goes on to the last table, and the read stays incomplete so that Set writes nothing. A reply
// naming another slot than the one asked for answers another request: it is not taken, and the slot
// asked for is still awaited. The device's own "no PMT here" reply (five bytes on the multi-channel
// variants) is a whole answer.
TEST_F(PsiChainTest, APmtReplyWithoutItsSlotGoesOnButLeavesTheReadIncomplete) {
    struct Case {
        int variant;
        Bytes first;  // the reply to the first PMT request
        bool whole;   // the read counts as complete
        int pmts;     // PMT nodes shown
    } cases[] = {
        {17, {}, false, 1},
        {17, {2, 0, 0}, false, 1},
        {17, {2, 0, 0, 0, 0}, true, 1},
        {17, Cat({2, 1, 0, 0, 0}, pmt2), true, 2},
        {64, {}, false, 1},
        {64, {1}, false, 1},
        {64, Cat({1, 2}, pmt2), true, 2},
        {64, Cat({1, 1}, pmt1), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.first.size()) + " bytes");
        Use(c.variant);
        const bool multi = c.variant == 17;
        const Bytes lead = multi ? Bytes{2} : Bytes{};
        chain.BeginRead(multi ? 2 : 0, 0);
        ExpectRequest(Feed(39, Cat(lead, pat)), {41, multi ? Bytes{2, 0} : Bytes{2, 1}});
        const Bytes other = multi ? Cat({2, 1, 0, 0, 0}, pmt2) : Cat({1, 2}, pmt2);
        if (c.first == other) {
            // Not taken: the slot asked for is still awaited, and its own reply goes on.
            EXPECT_TRUE(Feed(41, c.first).IsEmpty());
            EXPECT_TRUE(chain.Waiting());
            ExpectRequest(Feed(41, multi ? Cat({2, 0, 0, 0, 0}, pmt1) : Cat({1, 1}, pmt1)),
                          {41, multi ? Bytes{2, 1} : Bytes{2, 2}});
        } else {
            ExpectRequest(Feed(41, c.first), {41, multi ? Bytes{2, 1} : Bytes{2, 2}});
        }
        ExpectRequest(Feed(41, multi ? Cat({2, 1, 0, 0, 0}, pmt2) : Cat({1, 2}, pmt2)), {45, lead});
        ExpectRequest(Feed(45, Cat(lead, cat)), {47, lead});
        ExpectRequest(Feed(47, Cat(lead, nit)), {43, lead});
        PageStep last = Feed(43, Cat(lead, sdt));
        EXPECT_EQ(last.wait, PageStep::Wait::kEnd);
        EXPECT_EQ(model.Tree().ChildCount(model.PmtsRoot()), c.pmts);
        EXPECT_EQ(chain.MayWrite(), c.whole);
    }
}

// An older read's PMT reply, late: read 1 waits in vain for a PMT, a new read starts, and read 1's reply
// comes while the new read awaits its first PMT. It names another slot (or, on the multi-channel
// variants, another channel): not taken. The new read's own replies complete it, and the untouched Set
// writes what it writes after a read in time.
TEST_F(PsiChainTest, AnOlderReadsPmtReplyIsNotTakenByTheNextRead) {
    struct Case {
        const char* name;
        int variant;
        bool otherChannel;  // read 1 read channel 1, the new read channel 2
    } cases[] = {
        {"program 2 of the older read", 64, false},
        {"slot 1 of the older read", 17, false},
        {"slot 0 of channel 1 while channel 2 is read", 17, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Use(k.variant);
        const bool multi = k.variant == 17;
        const uint8_t ch = multi ? 2 : 0;
        const Bytes lead = multi ? Bytes{2} : Bytes{};
        const Bytes reply1 = multi ? Cat({2, 0, 0, 0, 0}, pmt1) : Cat({1, 1}, pmt1);
        const Bytes reply2 = multi ? Cat({2, 1, 0, 0, 0}, pmt2) : Cat({1, 2}, pmt2);
        const Expect ask1 = {41, multi ? Bytes{2, 0} : Bytes{2, 1}};
        const Expect ask2 = {41, multi ? Bytes{2, 1} : Bytes{2, 2}};
        // From the request of the first PMT to the end of the read.
        const auto rest = [&](const PageStep& step) {
            ExpectRequest(step, ask1);
            ExpectRequest(Feed(41, reply1), ask2);
            ExpectRequest(Feed(41, reply2), {45, lead});
            ExpectRequest(Feed(45, Cat(lead, cat)), {47, lead});
            ExpectRequest(Feed(47, Cat(lead, nit)), {43, lead});
            EXPECT_EQ(Feed(43, Cat(lead, sdt)).wait, PageStep::Wait::kEnd);
            EXPECT_TRUE(chain.MayWrite());
        };
        // Every request of the untouched Set, each answered.
        const auto write = [&] {
            std::vector<std::pair<int, Bytes>> sent;
            EXPECT_TRUE(chain.PackForWrite(nullptr));
            PageStep step = chain.ConfirmWrite(ch);
            for (int i = 0; i < 16 && step.HasRequest(); ++i) {
                sent.emplace_back(step.command, step.payload);
                step = Feed(static_cast<uint8_t>(step.command), {});
            }
            EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
            return sent;
        };
        chain.BeginRead(ch, 0);
        rest(Feed(39, Cat(lead, pat)));
        const auto inTime = write();
        ASSERT_EQ(inTime.size(), 6u);

        Bytes stale;
        if (k.otherChannel) {
            chain.BeginRead(1, 0);
            ExpectRequest(Feed(39, Cat({1}, pat)), {41, {1, 0}});
            stale = Cat({1, 0, 0, 0, 0}, pmt2);
        } else {
            chain.BeginRead(ch, 0);
            ExpectRequest(Feed(39, Cat(lead, pat)), ask1);
            ExpectRequest(Feed(41, reply1), ask2);
            stale = reply2;
        }
        chain.WaitEnded();
        chain.BeginRead(ch, 0);
        const PageStep first = Feed(39, Cat(lead, pat));
        EXPECT_TRUE(Feed(41, stale).IsEmpty());
        EXPECT_TRUE(chain.Waiting());
        EXPECT_FALSE(chain.MayWrite());
        rest(first);
        EXPECT_EQ(write(), inTime);
    }
}

TEST_F(PsiChainTest, Variant102ModuleCount) {
    Use(102);
    PageStep first = chain.BeginRead(5, 0);
    EXPECT_EQ(first.payload, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 5}));
    PageStep bad = Feed(39, Cat({5, 0, 0, 0, 0, 0, 0, 0, 0}, pat));
    EXPECT_EQ(bad.wait, PageStep::Wait::kEnd);
    EXPECT_EQ(bad.messages, std::vector<std::string>{"Module Error"});
    EXPECT_TRUE(model.PatRoot()->children.empty());
    chain.BeginRead(5, 0);
    PageStep ok = Feed(39, Cat({5, 2, 0, 0, 0, 0, 0, 0, 0}, pat));
    EXPECT_TRUE(ok.refresh & CMuxPsiChain::kRefreshChannels);
    EXPECT_EQ(chain.ChannelCount(), 8);
    ExpectRequest(ok, {41, {5, 0}});
    ExpectRequest(Feed(41, Cat({5, 0, 0, 0, 0}, pmt1)), {41, {5, 1}});
}

TEST_F(PsiChainTest, Variant0AsksForTheProgramsOfTheFirstPage) {
    Use(0);
    model.Tree().InsertItem(model.PmtsRoot(), "ASI 1: 3 News", 0x0103, kImageEntry);
    model.Tree().InsertItem(model.PmtsRoot(), "ASI 2: 5 Sport", 0x0205, kImageEntry);
    EXPECT_EQ(chain.BeginRead(0, 0).payload, Bytes{0});
    ExpectRequest(Feed(39, pat), {41, {1, 3}});
    ExpectRequest(Feed(41, Cat({1, 3}, pmt1)), {41, {2, 5}});
    ExpectRequest(Feed(41, Cat({2, 5}, pmt2)), {45, {}});
    ExpectRequest(Feed(45, cat), {47, {}});
    ExpectRequest(Feed(47, nit), {43, {}});
    EXPECT_EQ(Feed(43, sdt).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(model.PmtsRoot()->children[1]->children.size(), 18u);
    EXPECT_EQ(chain.PmtSlot(2, 5), pmt2);

    chain.BeginRead(0, 0);
    Feed(39, pat);
    PageStep bad = Feed(41, Cat({9, 3}, pmt1));
    EXPECT_EQ(bad.wait, PageStep::Wait::kEnd);
}

// Without segments a table may fill its whole 2048-byte buffer; only more than that ends the read.
TEST_F(PsiChainTest, SingleChannelTablesUpToTheirBuffer) {
    Use(64);
    Bytes big = testing::MakeSdt(12);
    ASSERT_GT(big.size(), 1024u);
    chain.BeginRead(0, 0);
    ExpectRequest(Feed(39, testing::MakePat(0, 1, false)), {45, {}});
    ExpectRequest(Feed(45, cat), {47, {}});
    ExpectRequest(Feed(47, nit), {43, {}});
    EXPECT_EQ(Feed(43, big).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(chain.SdtLength(), static_cast<int>(big.size()));
    EXPECT_FALSE(model.SdtRoot()->locked);
    EXPECT_EQ(model.Tree().Child(model.SdtRoot(), 13)->children.size(), 12u);

    chain.BeginRead(0, 0);
    Feed(39, testing::MakePat(0, 1, false));
    PageStep over = Feed(45, Cat(cat, Bytes(2049 - cat.size(), 0xFF)));
    EXPECT_EQ(over.wait, PageStep::Wait::kEnd);
    EXPECT_FALSE(over.HasRequest());
}

TEST_F(PsiChainTest, Variant16SourcesAndCaption) {
    Use(16);
    EXPECT_EQ(chain.BeginRead(2, 0).payload, Bytes{2});
    ExpectRequest(Feed(39, Cat({2}, pat)), {41, {2, 1}});
    ExpectRequest(Feed(41, Cat({2, 1}, pmt1)), {41, {2, 2}});
    ExpectRequest(Feed(41, Cat({2, 2}, pmt2)), {45, {2}});
    ExpectRequest(Feed(45, Cat({2}, cat)), {47, {2}});
    ExpectRequest(Feed(47, Cat({2}, nit)), {43, {2}});
    EXPECT_EQ(Feed(43, Cat({2}, sdt)).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(model.TopRoot()->text, "PSI/SI(Local)");
    EXPECT_EQ(model.PmtsRoot()->children[0]->text, "program_number(16bits)0x:0001");

    PageStep parse = chain.BeginParse();
    EXPECT_EQ(parse.command, 32);
    EXPECT_TRUE(parse.payload.empty());
    ExpectRequest(Feed(32, {}), {39, {1}});
    ExpectRequest(Feed(39, Cat({1}, testing::MakePat(0, 1, false))), {45, {1}});
    Feed(45, {1});
    Feed(47, {1});
    EXPECT_EQ(Feed(43, {1}).wait, PageStep::Wait::kEnd);
    EXPECT_EQ(model.TopRoot()->text, "PSI/SI(from TS)");
}

TEST_F(PsiChainTest, Variants65And19UseZeroBasedSlots) {
    Use(65);
    for (int read = 0; read < 2; ++read) {
        chain.BeginRead(0, 0);
        ExpectRequest(Feed(39, pat), {41, {0, 0}});
        ExpectRequest(Feed(41, Cat({0, 0}, pmt1)), {41, {0, 1}});
        ExpectRequest(Feed(41, Cat({0, 1}, pmt2)), {45, {}});
        EXPECT_EQ(model.PmtsRoot()->children.size(), 2u);
    }
    EXPECT_EQ(model.PmtsRoot()->children[1]->text, "program_number(16bits)0x:0002");
    EXPECT_EQ(chain.PmtSlot(1, 2), pmt2);

    Use(19);
    chain.BeginRead(0, 0);
    ExpectRequest(Feed(39, Cat({3}, pat), 1, 1, 12548), {41, {3, 0}});
    // This device puts three more bytes before the section.
    ExpectRequest(Feed(41, Cat({3, 0, 9, 9, 9}, pmt1), 1, 1, 12548), {41, {3, 1}});
    EXPECT_EQ(chain.PmtSlot(1, 1), pmt1);
}

TEST_F(PsiChainTest, WriteChainSendsCheckedSections) {
    Use(17);
    chain.BeginRead(1, 0);
    Feed(39, Cat({1}, pat));
    Feed(41, Cat({1, 0, 0, 0, 0}, pmt1));
    Feed(41, Cat({1, 1, 0, 0, 0}, pmt2));
    Feed(45, Cat({1}, cat));
    Feed(47, Cat({1}, nit));
    Feed(43, Cat({1}, sdt));
    PsiItem* name = nullptr;
    for (PsiItem* at = model.SdtRoot(); at;) {
        PsiItem* next = nullptr;
        for (auto& c : at->children) {
            if (StartsWith(c->text, "service_name(")) {
                name = c.get();
                break;
            }
            if (!c->children.empty() && !next)
                next = c.get();
        }
        if (name)
            break;
        at = next;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(model.ApplyValueEdit(name, "Nachrichten"));

    std::vector<std::string> messages;
    ASSERT_TRUE(chain.PackForWrite(&messages));
    EXPECT_TRUE(messages.empty());
    PageStep first = chain.ConfirmWrite(1);
    EXPECT_EQ(first.command, 40);
    EXPECT_EQ(first.payload, Cat({1}, pat));
    ExpectRequest(Feed(40, {}), {42, Cat({1, 0}, pmt1)});
    ExpectRequest(Feed(42, {}), {42, Cat({1, 1}, pmt2)});
    ExpectRequest(Feed(42, {}), {46, Cat({1}, cat)});
    ExpectRequest(Feed(46, {}), {48, Cat({1}, nit)});
    PageStep sdtStep = Feed(48, {});
    ASSERT_TRUE(sdtStep.HasRequest());
    EXPECT_EQ(sdtStep.command, 44);
    const Bytes& sent = sdtStep.payload;
    EXPECT_TRUE(CheckPsiSection(sent.data() + 1, static_cast<int>(sent.size()) - 1));
    EXPECT_NE(std::search(sent.begin(), sent.end(), std::begin("Nachrichten"), std::end("Nachrichten") - 1),
              sent.end());
    PageStep end = Feed(44, {});
    EXPECT_EQ(end.wait, PageStep::Wait::kEnd);
    EXPECT_TRUE(Feed(44, {}).IsEmpty());
}

// A read of fewer programs (another channel, or the device's PAT changed) leaves no PMT of the read
// before in the buffers: Set writes the PMTs of the PAT it writes, never one read with an older PAT.
TEST_F(PsiChainTest, ASecondReadWritesNoPmtOfTheReadBefore) {
    const Bytes pat1 = testing::MakePat(1, 0x0421, false);
    for (int variant : {17, 65}) {
        SCOPED_TRACE(variant);
        Use(variant);
        const bool multi = variant == 17;
        auto read = [&](uint8_t ch, const Bytes& table, int programs) {
            const Bytes lead = multi ? Bytes{ch} : Bytes{};
            chain.BeginRead(ch, 0);
            Feed(39, Cat(lead, table));
            for (uint8_t i = 0; i < programs; ++i) {
                const Bytes& pmt = i == 0 ? pmt1 : pmt2;
                Feed(41, multi ? Cat({ch, i, 0, 0, 0}, pmt) : Cat({0, i}, pmt));
            }
            Feed(45, Cat(lead, cat));
            Feed(47, Cat(lead, nit));
            EXPECT_EQ(Feed(43, Cat(lead, sdt)).wait, PageStep::Wait::kEnd);
            EXPECT_TRUE(chain.MayWrite());
        };
        read(0, pat, 2);
        read(multi ? 1 : 0, pat1, 1);
        ASSERT_TRUE(chain.PackForWrite(nullptr));
        const uint8_t ch = multi ? 1 : 0;
        EXPECT_EQ(chain.ConfirmWrite(ch).payload, multi ? Cat({ch}, pat1) : pat1);
        ExpectRequest(Feed(40, {}), {42, Cat({ch, 0}, pmt1)});
        ExpectRequest(Feed(42, {}), {46, multi ? Cat({ch}, cat) : cat});
    }
}

TEST_F(PsiChainTest, WriteWithoutPmtsAndWithARefusedSection) {
    Use(64);
    chain.BeginRead(0, 0);
    Feed(39, testing::MakePat(0, 1, false));
    Bytes badCat = cat;
    badCat.back() ^= 0xFF;
    Feed(45, badCat);
    Feed(47, {});
    PageStep done = Feed(43, sdt);
    ASSERT_EQ(done.messages.size(), 1u);
    EXPECT_NE(done.messages[0].find("CAT"), std::string::npos);

    std::vector<std::string> messages;
    ASSERT_TRUE(chain.PackForWrite(&messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The CAT section is not sent: CRC_32 is wrong.");
    chain.ConfirmWrite(0);
    PageStep step = Feed(40, {});
    ExpectRequest(step, {44, sdt});  // no PMTs, no CAT, no NIT
    EXPECT_EQ(Feed(44, {}).wait, PageStep::Wait::kEnd);

    CMuxPsiModel empty;
    CMuxPsiChain nothing(empty);
    EXPECT_FALSE(nothing.PackForWrite(&messages));
}

// The PMT writes of the variants: which bytes come before each section.
TEST_F(PsiChainTest, PmtWritePayloadsByVariant) {
    struct Case {
        int variant;
        Bytes patReply, pmtReply1, pmtReply2;
        Bytes write40Prefix, pmtPrefix1, pmtPrefix2;
    };
    Case cases[] = {
        {16, Cat({2}, pat), Cat({2, 1}, pmt1), Cat({2, 2}, pmt2), {}, {1, 1}, {1, 2}},
        {65, pat, Cat({0, 0}, pmt1), Cat({0, 1}, pmt2), {}, {0, 0}, {0, 1}},
        {19, Cat({3}, pat), Cat({3, 0}, pmt1), Cat({3, 1}, pmt2), {0}, {0, 0}, {0, 1}},
        {38, Cat({0}, pat), Cat({0, 0, 0, 0, 0}, pmt1), Cat({0, 1, 0, 0, 0}, pmt2), {0}, {0, 0}, {0, 1}},
        {96, pat, Cat({1, 1}, pmt1), Cat({1, 2}, pmt2), {}, {1, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        model.BuildSkeleton();
        chain.ClearTables();
        Use(c.variant);
        chain.BeginRead(c.variant == 16 ? 2 : 0, 0);
        EXPECT_TRUE(Feed(39, c.patReply).HasRequest());
        EXPECT_TRUE(Feed(41, c.pmtReply1).HasRequest());
        PageStep afterPmts = Feed(41, c.pmtReply2);
        ASSERT_TRUE(afterPmts.HasRequest());
        EXPECT_EQ(afterPmts.command, 45);
        chain.Abort();
        std::vector<std::string> messages;
        ASSERT_TRUE(chain.PackForWrite(&messages));
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(chain.ConfirmWrite(0).payload, Cat(c.write40Prefix, pat));
        ExpectRequest(Feed(40, {}), {42, Cat(c.pmtPrefix1, pmt1)});
        ExpectRequest(Feed(42, {}), {42, Cat(c.pmtPrefix2, pmt2)});
        EXPECT_EQ(Feed(42, {}).wait, PageStep::Wait::kEnd);  // no CAT, NIT or SDT was read
    }
}

// The section with its bytes from `at` on replaced and its CRC_32 made anew.
Bytes Patched(Bytes section, size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), section.begin() + static_cast<std::ptrdiff_t>(at));
    AppendCrc32(section.data(), static_cast<int>(section.size()) - 4);
    return section;
}

// The first item under `under` whose text begins with prefix.
PsiItem* FindField(PsiItem* under, const char* prefix) {
    for (auto& child : under->children) {
        if (StartsWith(child->text, prefix))
            return child.get();
        if (PsiItem* found = FindField(child.get(), prefix))
            return found;
    }
    return nullptr;
}

// A write's PMTs go out as confirmed on every variant: after the PAT's wait ran out the operator edits
// both PMTs (PCR PID 0101 -> 0222) and presses Set again without confirming it (the tables are packed,
// nothing is sent); the late PAT ack then sends the PMTs as read, with the variant's own lead bytes, and
// only the next confirmed write sends the edited ones.
TEST_F(PsiChainTest, ALateAckWritesThePmtsAsConfirmedOnEveryVariant) {
    struct Case {
        int variant;
        Bytes patReply, pmtReply1, pmtReply2;
        Bytes patPrefix, pmtPrefix1, pmtPrefix2;
    };
    const Case cases[] = {
        {16, Cat({2}, pat), Cat({2, 1}, pmt1), Cat({2, 2}, pmt2), {}, {1, 1}, {1, 2}},
        {65, pat, Cat({0, 0}, pmt1), Cat({0, 1}, pmt2), {}, {0, 0}, {0, 1}},
        {19, Cat({3}, pat), Cat({3, 0}, pmt1), Cat({3, 1}, pmt2), {0}, {0, 0}, {0, 1}},
        {38, Cat({0}, pat), Cat({0, 0, 0, 0, 0}, pmt1), Cat({0, 1, 0, 0, 0}, pmt2), {0}, {0, 0}, {0, 1}},
        {96, pat, Cat({1, 1}, pmt1), Cat({1, 2}, pmt2), {}, {1, 1}, {1, 2}},
    };
    const Bytes pmt1Edited = Patched(pmt1, 8, {0xE2, 0x22});
    const Bytes pmt2Edited = Patched(pmt2, 8, {0xE2, 0x22});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        model.BuildSkeleton();
        chain.ClearTables();
        Use(c.variant);
        chain.BeginRead(c.variant == 16 ? 2 : 0, 0);
        Feed(39, c.patReply);
        Feed(41, c.pmtReply1);
        ASSERT_EQ(Feed(41, c.pmtReply2).command, 45);
        chain.Abort();

        ASSERT_TRUE(chain.PackForWrite(nullptr));
        EXPECT_EQ(chain.ConfirmWrite(0).payload, Cat(c.patPrefix, pat));
        chain.WaitEnded();  // "Operation timeout"

        ASSERT_EQ(model.PmtsRoot()->children.size(), 2u);
        for (auto& node : model.PmtsRoot()->children) {
            PsiItem* pcr = FindField(node.get(), "pcr_pid(");
            ASSERT_NE(pcr, nullptr);
            EXPECT_TRUE(model.ApplyValueEdit(pcr, "0222"));
        }
        ASSERT_TRUE(chain.PackForWrite(nullptr));  // Set, then Cancel

        Reply late = MakeReply(40, {});
        ExpectRequest(ReplyStep(chain, late.View(), false), {42, Cat(c.pmtPrefix1, pmt1)});
        ExpectRequest(Feed(42, {}), {42, Cat(c.pmtPrefix2, pmt2)});
        EXPECT_EQ(Feed(42, {}).wait, PageStep::Wait::kEnd);

        ASSERT_TRUE(chain.PackForWrite(nullptr));
        EXPECT_EQ(chain.ConfirmWrite(0).payload, Cat(c.patPrefix, pat));
        ExpectRequest(Feed(40, {}), {42, Cat(c.pmtPrefix1, pmt1Edited)});
        ExpectRequest(Feed(42, {}), {42, Cat(c.pmtPrefix2, pmt2Edited)});
        EXPECT_EQ(Feed(42, {}).wait, PageStep::Wait::kEnd);
    }
}

// Channel A's table replies crossing a read of channel B on every multi-channel variant, at every step of
// the chain: late (A's read ran out of time at that step, the operator chose B, and B's read reached the
// same step when A's reply came) or in time (just before B's own reply). Every reply echoes its channel in
// payload byte 0: A's is never taken, B's read completes, and the untouched Set writes to B what it writes
// after B's read alone.
TEST_F(PsiChainTest, AnotherChannelsTableIsNeverTakenIntoTheRead) {
    // Channel A's PAT as the device sends it: channel 0, then the section of transport stream 0x0100 with
    // programs 17 and 18.
    const Bytes patA =
        testing::Close(Cat(testing::Header(0x00, 0x0100, 3),
                           {0x00, 0x00, 0xE0, 0x10, 0x00, 0x11, 0xE1, 0x11, 0x00, 0x12, 0xE1, 0x12}));
    ASSERT_EQ(Bytes(patA.begin(), patA.begin() + 5), (Bytes{0x00, 0xB0, 0x15, 0x01, 0x00}));
    struct Table {
        uint8_t command;
        Bytes payload;
    };
    // The replies of a whole read of one channel, in the order the chain asks for them.
    const auto replies = [&](int variant, uint8_t ch, bool channelA) {
        const Bytes patHead = variant == 102 ? Bytes{ch, 1, 0, 0, 0, 0, 0, 0, 0} : Bytes{ch};
        return std::vector<Table>{
            {39, Cat(patHead, channelA ? patA : pat)},
            {41, Cat({ch, 0, 0, 0, 0}, channelA ? testing::MakePmt(17) : pmt1)},
            {41, Cat({ch, 1, 0, 0, 0}, channelA ? testing::MakePmt(18) : pmt2)},
            {45, Cat({ch}, channelA ? testing::MakeCat(1) : cat)},
            {47, Cat({ch}, channelA ? testing::MakeNit("Side A") : nit)},
            {43, Cat({ch}, channelA ? testing::MakeSdt(2, 0x0100) : sdt)},
        };
    };
    const auto feedAll = [&](const std::vector<Table>& tables, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const PageStep step = Feed(tables[i].command, tables[i].payload);
            ASSERT_FALSE(step.IsEmpty()) << "step " << i;
            if (i + 1 == tables.size()) {
                EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
            } else {
                ExpectRequest(step, {tables[i + 1].command, step.payload, step.b, step.c});
                EXPECT_EQ(step.payload[0], tables[i + 1].payload[0]);
            }
        }
    };
    // Every request of the untouched Set to channel 1, each answered.
    const auto write = [&] {
        std::vector<std::pair<int, Bytes>> sent;
        EXPECT_TRUE(chain.PackForWrite(nullptr));
        PageStep step = chain.ConfirmWrite(1);
        for (int i = 0; i < 16 && step.HasRequest(); ++i) {
            sent.emplace_back(step.command, step.payload);
            step = Feed(static_cast<uint8_t>(step.command), {1});
        }
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        return sent;
    };
    for (int variant : {17, 38, 39, 102}) {
        Use(variant);
        const std::vector<Table> a = replies(variant, 0, true), b = replies(variant, 1, false);
        chain.BeginRead(1, 0);
        feedAll(b, 0, b.size());
        ASSERT_TRUE(chain.MayWrite());
        const auto control = write();
        ASSERT_EQ(control.size(), 6u);
        ASSERT_EQ(control[0], std::make_pair(40, Cat({1}, pat)));
        for (size_t at = 0; at < a.size(); ++at) {
            for (bool late : {true, false}) {
                SCOPED_TRACE("variant " + std::to_string(variant) + ", command " +
                             std::to_string(a[at].command) + (late ? ", late" : ", in time"));
                if (late) {
                    chain.BeginRead(0, 0);
                    feedAll(a, 0, at);
                    chain.WaitEnded();  // "Operation timeout"; then Channel B is chosen
                }
                chain.BeginRead(1, 0);
                feedAll(b, 0, at);
                EXPECT_TRUE(Feed(a[at].command, a[at].payload).IsEmpty());
                EXPECT_TRUE(chain.Waiting());
                feedAll(b, at, b.size());
                EXPECT_TRUE(chain.MayWrite());
                EXPECT_EQ(write(), control);
            }
        }
    }
}

// A NIT or SDT segment number above the count the same reply gives names no segment: while segment 1 is
// awaited, "segment 2 of 1" is not stored as any segment; the read stops there and Set asks for a read.
TEST_F(PsiChainTest, ASegmentNumberAboveItsCountIsNotTaken) {
    Use(17);
    for (uint8_t table : {uint8_t(47), uint8_t(43)}) {
        SCOPED_TRACE(int(table));
        chain.BeginRead(2, 0);
        Feed(39, Cat({2}, testing::MakePat(0, 1, false)));
        PageStep step = Feed(45, Cat({2}, cat));
        if (table == 43)
            step = Feed(47, Cat({2}, nit));
        ExpectRequest(step, {table, {2}, 1, 1});
        step = Feed(table, Cat({2}, table == 47 ? nit : sdt), 2, 1);
        EXPECT_EQ(step.wait, PageStep::Wait::kEnd);
        EXPECT_FALSE(step.HasRequest());
        EXPECT_EQ(table == 47 ? chain.NitLength() : chain.SdtLength(), 0);
        EXPECT_FALSE(chain.MayWrite());
    }
}

// The device keeps 128 PMT slots: a PAT of 200 programs asks for PMTs 1..128, then the CAT.
TEST_F(PsiChainTest, PmtRequestsStopAtTheSlots) {
    Use(16);
    chain.BeginRead(2, 0);
    PageStep step = Feed(39, Cat({2}, testing::MakePat(200)));
    int asked = 0;
    while (step.HasRequest() && step.command == 41) {
        ++asked;
        ASSERT_EQ(step.payload, (Bytes{2, static_cast<uint8_t>(asked)}));
        step = Feed(41, Cat({2, static_cast<uint8_t>(asked)}, testing::MakePmt(asked)));
    }
    EXPECT_EQ(asked, 128);
    ASSERT_TRUE(step.HasRequest());
    EXPECT_EQ(step.command, 45);
    EXPECT_EQ(model.PmtsRoot()->children.size(), 128u);
}

}  // namespace psi_chain_test
}  // namespace nms
