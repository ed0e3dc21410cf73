// The declared reply names and how the reply holder reads them: a reply is the awaited one only when it
// names the awaited scope and item; one naming nothing, or only the awaited scope, answers the request
// under way; one naming another scope is never taken, whatever item number it carries.
#include "pagebase/reply_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagebase/awaited_replies.h"
#include "reply_packet.h"

namespace nms {
namespace reply_names_test {

// A chain that reads an input's programs: 0x20 asks for an input and its reply names the input in
// payload byte 0; 0x21 asks for a program and its reply names the input (byte 0) and the program (byte 1,
// 1..32). 0x47 replies name their segment in packet byte 2 (b) and 0x50 replies a 16-bit index at payload
// byte 8 once the payload holds 10 bytes.
class ProgramChain : public AwaitedReplies {
public:
    ProgramChain() {
        DeclareReplyNames({
            {0x20, NameField::Payload(0), std::nullopt},
            {0x21, NameField::Payload(0), NameField::Payload(1, 1, 32)},
            {0x47, std::nullopt, NameField::Packet(2, 1, 4)},
            {0x50, std::nullopt, NameField::Payload(8, 0, 0xFFFE, 2), 10},
        });
    }
    PageStep HandleReply(const ReplyView&) override { return {}; }

    void AskInput(int input) {
        ReadRequest(0x20, {uint8_t(input)}, PageStep::Wait::kBegin, ReplyNames::ScopeOnly(input));
    }
    void AskProgram(int input, int program) {
        Request(0x21, {uint8_t(input), uint8_t(program)}, PageStep::Wait::kBegin,
                ReplyNames::ScopeItem(input, program));
    }
    void Ask(uint8_t command, int name) { Request(command, {}, PageStep::Wait::kBegin, name); }
    Answer TakeReply(uint8_t command, const std::vector<uint8_t>& payload, uint8_t b = 1) {
        const ReplyPacket packet(command, payload, b, 1);
        return Take(packet.View());
    }
    bool End() { return EndRead(); }
};

using Answer = AwaitedReplies::Answer;

TEST(ReplyNames, TheDeclarationNamesScopeAndItem) {
    const ReplyNames names = {
        {0x21, NameField::Payload(0), NameField::Payload(1, 1, 32)},
        {0x47, std::nullopt, NameField::Packet(2, 1, 4)},
        {0x50, std::nullopt, NameField::Payload(8, 0, 0xFFFE, 2), 10},
    };
    struct Case {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> payload;
        uint8_t b;
        int scope, item;  // -1: none
    };
    const std::vector<Case> cases = {
        {"input and program", 0x21, {2, 7, 0xAA}, 1, 2, 7},
        {"program out of range: the input alone", 0x21, {2, 0}, 1, 2, -1},
        {"cut after the input", 0x21, {3}, 1, 3, -1},
        {"empty: nothing", 0x21, {}, 1, -1, -1},
        {"segment from packet byte 2", 0x47, {9}, 3, -1, 3},
        {"segment 0 names nothing", 0x47, {9}, 0, -1, -1},
        {"16-bit index", 0x50, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}, 1, -1, 0x0102},
        {"too short for the index", 0x50, {0, 0, 0, 0, 0, 0, 0, 0, 0x01}, 1, -1, -1},
        {"undeclared command", 0x33, {1, 2}, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplyPacket packet(c.command, c.payload, c.b, 1);
        const int name = names.Name(packet.View());
        EXPECT_EQ(ReplyNames::ScopeOf(name), c.scope);
        EXPECT_EQ(ReplyNames::ItemOf(name), c.item);
        if (c.scope < 0 && c.item < 0) {
            EXPECT_EQ(name, ReplyNames::kNoName);
        }
    }
}

// What a declaration says beside its fields: byte values that make a reply name nothing (a status in
// place of the record, a count no page holds), a number valid only up to a count in the same reply, and a
// command declared again (a range that follows what the device reported).
TEST(ReplyNames, GuardsBoundsAndADeclarationMadeAgain) {
    ReplyNames names = {
        {0x71, std::nullopt, NameField::Payload(1, 0, 3), 0, NameGuard::Payload(0, 0x80)},
        {0x47, NameField::Payload(0), NameField::Packet(2, 1, 4).UpTo(3)},
        {0x62, NameField::Payload(2, 0, 3), NameField::Payload(3), 0, NameGuard::PayloadAbove(4, 100)},
        {0x41, NameField::Payload(0, 0, 3), NameField::Payload(1)},
    };
    struct Case {
        const char* what;
        uint8_t command;
        std::vector<uint8_t> payload;
        uint8_t b, c;
        int scope, item;  // -1: none
    };
    const std::vector<Case> cases = {
        {"channel written", 0x71, {0x00, 2}, 1, 1, -1, 2},
        {"the whole write taken: byte 1 means nothing", 0x71, {0x80, 2}, 1, 1, -1, -1},
        {"0x80 alone", 0x71, {0x80}, 1, 1, -1, -1},
        {"segment 2 of 3", 0x47, {5}, 2, 3, 5, 2},
        {"segment 2 of 2", 0x47, {5}, 2, 2, 5, 2},
        {"segment 3 of 2: the channel alone", 0x47, {5}, 3, 2, 5, -1},
        {"count 100", 0x62, {0, 0, 1, 5, 100}, 1, 1, 1, 5},
        {"count 101: nothing", 0x62, {0, 0, 1, 5, 101}, 1, 1, -1, -1},
        {"no count byte", 0x62, {0, 0, 1, 5}, 1, 1, 1, 5},
        {"channel 5 of four", 0x41, {5, 1}, 1, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplyPacket packet(c.command, c.payload, c.b, c.c);
        const int name = names.Name(packet.View());
        EXPECT_EQ(ReplyNames::ScopeOf(name), c.scope);
        EXPECT_EQ(ReplyNames::ItemOf(name), c.item);
    }
    // Eight channels now: the declaration of 0x41 is replaced, not added beside.
    names.Add({0x41, NameField::Payload(0, 0, 7), NameField::Payload(1)});
    const ReplyPacket five(0x41, {5, 1}, 1, 1);
    EXPECT_EQ(names.Name(five.View()), ReplyNames::ScopeItem(5, 1));
}

// While program 2 of input 1 is awaited, what each reply is to the read.
TEST(ReplyNames, AReplyOfAnotherScopeIsNeverTheAwaitedOne) {
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {"its own reply", {1, 2, 0x10}, Answer::kAwaited},
        {"another input, the same program number", {2, 2, 0x10}, Answer::kOtherItem},
        {"the same input, another program", {1, 3, 0x10}, Answer::kOtherItem},
        {"cut after its own input", {1}, Answer::kAwaited},
        {"cut after another input", {2}, Answer::kOtherItem},
        {"program 0 of its own input", {1, 0}, Answer::kAwaited},
        {"program 0 of another input", {2, 0}, Answer::kOtherItem},
        {"empty", {}, Answer::kAwaited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramChain chain;
        chain.AskInput(1);
        EXPECT_EQ(chain.TakeReply(0x20, {1, 5}), Answer::kAwaited);
        chain.AskProgram(1, 2);
        EXPECT_EQ(chain.TakeReply(0x21, c.payload), c.answer);
    }
}

TEST(ReplyNames, TheReadIsCompleteOnlyWithEveryItemOfItsOwnScope) {
    ProgramChain chain;
    chain.AskInput(2);
    EXPECT_EQ(chain.TakeReply(0x20, {1, 5}), Answer::kOtherItem);  // the older read's input 1
    EXPECT_EQ(chain.TakeReply(0x20, {2, 5}), Answer::kAwaited);
    chain.AskProgram(2, 1);
    EXPECT_EQ(chain.TakeReply(0x21, {1, 1}), Answer::kOtherItem);  // input 1's program 1
    EXPECT_EQ(chain.TakeReply(0x21, {2, 1}), Answer::kAwaited);
    chain.AskProgram(2, 2);
    EXPECT_EQ(chain.TakeReply(0x21, {2, 1}), Answer::kCopy);
    EXPECT_EQ(chain.TakeReply(0x21, {2, 2}), Answer::kAwaited);
    EXPECT_TRUE(chain.End());
    EXPECT_TRUE(chain.Read().MayWrite());

    // A read whose program reply never came is not complete, whatever other input's replies it saw.
    chain.AskInput(2);
    EXPECT_EQ(chain.TakeReply(0x20, {2, 5}), Answer::kAwaited);
    chain.AskProgram(2, 1);
    EXPECT_EQ(chain.TakeReply(0x21, {1, 1}), Answer::kOtherItem);
    EXPECT_FALSE(chain.End());
    EXPECT_FALSE(chain.Read().MayWrite());
}

TEST(ReplyNames, ItemOnlyNamesByPacketByteAndWord) {
    ProgramChain chain;
    chain.Ask(0x47, ReplyNames::Item(2));
    EXPECT_EQ(chain.TakeReply(0x47, {7}, 1), Answer::kOtherItem);
    EXPECT_EQ(chain.TakeReply(0x47, {7}, 2), Answer::kAwaited);
    chain.Ask(0x50, ReplyNames::Item(0x0102));
    EXPECT_EQ(chain.TakeReply(0x50, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03}), Answer::kOtherItem);
    EXPECT_EQ(chain.TakeReply(0x50, {0, 0, 0, 0, 0, 0, 0, 0, 0x01}), Answer::kAwaited);  // names nothing
}

}  // namespace reply_names_test
}  // namespace nms
