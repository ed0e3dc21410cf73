#include "pages/psi/psi_chain.h"

#include <algorithm>

#include "pages/psi/psi_hex.h"
#include "pages/psi/psi_section_checker.h"

namespace nms {
namespace {

enum : uint8_t {
    kParse = 32,
    kReadPat = 39,
    kReadPmt = 41,
    kReadCat = 45,
    kReadNit = 47,
    kReadSdt = 43,
    kWritePat = 40,
    kWritePmt = 42,
    kWriteCat = 46,
    kWriteNit = 48,
    kWriteSdt = 44,
};

// The section a device sends back may be followed by other bytes: keep section_length's worth when it
// arrived, else everything (the checker then refuses it before it could be sent).
int SectionBytes(const uint8_t* data, int length) {
    if (length < 3)
        return length;
    int declared = (((data[1] & 0x0F) << 8) | data[2]) + 3;
    return declared <= length ? declared : length;
}

}  // namespace

CMuxPsiChain::CMuxPsiChain(CMuxPsiModel& model) : m_model(model) {
    DeclareNames();
}

bool CMuxPsiChain::IsMultiChannel(int v) {
    return v == 17 || v == 38 || v == 39 || v == 102;
}

bool CMuxPsiChain::WritesChannelByte(int v) {
    return IsMultiChannel(v) || v == 19;
}

bool CMuxPsiChain::ReadsChannelByte(int v) {
    return IsMultiChannel(v) || v == 16 || v == 19;
}

int CMuxPsiChain::ChannelCount() const {
    switch (m_pageParam) {
        case 17:
            return 4;
        case 38:
            return 3;
        case 39:
            return 2;
        case 102:
            return 4 * m_moduleCount;
        default:
            return 1;
    }
}

void CMuxPsiChain::ClearPmtSlots() {
    for (auto& channel : m_pmt) {
        for (auto& slot : channel) {
            std::vector<uint8_t>().swap(slot);
        }
    }
}

void CMuxPsiChain::ClearTables() {
    m_pat.fill(0);
    m_cat.fill(0);
    m_nit.fill(0);
    m_sdt.fill(0);
    m_patLength = m_catLength = m_sdtLength = 0;
    m_nitLength[0] = m_nitLength[1] = 0;
    m_sdtSegment[0] = m_sdtSegment[1] = 0;
    ClearPmtSlots();
    m_packed = PackedTables();
    Reset();
    m_pmtIndex = m_pmtCount = 0;
    m_model.SetCurrentItem(nullptr);
}

const std::vector<uint8_t>& CMuxPsiChain::PmtSlot(int channel, int program) const {
    static const std::vector<uint8_t> kNone;
    if (channel < 1 || channel > kPsiChannels || program < 1 || program > kPsiPrograms)
        return kNone;
    return m_pmt[channel - 1][program - 1];
}

PageStep CMuxPsiChain::BeginRead(uint8_t channel, int sourceFlag) {
    m_sourceFlag = sourceFlag;
    m_channel = channel;
    PsiTree& tree = m_model.Tree();
    if (m_model.TopRoot()) {
        tree.DeleteChildren(m_model.PatRoot());
        tree.DeleteChildren(m_model.CatRoot());
        tree.DeleteChildren(m_model.NitRoot());
        tree.DeleteChildren(m_model.SdtRoot());
        for (PsiItem* table : {m_model.PatRoot(), m_model.CatRoot(), m_model.NitRoot(), m_model.SdtRoot()}) {
            table->locked = false;
            table->received.clear();
        }
        // Variant 65 labels its PMT nodes itself at every read, so they go too.
        int v = m_pageParam;
        if (v == 16 || v == 17 || v == 38 || v == 39 || v == 64 || v == 96 || v == 102 || v == 65) {
            tree.DeleteChildren(m_model.PmtsRoot());
        }
    }
    m_model.SetCurrentItem(nullptr);
    m_model.TakeLockNotes();
    m_pmtIndex = m_pmtCount = 0;
    // The tables are emptied: a refused request leaves a read that did not complete.
    AwaitedReplies::BeginRead();
    PageStep request = PageStep::Request(kReadPat, {channel});
    if (m_pageParam == 102)
        request.payload = {0, 0, 0, 0, 0, 0, 0, 0, channel};
    return AwaitedReplies::Request(std::move(request), TableName());
}

PageStep CMuxPsiChain::BeginParse() {
    m_sourceFlag = 1;
    AwaitedReplies::BeginRead();
    return AwaitedReplies::Request(kParse, {}, PageStep::Wait::kBeginLong);
}

void CMuxPsiChain::DeclareNames() {
    // Variant 19 names no channel: its page has no selector and every read asks channel 0 and follows the
    // channel the PAT reply gives, so no read of another scope exists whose reply could cross it. The
    // other variants read one output.
    ReplyNames names;
    const bool multi = IsMultiChannel(m_pageParam);
    if (multi || m_pageParam == 16) {
        // The multi-channel variants echo the channel, variant 16 the source, in payload byte 0 of every
        // table reply: a reply of another channel or source is never this read's.
        const NameField scope = NameField::Payload(0);
        for (uint8_t table : {kReadPat, kReadCat})
            names.Add({table, scope, std::nullopt});
        // The multi-channel variants read the NIT and SDT in two segments: a reply names its segment
        // (packet byte 2), valid only up to the segment count it gives (packet byte 3).
        const std::optional<NameField> segment =
            multi ? std::optional<NameField>(NameField::Packet(2, 1, 2).UpTo(3)) : std::nullopt;
        for (uint8_t table : {kReadNit, kReadSdt})
            names.Add({table, scope, segment});
    }
    if (multi) {
        // A PMT reply leads with five bytes (channel, slot, three more): a shorter one names its channel
        // alone. A channel beyond the device's (four per module on 102), or a slot beyond the 128 buffers,
        // names no PMT.
        names.Add({kReadPmt, NameField::Payload(0, 0, ChannelCount() - 1), NameField::Payload(1, 0, 127), 5});
    } else {
        switch (m_pageParam) {
            case 0:  // by channel 1..8 and program 1..128
                names.Add({kReadPmt, NameField::Payload(0, 1, kPsiChannels), NameField::Payload(1, 1, 128)});
                break;
            case 16:  // by source and program 1..128
                names.Add({kReadPmt, NameField::Payload(0), NameField::Payload(1, 1, 128)});
                break;
            case 19:
            case 65:  // by slot 0..127
                names.Add({kReadPmt, std::nullopt, NameField::Payload(1, 0, 127)});
                break;
            default:  // 64, 96: by program 1..128
                names.Add({kReadPmt, std::nullopt, NameField::Payload(1, 1, 128)});
                break;
        }
    }
    DeclareReplyNames(std::move(names));
}

int CMuxPsiChain::PmtName(uint8_t channel, uint8_t slot) const {
    // Variant 0 asks by channel and program, the multi-channel variants by channel and slot, variant 16
    // by source and program; the others by slot alone.
    return m_pageParam == 0 || m_pageParam == 16 || IsMultiChannel(m_pageParam)
               ? ReplyNames::ScopeItem(channel, slot)
               : ReplyNames::Item(slot);
}

bool CMuxPsiChain::PmtInRange(uint8_t channel, uint8_t slot) const {
    if (IsMultiChannel(m_pageParam))
        return channel < ChannelCount() && slot < kPsiPrograms;
    switch (m_pageParam) {
        case 0:
            return channel >= 1 && channel <= kPsiChannels && slot >= 1 && slot <= kPsiPrograms;
        case 19:
        case 65:
            return slot < kPsiPrograms;
        default:
            return slot >= 1 && slot <= kPsiPrograms;
    }
}

int CMuxPsiChain::TableName(int segment) const {
    int scope = -1;
    if (IsMultiChannel(m_pageParam))
        scope = m_channel;
    else if (m_pageParam == 16)
        scope = m_sourceFlag ? 1 : 2;
    if (scope < 0)
        return kNoName;
    return segment > 0 ? ReplyNames::ScopeItem(scope, segment) : ReplyNames::ScopeOnly(scope);
}

PageStep CMuxPsiChain::Request(PageStep step, uint8_t command, std::vector<uint8_t> payload, uint8_t b,
                               uint8_t c, int name) {
    step.command = command;
    step.b = b;
    step.c = c;
    step.payload = std::move(payload);
    return AwaitedReplies::Request(std::move(step), name);
}

PageStep CMuxPsiChain::Finish(PageStep step, bool complete) {
    step.wait = PageStep::Wait::kEnd;
    step.refresh |= kRefreshTree;
    step.command = -1;
    step.payload.clear();
    // A PMT that did not arrive leaves the tables incomplete even when the chain reached its end.
    if (complete)
        EndRead();
    else
        StopRead();
    m_pmtIndex = m_pmtCount = 0;
    std::vector<std::string> locked = m_model.TakeLockNotes();
    if (!locked.empty()) {
        std::string names;
        for (const std::string& name : locked)
            names += (names.empty() ? "" : ", ") + name;
        step.messages.push_back(psihex::Format(
            "%s: the section read from the device does not match its own lengths and cannot be edited; it is "
            "kept as read and written back unchanged.",
            names.c_str()));
    }
    return step;
}

PageStep CMuxPsiChain::OnReply(const ReplyView& reply) {
    // Only the awaited reply: one naming another slot, segment or channel answers another request.
    if (!reply.IsValid() || Take(reply) != Answer::kAwaited)
        return {};
    switch (reply.Command()) {
        case kWritePat:
        case kWritePmt:
        case kWriteCat:
        case kWriteNit:
        case kWriteSdt:
            return ReplyWrite(NextWrite());
        case kParse: {
            // The read goes on within the parse's own wait.
            PageStep step = BeginRead(1, 1);
            step.wait = PageStep::Wait::kNone;
            return step;
        }
        default:
            return IsMultiChannel(m_pageParam) ? ReplyMulti(reply) : ReplySingle(reply);
    }
}

// ---- multi-channel read (17, 38, 39, 102) ----

PageStep CMuxPsiChain::ReplyMulti(const ReplyView& reply) {
    PageStep step;
    const uint8_t* p = reply.Payload();
    int n = reply.PayloadLength();
    uint8_t ch = m_channel;
    switch (reply.Command()) {
        case kReadPat: {
            int skip = 1;
            if (m_pageParam == 102) {
                uint8_t modules = 0;
                if (!reply.U8(1, &modules) || modules < 1 || modules > 4) {
                    step.messages.push_back("Module Error");
                    return Finish(step);
                }
                // The channels in range follow the count the device reports.
                if (modules != m_moduleCount) {
                    step.refresh |= kRefreshChannels;
                    SetModuleCount(modules);
                }
                skip = 9;
            }
            m_model.Tree().DeleteChildren(m_model.PmtsRoot());
            ClearPmtSlots();
            int length = std::max(0, n - skip);
            if (length > kPsiTableBuffer)
                return Finish(step);
            std::copy(p + skip, p + skip + length, m_pat.begin());
            m_patLength = length;
            m_pmtCount = std::min(m_model.ParsePat(m_pat.data(), length), kPsiPrograms);
            if (m_pmtCount > 0) {
                m_pmtIndex = 1;
                return Request(step, kReadPmt, {ch, 0}, 1, 1, PmtName(ch, 0));
            }
            m_catLength = 0;
            return Request(step, kReadCat, {ch}, 1, 1, TableName());
        }
        case kReadPmt: {
            uint8_t channel = 0, slot = 0;
            // A reply too short for its five leading bytes names nothing: it answers the PMT asked for
            // without it, and the chain goes on.
            if (n < 5) {
                Missed();
            } else if (!reply.U8(0, &channel) || !reply.U8(1, &slot) || !PmtInRange(channel, slot)) {
                // The channel must be one of this device's and the slot one of the 128 buffers.
                return Finish(step);
            } else if (n > 5 && p[5] == 0x02) {
                int length = n - 5;
                if (length > kPsiTableBuffer)
                    return Finish(step);
                Slot(1, slot + 1).assign(p + 5, p + 5 + SectionBytes(p + 5, length));
                m_model.ParsePmt(0, slot, p + 5, length);
            }
            if (m_pmtIndex < m_pmtCount) {
                uint8_t index = static_cast<uint8_t>(m_pmtIndex++);
                return Request(step, kReadPmt, {ch, index}, 1, 1, PmtName(ch, index));
            }
            m_model.PmtsRoot()->expanded = true;
            m_catLength = 0;
            return Request(step, kReadCat, {ch}, 1, 1, TableName());
        }
        case kReadCat: {
            int length = std::max(0, n - 1);
            if (length > kPsiTableBuffer)
                return Finish(step);
            std::copy(p + 1, p + 1 + length, m_cat.begin());
            m_catLength = length;
            m_model.ParseCat(m_cat.data(), length);
            m_nitLength[0] = m_nitLength[1] = 0;
            return Request(step, kReadNit, {ch}, 1, 1, TableName(1));
        }
        case kReadNit:
        case kReadSdt: {
            bool nit = reply.Command() == kReadNit;
            int segment = reply.B();
            int count = reply.C();
            int length = std::max(0, n - 1);
            // Two segment slots of 1024 bytes each: any other number ends the read.
            if (segment != ReplyNames::ItemOf(Await().AwaitedName()) || count < segment || count > 2 ||
                length > kPsiSegmentSize) {
                return Finish(step);
            }
            uint8_t* buffer = nit ? m_nit.data() : m_sdt.data();
            std::copy(p + 1, p + 1 + length, buffer + (segment - 1) * kPsiSegmentSize);
            if (nit) {
                m_nitLength[segment - 1] = length;
            } else {
                m_sdtSegment[segment - 1] = length;
                m_sdtLength = m_sdtSegment[0] + m_sdtSegment[1];
            }
            if (segment < count) {
                return Request(step, reply.Command(), {ch}, static_cast<uint8_t>(segment + 1),
                               static_cast<uint8_t>(count), TableName(segment + 1));
            }
            if (nit) {
                m_model.ParseNit(m_nit.data(), m_nitLength[0]);
                m_sdtLength = m_sdtSegment[0] = m_sdtSegment[1] = 0;
                return Request(step, kReadSdt, {ch}, 1, 1, TableName(1));
            }
            // The segments' lengths add up to one SDT over the whole buffer.
            m_model.ParseSdt(m_sdt.data(), m_sdtLength);
            return Finish(step, true);
        }
        default:
            return {};
    }
}

// ---- single-channel read (0, 16, 19, 64, 65, 96) ----

int CMuxPsiChain::SectionOffset() const {
    return ReadsChannelByte(m_pageParam) ? 1 : 0;
}

std::vector<uint8_t> CMuxPsiChain::TablePayload() const {
    if (m_pageParam == 16)
        return {static_cast<uint8_t>(m_sourceFlag ? 1 : 2)};
    if (m_pageParam == 19)
        return {m_replyChannel};
    return {};
}

// The request for PMT number m_pmtIndex (0-based position in the chain), or none when past the count.
PageStep CMuxPsiChain::NextPmtOrCat(PageStep step) {
    if (auto next = PmtRequestSingle(step))
        return *next;
    m_model.PmtsRoot()->expanded = true;
    m_pmtIndex = m_pmtCount = 0;
    return Request(step, kReadCat, TablePayload(), 1, 1, TableName());
}

std::optional<PageStep> CMuxPsiChain::PmtRequestSingle(PageStep step) {
    if (m_pmtIndex >= m_pmtCount)
        return std::nullopt;
    int i = m_pmtIndex++;
    uint8_t source = static_cast<uint8_t>(m_sourceFlag ? 1 : 2);
    switch (m_pageParam) {
        case 0: {
            PsiItem* node = m_model.Tree().Child(m_model.PmtsRoot(), i);
            if (!node)
                return std::nullopt;
            const uint8_t channel = static_cast<uint8_t>(node->data >> 8);
            const uint8_t program = static_cast<uint8_t>(node->data & 0xFF);
            return Request(step, kReadPmt, {channel, program}, 1, 1, PmtName(channel, program));
        }
        case 19:
            return Request(step, kReadPmt, {m_replyChannel, static_cast<uint8_t>(i)}, 1, 1, i);
        case 65:
            return Request(step, kReadPmt, {0, static_cast<uint8_t>(i)}, 1, 1, i);
        default:  // 16, 64, 96: programs from 1
            return Request(step, kReadPmt, {source, static_cast<uint8_t>(i + 1)}, 1, 1,
                           PmtName(source, static_cast<uint8_t>(i + 1)));
    }
}

PageStep CMuxPsiChain::ReplySingle(const ReplyView& reply) {
    PageStep step;
    const uint8_t* p = reply.Payload();
    int n = reply.PayloadLength();
    int skip = SectionOffset();
    int length = std::max(0, n - skip);
    switch (reply.Command()) {
        case kReadPat: {
            if (length > kPsiTableBuffer)
                return Finish(step);
            if (m_pageParam == 19) {
                if (!reply.U8(0, &m_replyChannel))
                    return Finish(step);
                // The PMT nodes and buffers of that channel go; this variant keeps them in channel 1.
                m_model.Tree().DeleteChildren(m_model.PmtsRoot());
                for (auto& slot : m_pmt[0])
                    std::vector<uint8_t>().swap(slot);
            } else {
                // The PMTs of an earlier read do not belong to this PAT: none of them is written back.
                ClearPmtSlots();
            }
            m_patLength = length;
            std::copy(p + skip, p + skip + length, m_pat.begin());
            int programs = length > 0 ? m_model.ParsePat(m_pat.data(), length) : 0;
            m_pmtCount = m_pageParam == 0 ? m_model.Tree().ChildCount(m_model.PmtsRoot()) : programs;
            m_pmtCount = std::min(m_pmtCount, m_pageParam == 0 ? kPsiChannels * kPsiPrograms : kPsiPrograms);
            m_pmtIndex = 0;
            if (auto next = PmtRequestSingle(step))
                return *next;
            return Request(step, kReadCat, TablePayload(), 1, 1, TableName());
        }
        case kReadPmt: {
            uint8_t channel = 0, slot = 0;
            if (!reply.U8(0, &channel) || !reply.U8(1, &slot)) {
                // It names nothing: the PMT asked for did not come, and the chain goes on.
                Missed();
                return NextPmtOrCat(step);
            }
            int at = 2;
            if (m_pageParam == 19 && reply.Type() == 12548)
                at = 5;
            int sectionLength = std::max(0, n - at);
            int storeChannel = 1;
            int storeProgram = slot;
            bool ok = true;
            switch (m_pageParam) {
                case 0:
                    ok = channel >= 1 && channel <= kPsiChannels && slot >= 1 && slot <= kPsiPrograms;
                    storeChannel = channel;
                    break;
                case 19:
                case 65:
                    ok = slot < kPsiPrograms;
                    storeProgram = slot + 1;
                    break;
                default:
                    ok = slot >= 1 && slot <= kPsiPrograms;
                    break;
            }
            if (!ok || sectionLength > kPsiTableBuffer)
                return Finish(step);
            Slot(storeChannel, storeProgram).assign(p + at, p + at + SectionBytes(p + at, sectionLength));
            int parseChannel = m_pageParam == 0 ? channel : 1;
            m_model.ParsePmt(parseChannel, slot, p + at, sectionLength);
            return NextPmtOrCat(step);
        }
        case kReadCat:
        case kReadNit:
        case kReadSdt: {
            // Not segmented here: a table fills its buffer from the start.
            if (length > kPsiTableBuffer)
                return Finish(step);
            uint8_t command = reply.Command();
            uint8_t* buffer = command == kReadCat   ? m_cat.data()
                              : command == kReadNit ? m_nit.data()
                                                    : m_sdt.data();
            if (length > 0) {
                std::copy(p + skip, p + skip + length, buffer);
                if (command == kReadCat) {
                    m_catLength = length;
                    m_model.ParseCat(buffer, length);
                } else if (command == kReadNit) {
                    m_nitLength[0] = length;
                    m_model.ParseNit(buffer, length);
                } else {
                    m_sdtLength = m_sdtSegment[0] = length;
                    m_model.ParseSdt(buffer, length);
                }
            }
            if (command == kReadCat)
                return Request(step, kReadNit, TablePayload(), 1, 1, TableName());
            if (command == kReadNit)
                return Request(step, kReadSdt, TablePayload(), 1, 1, TableName());
            if (m_pageParam == 16 && m_model.TopRoot()) {
                m_model.TopRoot()->text = m_sourceFlag ? "PSI/SI(from TS)" : "PSI/SI(Local)";
                m_model.Tree().Touch();
            }
            return Finish(step, true);
        }
        default:
            return {};
    }
}

// ---- write ----

bool CMuxPsiChain::PackForWrite(std::vector<std::string>* messages) {
    PackedTables packed;
    // One table into its own bytes: a section that is too long, or fails its check, is not sent.
    auto pack = [&](const PsiItem* table, const std::string& name) {
        std::vector<uint8_t> buffer(kPsiTableBuffer, 0);
        int n = m_model.SerializeTable(table, buffer.data(), kPsiTableBuffer);
        if (n < 0) {
            if (messages)
                messages->push_back("The " + m_model.TableName(table) +
                                    " section is not sent: it is too long.");
            n = 0;
        }
        std::string problem;
        if (n > 0 && !CheckPsiSection(buffer.data(), n, &problem)) {
            if (messages)
                messages->push_back("The " + name + " section is not sent: " + problem + ".");
            n = 0;
        }
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    };
    packed.pat = pack(m_model.PatRoot(), "PAT");
    const bool byIndex = WritesChannelByte(m_pageParam);
    for (auto& owned : m_model.PmtsRoot()->children) {
        PsiItem* node = owned.get();
        int channel = byIndex ? 1 : static_cast<int>((node->data >> 8) & 0xFF);
        int program = byIndex ? static_cast<int>(node->data & 0xFF) + 1 : static_cast<int>(node->data & 0xFF);
        if (channel < 1 || channel > kPsiChannels || program < 1 || program > kPsiPrograms)
            continue;
        std::vector<uint8_t> section = pack(node, m_model.TableName(node));
        // A second node of the same slot packs over the first, as it would in the buffers.
        auto same = std::find_if(
            packed.packedSlots.begin(), packed.packedSlots.end(),
            [&](const PackedPmt& slot) { return slot.channel == channel && slot.program == program; });
        if (same != packed.packedSlots.end())
            same->section = std::move(section);
        else
            packed.packedSlots.push_back({channel, program, std::move(section)});
    }
    // A slot's section as the write would find it: packed from the tree, else as the buffers hold it.
    auto section = [&](int channel, int program) -> const std::vector<uint8_t>& {
        for (const PackedPmt& slot : packed.packedSlots) {
            if (slot.channel == channel && slot.program == program)
                return slot.section;
        }
        return Slot(channel, program);
    };
    if (byIndex || m_pageParam == 65) {
        // Every slot that holds a PMT, by its index.
        for (int p = 1; p <= kPsiPrograms; ++p) {
            if (!section(1, p).empty())
                packed.sends.push_back({1, p, section(1, p)});
        }
    } else {
        // The PMTs of the tree's programs, in the tree's order.
        for (auto& node : m_model.PmtsRoot()->children) {
            int channel = static_cast<int>((node->data >> 8) & 0xFF);
            int program = static_cast<int>(node->data & 0xFF);
            if (channel >= 1 && channel <= kPsiChannels && program >= 1 && program <= kPsiPrograms &&
                !section(channel, program).empty()) {
                packed.sends.push_back({channel, program, section(channel, program)});
            }
        }
    }
    packed.cat = pack(m_model.CatRoot(), "CAT");
    packed.nit = pack(m_model.NitRoot(), "NIT");
    packed.sdt = pack(m_model.SdtRoot(), "SDT");
    m_packed = std::move(packed);
    return !m_packed.pat.empty();
}

PageStep CMuxPsiChain::ConfirmWrite(uint8_t channel) {
    PackedTables packed = std::move(m_packed);
    m_packed = PackedTables();
    // The confirmed tables are the buffers from now on.
    auto keep = [](const std::vector<uint8_t>& section, std::array<uint8_t, kPsiTableBuffer>& buffer,
                   int* length) {
        std::copy(section.begin(), section.end(), buffer.begin());
        *length = static_cast<int>(section.size());
    };
    keep(packed.pat, m_pat, &m_patLength);
    keep(packed.cat, m_cat, &m_catLength);
    keep(packed.nit, m_nit, &m_nitLength[0]);
    keep(packed.sdt, m_sdt, &m_sdtLength);
    for (PackedPmt& slot : packed.packedSlots)
        Slot(slot.channel, slot.program) = std::move(slot.section);

    // Every request of the write, made once: later steps send these, whatever is edited meanwhile.
    const bool channelByte = WritesChannelByte(m_pageParam);
    std::vector<WriteRequest> write;
    auto table = [&](uint8_t command, const std::vector<uint8_t>& section) {
        std::vector<uint8_t> payload;
        payload.reserve(1 + section.size());
        if (channelByte)
            payload.push_back(channel);
        payload.insert(payload.end(), section.begin(), section.end());
        write.push_back({command, std::move(payload)});
    };
    table(kWritePat, packed.pat);
    for (const PackedPmt& pmt : packed.sends) {
        std::vector<uint8_t> payload;
        if (channelByte) {
            payload = {channel, static_cast<uint8_t>(pmt.program - 1)};
        } else if (m_pageParam == 65) {
            payload = {0, static_cast<uint8_t>(pmt.program - 1)};
        } else {
            payload = {static_cast<uint8_t>(pmt.channel), static_cast<uint8_t>(pmt.program)};
        }
        payload.insert(payload.end(), pmt.section.begin(), pmt.section.end());
        write.push_back({kWritePmt, std::move(payload)});
    }
    if (!packed.cat.empty())
        table(kWriteCat, packed.cat);
    if (!packed.nit.empty())
        table(kWriteNit, packed.nit);
    if (!packed.sdt.empty())
        table(kWriteSdt, packed.sdt);
    m_channel = channel;
    return ReplyWrite(BeginWrite(std::move(write), PageStep::Wait::kBegin));
}

PageStep CMuxPsiChain::ReplyWrite(PageStep step) {
    // After the last acknowledgement the tree is mirrored.
    if (!step.HasRequest())
        step.refresh |= kRefreshTree;
    return step;
}

}  // namespace nms
