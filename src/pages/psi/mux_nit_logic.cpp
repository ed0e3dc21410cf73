#include "pages/psi/mux_nit_logic.h"

#include <algorithm>
#include <cstring>

#include "devices/reply_view.h"
#include "pagebase/text_conversion.h"

namespace nms {

namespace {
bool SelectsChannel(int model) {
    return model == 5 || model == 19 || model == 33 || model == 39 || model == 102;
}
}  // namespace

bool MuxNitLogic::ChannelInSectionReply(int model) {
    return model == 1 || model == 4 || model == 5 || model == 19 || model == 33 || model == 39 ||
           model == 102;
}

bool MuxNitLogic::ChannelInSend(int model) {
    return model == 1 || SelectsChannel(model);
}

bool MuxNitLogic::SelectorShown() const {
    return m_model == 5 || m_model == 33 || m_model == 39;
}

std::vector<std::string> MuxNitLogic::SelectorItems() const {
    if (m_model == 5 || m_model == 33 || m_model == 102)
        return {"Channel A", "Channel B", "Channel C", "Channel D"};
    if (m_model == 39)
        return {"Channel A", "Channel B"};
    return {"Channel-1", "Channel-2", "Channel-3", "Channel-4"};
}

bool MuxNitLogic::HasChannelByteInSend() const {
    return ChannelInSend(m_model);
}

PageStep MuxNitLogic::RequestSection(uint8_t channel, uint8_t b, uint8_t c) {
    m_readChannel = channel;
    const int name = ChannelInSectionReply(m_model) ? ReplyNames::ScopeItem(channel, b) : ReplyNames::Item(b);
    PageStep step = Request(kCmdGetNit, {channel}, PageStep::Wait::kBeginShort, name);
    step.b = b;
    step.c = c;
    return step;
}

MuxNitLogic::MuxNitLogic(int model) : m_model(model) {
    DeclareNames();
}

void MuxNitLogic::DeclareNames() {
    // A section reply names the section it carries (packet byte 2), valid only up to the section count
    // the same reply gives (packet byte 3); an empty reply, or one with a number no section can have (0,
    // above 4, above the count), names no section: the read ends there. The models whose replies carry
    // the channel byte (packet byte 7) name the channel too, so that a section of another channel or side
    // is never taken into this read, in time or late. A send's acknowledgement names the section the
    // device took, and on model 1 the side.
    const NameField section = NameField::Packet(2, 1, 4).UpTo(3);
    const NameField channelByte = NameField::Packet(kPacketHeaderSize);
    ReplyNaming read{kCmdGetNit, std::nullopt, section, 1};
    if (ChannelInSectionReply(m_model))
        read.scope = channelByte;
    // The device of type 0x4208 may send the section without its channel byte (the table id 0x40 stands
    // there): such a reply names nothing, it answers the read under way, which then takes the
    // no-channel form.
    if (m_model == 5)
        read.unnamedWhen = NameGuard::Payload(0, 0x40);
    ReplyNaming send{kCmdSetNit, std::nullopt, NameField::Packet(2, 0, 0xFF)};
    if (m_model == 1)
        send.scope = channelByte;
    DeclareReplyNames({read, send});
}

void MuxNitLogic::Reset() {
    Clear();
    AwaitedReplies::Reset();
}

PageStep MuxNitLogic::Get(int selectorIndex, bool deviceReady) {
    uint8_t channel = 0;
    if (m_model == 1) {
        channel = 1;
    } else if (m_model == 4) {
        channel = 2;
    } else if (selectorIndex < 0) {
        return SelectsChannel(m_model) ? PageStep::Message("Please select Channel !") : PageStep{};
    } else {
        channel = static_cast<uint8_t>(selectorIndex);
    }
    // A Get that cannot go out (the device is offline, a read or write is under way) changes nothing:
    // the table stays, and so does the operation under way.
    if (!deviceReady || Waiting())
        return {};
    m_table.image.Clear();
    m_table.rows.clear();
    m_table.networkDescriptors.clear();
    // The lists are empty now: what the page shows is no longer a read of the device (even when the
    // request is refused).
    BeginRead();
    m_readButton = m_model == 1 ? "Get A Channel" : "Get";
    PageStep request = RequestSection(channel, 1, 1);
    request.refresh = kRefreshTable;
    return request;
}

PageStep MuxNitLogic::GetB(bool deviceReady) {
    if (!deviceReady || Waiting())
        return {};
    BeginRead();
    m_readButton = "Get B Channel";
    return RequestSection(2, 1, 1);
}

PageStep MuxNitLogic::Send(int side, int selectorIndex, bool deviceReady) {
    // A Set that cannot go out (the device is offline, a read or write is under way) changes nothing.
    if (!deviceReady || Waiting())
        return {};
    // Rows, descriptors and fields of a read that stopped part-way were never read: writing them would
    // replace the device's table with what the page happens to show.
    if (!MayWrite())
        return PageStep::Message(ReadFirstMessage(m_readButton));
    const std::string& id = m_table.networkId;
    if (id.empty() || id.size() > 4) {
        return PageStep::Message("Network ID error!");
    }
    if (!IsHexText(id)) {
        return PageStep::Message("Network ID should be 0-9,a-f or A-F!");
    }
    if (m_table.networkName.empty()) {
        return PageStep::Message("Network description should not be empty!");
    }
    if (m_table.version < 0 || m_table.version > 31) {
        return PageStep::Message("Please enter an integer between 0 and 31.");
    }
    if (!m_table.Build()) {
        return PageStep::Message("The NIT does not fit into five sections.");
    }
    if (m_table.imageLength <= 0)
        return {};
    // The send owns what the operator confirmed: every section goes out as built now, on this channel,
    // whatever the page builds, loads or selects meanwhile.
    const uint8_t channel = static_cast<uint8_t>(m_model == 1 ? side : std::max(selectorIndex, 0));
    const bool head = HasChannelByteInSend();
    const int count = m_table.sectionCount;
    const NitImage& image = m_table.image;
    std::vector<WriteRequest> sections;
    std::vector<uint8_t> first(head ? 1 : 0, channel);
    first.insert(first.end(), image.Slot(0), image.Slot(0) + std::min(m_table.imageLength, kNitSlotSize));
    // The first packet's count as the devices have always received it; later ones carry the real count.
    // Model 1's acknowledgements name the side: one of the other side is no step of this send.
    auto name = [&](int n) { return m_model == 1 ? ReplyNames::ScopeItem(channel, n) : ReplyNames::Item(n); };
    sections.push_back({kCmdSetNit, std::move(first), name(1), 1,
                        uint8_t(count <= 1   ? 1
                                : count >= 5 ? 4
                                             : 2)});
    // Every later section whole, as long as the image holds it.
    for (int n = 1; n < count && n <= 4 && image.HasSection(n); ++n) {
        std::vector<uint8_t> payload(head ? 1 : 0, channel);
        payload.insert(payload.end(), image.Slot(n), image.Slot(n) + kNitSlotSize);
        sections.push_back({kCmdSetNit, std::move(payload), name(n + 1), uint8_t(n + 1), uint8_t(count)});
    }
    return BeginWrite(std::move(sections), PageStep::Wait::kBeginShort);
}

void MuxNitLogic::EndOperation() {
    Clear();
}

PageStep MuxNitLogic::Finish(bool parse) {
    PageStep step;
    if (parse) {
        m_table.ParseNitSections();
        EndRead();
    } else {
        StopRead();
    }
    step.refresh = kRefreshTable;
    step.wait = PageStep::Wait::kEnd;
    return step;
}

PageStep MuxNitLogic::Refuse(int section, const std::string& problem) {
    PageStep step = Finish(false);
    step.messages.push_back("Section " + std::to_string(section) +
                            " of the NIT read from the device is not taken: " + problem + ".");
    return step;
}

PageStep MuxNitLogic::OnReply(uint16_t deviceType, const ReplyView& reply) {
    // Only the awaited reply: a copy of a section taken, or another section, changes
    // nothing.
    if (!reply.IsValid() || Take(reply) != Answer::kAwaited)
        return {};
    if (reply.Command() == kCmdGetNit)
        return OnNitSection(deviceType, reply);
    return OnSendReply();
}

PageStep MuxNitLogic::OnNitSection(uint16_t deviceType, const ReplyView& reply) {
    unsigned switched = 0;
    uint8_t first = 0;
    if (deviceType == 0x4208 && reply.U8(0, &first) && first == 0x40 && m_model != 0) {
        // The device sent the section without a channel byte: so it will from now on.
        m_model = 0;
        DeclareNames();
        switched = kRefreshNoChannelForm;
    }
    auto merge = [&](PageStep step) {
        step.refresh |= switched;
        return step;
    };
    if (reply.PayloadLength() == 0)
        return merge(Finish(false));
    if (m_model == 102)
        return merge(OnNitSection102(reply));

    // The reply names the channel its read asked for (or nothing): the read goes on with that channel, and
    // the selector shows it. A section of another channel never reaches here.
    int offset = 0;
    const uint8_t channel = m_readChannel;
    unsigned selection = 0;
    if (ChannelInSectionReply(m_model)) {
        offset = 1;
        if (SelectsChannel(m_model)) {
            m_replyChannel = channel;
            selection = kRefreshChannel;
        }
    }
    const int length = reply.PayloadLength() - offset;
    const int n = reply.B();
    // A section number no section can have ends the read.
    if (n == 0 || n > 4 || n > reply.C()) {
        PageStep step = Finish(false);
        step.refresh |= selection;
        return merge(step);
    }
    std::string problem;
    if (!NitTable::SectionFits(reply.Payload() + offset, length, &problem)) {
        PageStep step = Refuse(n, problem);
        step.refresh |= selection;
        return merge(step);
    }
    m_table.imageLength = length;
    uint8_t* slot = m_table.image.Slot(n - 1);
    std::memset(slot, 0, kNitSlotSize);
    std::memcpy(slot, reply.Payload() + offset, static_cast<size_t>(std::min(length, kNitSlotSize)));
    PageStep step =
        n < reply.C() ? RequestSection(channel, static_cast<uint8_t>(n + 1), reply.C()) : Finish(true);
    step.refresh |= selection;
    return merge(step);
}

PageStep MuxNitLogic::OnNitSection102(const ReplyView& reply) {
    const uint8_t channel = m_readChannel;
    const int length = reply.PayloadLength() - 1;
    const int n = reply.B();
    m_replyChannel = channel;
    if (n != ReplyNames::ItemOf(Await().AwaitedName())) {  // a reply naming no section
        PageStep step = Finish(false);
        step.refresh |= kRefreshChannel;
        return step;
    }
    std::string problem;
    if (!NitTable::SectionFits(reply.Payload() + 1, length, &problem)) {
        PageStep step = Refuse(n, problem);
        step.refresh |= kRefreshChannel;
        return step;
    }
    uint8_t* slot = m_table.image.Slot(n == 2 ? 1 : 0);
    m_table.imageLength = length;
    std::memset(slot, 0, kNitSlotSize);
    std::memcpy(slot, reply.Payload() + 1, static_cast<size_t>(std::min(length, kNitSlotSize)));
    PageStep step;
    if (n == reply.C())
        step = Finish(true);
    else if (n < reply.C() && n < 2)
        step = RequestSection(channel, 2, 2);
    else
        step = Finish(false);
    step.refresh |= kRefreshChannel;
    return step;
}

PageStep MuxNitLogic::OnSendReply() {
    // The send's next section, or its end after the last one.
    PageStep step = NextWrite();
    if (!step.HasRequest())
        return step;
    // Model 1 sends each later section to the side the device's answer names, which is the side
    // confirmed: an answer naming the other side is not this send's.
    return step;
}

}  // namespace nms
