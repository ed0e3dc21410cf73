// The device side of the "Edit NIT" page: reading the NIT section by section (command 0x2F) and sending
// it back (command 0x30), by page model. Every operator action and every reply returns a step for the
// page to carry out (waits are the short 15-s kind); replies that were not asked for change nothing.
// Both replies name a section (header b), and where the model's replies carry the channel byte they name
// the channel (or side) too: a reply naming another section or channel than the one awaited answers
// another request and changes nothing, in time or late; the selector only ever shows the channel read. A read
// that did not reach its end keeps Send from writing. A send owns what the operator confirmed: its later
// sections go out as built then. A Get or Set the page cannot carry out (the device is offline, a read or
// send is under way) changes nothing at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"
#include "pages/psi/nit_table.h"

namespace nms {

class ReplyView;

constexpr uint8_t kCmdGetNit = 0x2F;
constexpr uint8_t kCmdSetNit = 0x30;

class MuxNitLogic : public AwaitedReplies {
public:
    // What a step asks the page to refresh besides its members.
    enum : unsigned {
        kRefreshTable = PageStep::kRefreshPageBits,               // the lists and fields from the table
        kRefreshChannel = PageStep::kRefreshPageBits << 1,        // the selector takes ReplyChannel()
        kRefreshNoChannelForm = PageStep::kRefreshPageBits << 2,  // the selector hides for good
    };

    explicit MuxNitLogic(int model);

    // Models whose section replies carry the channel byte before the section, and those whose sections
    // sent carry one (model 4 reads it but sends none).
    static bool ChannelInSectionReply(int model);
    static bool ChannelInSend(int model);

    NitTable& Table() { return m_table; }
    const NitTable& Table() const { return m_table; }
    int Model() const { return m_model; }
    // The channel of the last section taken (the channel its read asked for).
    int ReplyChannel() const { return m_replyChannel; }

    // Whether the channel selector shows, and its entries.
    bool SelectorShown() const;
    std::vector<std::string> SelectorItems() const;
    bool IsTwoSided() const { return m_model == 1; }

    // "Get" (or "Get A Channel"): empties the table and asks for section 1. selectorIndex -1: nothing
    // selected. deviceReady: the device is online and the page does not wait. A Get that cannot go out
    // (no device ready, a read or send under way, nothing selected) changes nothing.
    PageStep Get(int selectorIndex, bool deviceReady);
    // "Get B Channel".
    PageStep GetB(bool deviceReady);
    // "Set" / "Send to A" (side 1) and "Send to B" (side 2): checks the members, builds and sends section 0;
    // the later sections go out from what was built here. Without a ready device, or while a read or send
    // is under way, nothing at all. After a read that stopped part-way it asks for a read instead and
    // sends nothing.
    PageStep Send(int side, int selectorIndex, bool deviceReady);
    PageStep OnReply(uint16_t deviceType, const ReplyView& reply);
    // The page passes its device's type (CMuxNitEditView::HandleDeviceReply); HandleReply reads a reply
    // without it.
    PageStep HandleReply(const ReplyView& reply) override { return OnReply(0, reply); }
    // After a time-out what is in the image stays; nothing is retried. The reply the read or send waited
    // for, should it still come, is handled as in time (awaited_replies.h): the transfer goes on.
    // The page starts over with a device: nothing awaited, nothing read.
    void Reset();
    // The table shown came whole from a file: Send may write it.
    void TableLoaded() { MarkRead(); }
    // The page replaced what it shows (a file loaded): the read or send under way is over, and its
    // replies, should they still come, change nothing.
    void EndOperation();
    // Whether the table shown came from a complete read (or was never read).
    bool MayWrite() const { return Read().MayWrite(); }

private:
    bool HasChannelByteInSend() const;
    // What the replies of the model name (again when the model changes).
    void DeclareNames();
    PageStep RequestSection(uint8_t channel, uint8_t b, uint8_t c);
    PageStep OnNitSection(uint16_t deviceType, const ReplyView& reply);
    PageStep OnNitSection102(const ReplyView& reply);
    PageStep OnSendReply();
    PageStep Finish(bool parse);
    // A section that could not be taken: the read ends there, incomplete.
    PageStep Refuse(int section, const std::string& problem);

    NitTable m_table;
    int m_model;
    std::string m_readButton = "Get";  // the caption of the button that started the read
    int m_replyChannel = 0;
    uint8_t m_readChannel = 0;  // the channel byte of the read under way
};

}  // namespace nms
