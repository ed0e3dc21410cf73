// What the program pages of the four-channel CAM receiver and the four-channel decoder share: the channel
// in front, its input record read (Get) and written (Set) with the output bitrate last read, the chain a
// shown page or tab starts with the input read, the parse request and the program list read one program
// at a time, and the 51-byte program entry both devices send.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pagebase/block_logic.h"
#include "pages/ird/cam_ird_input.h"

namespace nms {

enum : uint8_t {
    kCmdCamParse = 0x20,
    kCmdCamProgram = 0x21,
};

constexpr int kCamProgramEntrySize = 51;

// One program as the 0x21 reply carries it (payload bytes 3-53).
struct CamProgramEntry {
    std::array<uint8_t, kCamProgramEntrySize> bytes{};

    uint8_t Status() const { return bytes[0]; }
    // The name field as sent, up to its NUL.
    std::string RawName() const;
    // The name as UTF-8 when the entry carries UTF-16 (first byte 0x11), else the code-page bytes.
    std::string Name(bool* utf8) const;
    uint16_t Number() const { return uint16_t(bytes[33] | bytes[34] << 8); }
    uint16_t PmtPid() const { return uint16_t(bytes[35] | bytes[36] << 8); }
    uint8_t Elements() const { return bytes[37]; }
    uint8_t Ca() const { return bytes[38]; }
    uint16_t PcrPid() const { return uint16_t((bytes[40] | bytes[41] << 8) & 0x1fff); }
    uint16_t StreamPid(int stream) const {
        const int at = 42 + 2 * stream;
        return uint16_t((bytes[size_t(at)] | bytes[size_t(at + 1)] << 8) & 0x1fff);
    }
    uint16_t FilterMask() const { return uint16_t(bytes[48] << 8 | bytes[49]); }
    uint8_t IpIndex() const { return bytes[50]; }
};

// "CAM" for status 1, "Delete" for 2, "Bypass" for any other.
const char* CamProgramStatusText(uint8_t status);

class CamChannelLogic : public BlockLogic {
public:
    enum : unsigned {
        kRefreshInput = PageStep::kRefreshPageBits,
        kRefreshPrograms = PageStep::kRefreshPageBits << 1,
        kRefreshChannelBits = PageStep::kRefreshPageBits << 2,  // a page's own bits start here
    };

    int Channel() const { return m_channel; }
    int ModuleType() const { return m_moduleType; }

    // Showing the page or a tab: the input read, then the rest of the channel as one chain.
    PageStep Shown(int channel);
    // channel: the tab in front (none or another: the first).
    PageStep Get(std::optional<int> channel) override;
    PageStep Set(const FormInputs& inputs, std::optional<int> channel) override;
    // Only the reply the running wait is for counts. The input read and write are answered here, the
    // page's own commands in ChannelReply.
    PageStep HandleReply(const ReplyView& reply) final;

protected:
    static int ValidChannel(int channel) { return channel >= 0 && channel < kCamChannels ? channel : 0; }
    // A request of the page; begins: the read it begins (restored should the request be refused).
    // name: the item the request asks for (what its reply names).
    PageStep Ask(uint8_t command, std::vector<uint8_t> payload, PageStep::Wait wait,
                 std::optional<int> begins = std::nullopt, int name = kNoName) {
        ForgetPartsBegun();
        if (begins)
            BeginPartRead(*begins);
        return Request(command, std::move(payload), wait, name);
    }
    // The program entries the page keeps for a channel: a reply naming an index beyond them names nothing
    // the page asked for.
    virtual int ProgramSlots() const = 0;
    // The name of program index of a channel, and of a channel's reply that carries no program (an input
    // record, a decoder block) or comes for a channel not in front.
    static int ProgramName(int channel, int index) { return ReplyNames::ScopeItem(channel, index); }
    static int ChannelName(int channel) { return ReplyNames::ScopeOnly(channel); }
    // What the replies name: a program reply its channel (byte 0) and index (byte 1; one beyond the page's
    // programSlots entries names the channel alone), an input reply its channel (byte 1), and each of
    // `more` what it declares. A reply for another channel than the one in front is no request's of the
    // page's, whatever index it carries.
    void DeclareChannelNames(int programSlots, std::initializer_list<ReplyNaming> more = {}) {
        ReplyNames names = {
            {kCmdCamReadInput, NameField::Payload(1), std::nullopt},
            {kCmdCamProgram, NameField::Payload(0), NameField::Payload(1, 0, programSlots - 1)},
        };
        for (const ReplyNaming& naming : more)
            names.Add(naming);
        DeclareReplyNames(std::move(names));
    }
    // Whether a write of what a read brought may go out: not after that read stopped part-way (what the
    // page shows of it was never read). button: the caption of the read's button.
    static bool MayWrite(const ReadState& read, const char* button, PageStep* refused) {
        if (read.MayWrite())
            return true;
        *refused = PageStep::Message(ReadFirstMessage(button));
        return false;
    }
    // The part reads of the page's own that the chain of a shown page or tab makes after the input read.
    virtual std::vector<int> ShownReads() { return {}; }

    // The channel a request is for; a chain under way ends.
    void Select(int channel) {
        m_channel = ValidChannel(channel);
        m_chain = false;
    }
    // The input record of a channel; null where the page keeps none for it (a reply for it is ignored).
    virtual ParamBlock* InputRecordOf(int channel) = 0;
    // After the input read a shown page or tab started: the next request of the chain.
    virtual PageStep ContinueShown() = 0;
    // An awaited reply to any other command.
    virtual PageStep ChannelReply(const ReplyView& reply) = 0;
    // A reply to the awaited command that names another channel than the one in front (an older read's,
    // or the device's answer for another channel): it answers nothing of the read under way, whose wait
    // runs on. channel: the channel it names. The page may store it where it keeps that channel, or say so.
    virtual PageStep OtherChannelReply(const ReplyView&, int /*channel*/) { return {}; }

    // The awaited reply came: the wait ends.
    PageStep EndWait(unsigned refresh) {
        EndRead();
        return PageStep::End(refresh);
    }
    // A parse of the channel's input (0x20 with {first, channel}) under the long wait; named: its reply
    // names the channel (byte 1).
    PageStep ParseRequest(int channel, uint8_t first, bool named = false);
    // A parse reply's count of 0 or 255 means the channel has no input.
    static bool NoInput(uint8_t count) { return count == 0 || count == 0xff; }
    PageStep NoInputEnd(unsigned refresh) { return EndWait(refresh).WithMessage("No input!"); }

    // The program read of the channel in front: 0x21 with {channel, index} for index 0, 1, ... under one
    // wait, the list refreshed when it starts and when it ends.
    PageStep StartProgramRead(PageStep::Wait wait);
    // The program asked for was taken: the next one while the count lasts, else the read ends (whole only
    // when every program it counted brought its record).
    PageStep NextProgram(int count);
    // A reply answered the program asked for without its record (too short): the chain goes on, but the
    // list is not the device's, so the read does not count as whole.
    void MissedProgram() { m_programMissed = true; }

    int m_channel = 0;
    int m_moduleType = 0;
    uint32_t m_bitrate = 0;
    bool m_chain = false;  // the input read goes on to the rest of the channel
    int m_counter = 0;     // the program the read asked for last
    // The part reads (AwaitedReplies::PartRead): the input record and the program list of the channel in
    // front; a page adds its own from kFirstPageRead on.
    enum : int { kInputRead, kProgramRead, kFirstPageRead };
    bool m_programMissed = false;  // a program of the running read came without its record

private:
    PageStep InputReply(const ReplyView& reply);
};

}  // namespace nms
