/*
 * Implements the mux input-channel page without a window: operator actions check the selection,
 * build a command payload and go out through Ask, which records the channel, index and pass the
 * reply must name. HandleReply takes only the awaited reply and routes it by command to an On
 * handler. Each handler stores the record into the program tables, mirrors it into the input or
 * output tree, then either asks the next item of its chain or ends through Finish. The read cursor
 * (m_channel, m_index, m_count, m_pass), the tables, the trees and m_sentEdit are shared across
 * these steps. BuildLayout must run before any action, and BeginEdit or BeginTranscodeEdit before
 * the matching commit.
 */
#include "pages/mux/mux_channel_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pages/mux/program_node_texts.h"
#include "pages/mux/stream_type_labels.h"

namespace nms {
namespace {

// Copies a whole record from the payload; false (nothing copied) when the payload does not hold all of it.
template <class Record>
bool CopyRecord(const ByteReader& payload, int offset, Record* dst) {
    // A null dst, meaning no table or slot for the item, gives false without reading, the same as
    // a payload too short for Record::kSize bytes from offset.
    return dst && payload.Bytes(size_t(offset), Record::kSize, dst->bytes.data());
}

// The tree text of channel node n, e.g. "Channel 3" for n = 3.
std::string ChannelText(int n) {
    return "Channel " + std::to_string(n);
}

}  // namespace

// Only one vector is sized: 8 transcode tables on PageParam 86, else 16 program tables. The other
// stays empty, so Channel() or TranscodeChannel() gives nullptr for every channel on the wrong
// variant.
MuxChannelLogic::MuxChannelLogic(int pageParam) : m_pageParam(pageParam) {
    if (IsTranscoder())
        m_transcodeTables.resize(kTranscodeChannels);
    else
        m_tables.resize(kMaxInputChannels);
}

// Channels are 1-based: channel 16 is m_tables[15], and 0 or anything past the size gives nullptr.
ChannelProgramTable* MuxChannelLogic::Channel(int channel) {
    if (channel < 1 || channel > static_cast<int>(m_tables.size()))
        return nullptr;
    return &m_tables[channel - 1];
}

TranscodeChannelTable* MuxChannelLogic::TranscodeChannel(int channel) {
    if (channel < 1 || channel > static_cast<int>(m_transcodeTables.size()))
        return nullptr;
    return &m_transcodeTables[channel - 1];
}

// Only the channel is bounded here; the index goes to the table's Program as given.
const ProgramRecord* MuxChannelLogic::ProgramAt(int channel, int index) const {
    if (channel < 1 || channel > static_cast<int>(m_tables.size()))
        return nullptr;
    return m_tables[channel - 1].Program(index);
}

// Bounded by both the reported channel count and the table size: on the transcoder with a count of
// 16, only channels 1..8 pass.
bool MuxChannelLogic::ChannelInRange(int channel) const {
    return channel >= 1 && channel <= std::min(m_channelCount, TableChannels());
}

// Four page variants have a fixed channel count; the rest follow m_channelCount, which is 8 after
// an initial layout and 8 or 16 once output replies arrive.
int MuxChannelLogic::LayoutChannels() const {
    switch (m_pageParam) {
        case 1:
            return 8;
        case 3:
            return 2;
        case 36:
            return 7;
        case 86:
            return 8;
        default:
            return m_channelCount;
    }
}

// Node data is the channel number, which SelectedProgram and FindChannel later match; a count of 0
// gives no nodes.
std::vector<ProgramTreeNode> MuxChannelLogic::ChannelNodes(int count) const {
    std::vector<ProgramTreeNode> nodes;
    for (int n = 1; n <= count; ++n)
        nodes.emplace_back(ChannelText(n), n);
    return nodes;
}

// Reset replaces the whole input tree, so every analysed program and CA node shown under it is
// dropped.
void MuxChannelLogic::BuildInputTree(int channels) {
    ProgramTreeNode root("Input-program");
    root.children = ChannelNodes(channels);
    std::vector<ProgramTreeNode> roots;
    roots.push_back(std::move(root));
    m_inputTree.Reset(std::move(roots));
}

void MuxChannelLogic::BuildLayout(bool initial) {
    const bool fixed = m_pageParam == 1 || m_pageParam == 3 || m_pageParam == 36 || m_pageParam == 86;
    // Only non-fixed variants restart at 8 channels, and only on the initial layout; a rebuild
    // from OnOutputProgram keeps the count the device reported.
    if (!fixed && initial)
        m_channelCount = 8;
    const int channels = LayoutChannels();
    BuildInputTree(channels);
    std::vector<ProgramTreeNode> roots;
    if (IsTwoOutput()) {
        // Root 0 is Out A and root 1 is Out B; OnSelect and OnRemove map pass 1 and 2 onto roots 0
        // and 1 by this order.
        roots.emplace_back("Output Channel A").children = ChannelNodes(8);
        roots.emplace_back("Output Channel B").children = ChannelNodes(8);
    } else {
        roots.emplace_back("Output-program").children = ChannelNodes(channels);
    }
    m_outputTree.Reset(std::move(roots));
    // A layout rebuild drops the pending input read that Shown set up.
    m_inputsFollow = false;
}

// The path must resolve to a channel node and a program node, with the channel in range and the
// program in 1..kProgramsPerChannel; otherwise false, and channel and index are left untouched.
bool MuxChannelLogic::SelectedProgram(const ProgramTree& tree, const TreePath& path, int* channel,
                                      int* index) const {
    const ProgramTreeNode *ch = nullptr, *prog = nullptr;
    if (!tree.ProgramNodes(path, &ch, &prog))
        return false;
    if (!ChannelInRange(ch->data) || prog->data < 1 || prog->data > kProgramsPerChannel)
        return false;
    *channel = ch->data;
    *index = prog->data;
    return true;
}

// The name keeps the low 8 bits of each part: channel 3, index 5, pass 2 gives 0x030502. ReplyName
// must return exactly this for the reply to be taken.
PageStep MuxChannelLogic::Ask(uint8_t command, std::vector<uint8_t> payload, int channel, int index, int pass,
                              PageStep::Wait wait) {
    return Request(command, std::move(payload), wait,
                   (channel & 0xFF) << 16 | (index & 0xFF) << 8 | (pass & 0xFF));
}

// m_pass is not reset here; OnOutputProgram and RefreshOut handle it.
void MuxChannelLogic::ResetCursor() {
    m_channel = 1;
    m_index = 1;
    m_count = 1;
}

// The step's messages and sendVersion are kept; kEnd closes the wait that the chain's first
// request began.
PageStep MuxChannelLogic::Finish(PageStep step) {
    ResetCursor();
    Clear();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

// ---- Operator actions ----

PageStep MuxChannelLogic::InputAnalyze(const TreePath& sel, bool pidRemapChecked) {
    // While a request is outstanding, every action returns an empty step and sends nothing.
    if (Waiting())
        return {};
    PageStep refused;
    // Only a channel node (depth 1) of the input tree can be analysed.
    const ProgramTreeNode* node = sel.depth == 1 ? m_inputTree.Node(sel.root, sel.channel) : nullptr;
    if (!node) {
        refused.messages.push_back("Please select Input Channel!");
        return refused;
    }
    const int channel = node->data;
    // The limit ignores the reported channel count: 8 on two-output and transcoder, 16 otherwise.
    const int maxChannel = IsTwoOutput() ? 8 : std::min(kMaxInputChannels, TableChannels());
    if (channel < 1 || channel > maxChannel) {
        refused.messages.push_back("Don't support !");
        return refused;
    }
    // The channel's old program nodes go before the new analysis refills them.
    m_inputTree.ClearChannel(sel.root, sel.channel);
    std::vector<uint8_t> payload = {static_cast<uint8_t>(channel), 1};
    if (!IsTwoOutput())
        payload.push_back(pidRemapChecked ? 0 : 1);
    m_channel = channel;
    // The analysis chain (analyse, CA info, then each program) runs under this long wait; its
    // later steps ask with kNone.
    return Ask(kCmdAnalyseInput, std::move(payload), channel, 0, 0, PageStep::Wait::kBeginLong);
}

PageStep MuxChannelLogic::Select(const TreePath& sel, int pass) {
    if (Waiting())
        return {};
    int channel = 0, index = 0;
    if (!SelectedProgram(m_inputTree, sel, &channel, &index))
        return {};
    // Under every output root: a program shown by output A cannot go to output B either.
    const auto& roots = m_outputTree.Roots();
    for (int r = 0; r < static_cast<int>(roots.size()); ++r) {
        for (int c = 0; c < static_cast<int>(roots[r].children.size()); ++c) {
            if (roots[r].children[c].data != channel)
                continue;
            // Checked under every output channel node whose data is this channel, so a duplicate
            // under either root refuses.
            if (m_outputTree.FindChild(r, c, index) >= 0) {
                PageStep refused;
                refused.messages.push_back("The program has already been selected!");
                return refused;
            }
        }
    }
    std::vector<uint8_t> payload = {static_cast<uint8_t>(channel), static_cast<uint8_t>(index)};
    if (IsTwoOutput())
        payload.push_back(static_cast<uint8_t>(pass == 2 ? 2 : 1));
    return Ask(kCmdSelectIntoOutput, std::move(payload), channel, index,
               IsTwoOutput() ? (pass == 2 ? 2 : 1) : 0, PageStep::Wait::kBegin);
}

PageStep MuxChannelLogic::RefreshOut() {
    if (Waiting())
        return {};
    // All output program nodes go; the read chain in OnOutputProgram refills them from channel 1,
    // program 1, pass 1.
    m_outputTree.ClearAllChannels();
    m_channel = 1;
    m_index = 1;
    m_pass = 1;
    std::vector<uint8_t> payload = {1, 1};
    if (IsTwoOutput())
        payload.push_back(1);
    return Ask(kCmdReadOutputProgram, std::move(payload), 1, 1, IsTwoOutput() ? 1 : 0,
               PageStep::Wait::kBegin);
}

PageStep MuxChannelLogic::Shown() {
    PageStep step = RefreshOut();
    // Set only when a request was actually made, not while waiting. It makes the transcoder read
    // all inputs after the outputs and walk its input channels.
    if (step.HasRequest())
        m_inputsFollow = true;
    return step;
}

PageStep MuxChannelLogic::Remove(const TreePath& sel) {
    if (Waiting())
        return {};
    // Root 0 always qualifies; root 1 (Out B) only on the two-output variant.
    if (sel.root != 0 && !(IsTwoOutput() && sel.root == 1))
        return {};
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return {};
    std::vector<uint8_t> payload = {static_cast<uint8_t>(channel), static_cast<uint8_t>(index)};
    // Pass is root + 1: removing from Out B (root 1) sends pass 2.
    const int pass = IsTwoOutput() ? sel.root + 1 : 0;
    if (IsTwoOutput())
        payload.push_back(static_cast<uint8_t>(pass));
    return Ask(kCmdRemoveFromOutput, std::move(payload), channel, index, pass, PageStep::Wait::kBegin);
}

bool MuxChannelLogic::BeginEdit(const TreePath& sel, EditProgramFields* f) {
    // The transcoder edits through BeginTranscodeEdit instead.
    if (Waiting() || IsTranscoder())
        return false;
    if (sel.root != 0 && !(IsTwoOutput() && sel.root == 1))
        return false;
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return false;
    // The dialog edits a copy; the table itself changes only when the reply to 0x23 arrives.
    // Channel() is not null here because SelectedProgram bounded the channel to the 16 tables.
    m_editBuffer = *Channel(channel)->Program(index);
    m_editBuffer.TerminateNames();
    m_editChannel = channel;
    m_editIndex = index;
    m_editRoot = sel.root;

    const ProgramRecord& b = m_editBuffer;
    *f = EditProgramFields();
    f->name = b.ShownOutputName();
    f->serviceId = std::to_string(b.OutputServiceId());
    char buf[16];
    // PIDs are shown in hex without prefix: PID 256 shows as "100".
    std::snprintf(buf, sizeof buf, "%x", b.OutputPmtPid());
    f->pmtPid = buf;
    std::snprintf(buf, sizeof buf, "%x", b.OutputPcrPid());
    f->pcrPid = buf;
    const int caCount = b.CaCount();
    // A count outside 1..kMaxCaEntries fills no CA entries at all, not the first ones.
    if (caCount >= 1 && caCount <= kMaxCaEntries) {
        for (int k = 0; k < caCount; ++k) {
            f->caSystemIds[k] = b.CaSystemId(k);
            f->ecmPids[k] = b.OutputEcmPid(k);
        }
    }
    const int elements = b.ElementCount();
    if (elements >= 1 && elements <= kMaxElements) {
        for (int i = 0; i < elements; ++i) {
            // Through int16_t, a PID of 0xFFFF shows as -1; CommitEdit's uint16_t cast turns it
            // back into 0xFFFF.
            f->elementPids[i] = static_cast<int16_t>(b.ElementOutputPid(i));
            f->elementLabels[i] = StreamTypeLabels::DialogEntry(b.ElementStreamType(i));
        }
    }
    // With 32 elements the IP output index byte is element 31's stream_type: no index to offer.
    f->ipOutputFlag = m_ipOutputFlag && b.IpOutputIndexUsable() ? 1 : 0;
    // The index is passed on even when the flag is 0; CommitEdit writes it back only with the flag
    // set.
    f->ipOutputIndex = b.IpOutputIndex();
    f->ipOutputMode = m_ipOutputMode;
    return true;
}

PageStep MuxChannelLogic::CommitEdit(const EditProgramFields& f) {
    // m_editChannel stays 0 until a BeginEdit or BeginTranscodeEdit succeeds.
    if (Waiting() || m_editChannel == 0)
        return {};
    ProgramRecord& b = m_editBuffer;
    uint32_t sid = 0, pmt = 0, pcr = 0;
    if (!b.SetOutputName(f.name) || !ParseDecimalField(f.serviceId, 0xFFFF, &sid, nullptr) ||
        !ParseHexField(f.pmtPid, 0xFFFF, &pmt, nullptr) || !ParseHexField(f.pcrPid, 0xFFFF, &pcr, nullptr))
        return {};  // the dialog checked these; a caller that did not gets nothing sent
    // The parse limits of 0xFFFF keep these casts lossless.
    b.SetOutputServiceId(static_cast<uint16_t>(sid));
    b.SetOutputPmtPid(static_cast<uint16_t>(pmt));
    b.SetOutputPcrPid(static_cast<uint16_t>(pcr));
    const bool indexUsable = b.IpOutputIndexUsable();
    // The index is written only when the record has room for it and the dialog's flag is set.
    if (indexUsable && f.ipOutputFlag)
        b.SetIpOutputIndex(f.ipOutputIndex);
    // Only the CA entries the dialog was given: a count beyond the four entries offered none to edit.
    const int caCount = b.CaCount();
    if (caCount >= 1 && caCount <= kMaxCaEntries) {
        for (int k = 0; k < caCount; ++k)
            b.SetOutputEcmPid(k, f.ecmPids[k]);
    }
    // Every element slot: the ones the program uses take the dialog's PID as its 16 bits (0xFFFF stays
    // 0xFFFF), the ones it does not use go out with output PID 0.
    const int elements = b.ElementCount();
    // An element count out of range counts as 0 used, so every slot goes out with PID 0.
    const int used = elements >= 1 && elements <= kMaxElements ? elements : 0;
    for (int i = 0; i < kMaxElements; ++i)
        b.SetElementOutputPid(i, i < used ? static_cast<uint16_t>(f.elementPids[i]) : 0);

    // Only the single-output variant checks, and only refuses while the device reports the IP
    // output flag. A refusal sends nothing and keeps the edit buffer.
    if (!IsTwoOutput() && indexUsable) {
        int cc = 0, cp = 0;
        if (FindIpIndexConflict(b.IpOutputIndex(), m_editChannel, m_editIndex, &cc, &cp) && m_ipOutputFlag) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Fail:IP-Index conflict with channel(%d) program(%d)", cc, cp);
            PageStep refused;
            refused.messages.push_back(msg);
            return refused;
        }
    }
    // Payload: channel, index, the pass (root + 1) on two-output, then the whole record's bytes.
    std::vector<uint8_t> payload = {static_cast<uint8_t>(m_editChannel), static_cast<uint8_t>(m_editIndex)};
    if (IsTwoOutput())
        payload.push_back(static_cast<uint8_t>(m_editRoot + 1));
    payload.insert(payload.end(), b.bytes.begin(), b.bytes.end());
    // The reply stores m_sentEdit rather than the edit buffer, so a dialog opened meanwhile does
    // not change what is stored.
    m_sentEdit.record = b;
    m_sentEdit.channel = m_editChannel;
    m_sentEdit.index = m_editIndex;
    m_sentEdit.root = m_editRoot;
    // The name carries pass 0 even on two-output; ReplyName names a 0x23 reply without a pass, so
    // the two match.
    return Ask(kCmdModifyOutputProgram, std::move(payload), m_editChannel, m_editIndex, 0,
               PageStep::Wait::kBegin);
}

bool MuxChannelLogic::BeginTranscodeEdit(const TreePath& sel, TranscodeProgramRecord* record) {
    if (Waiting() || !IsTranscoder() || sel.root != 0)
        return false;
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return false;
    // TranscodeChannel() is not null here: the 8 transcode tables cover every channel
    // ChannelInRange lets through on this variant.
    m_transcodeBuffer = *TranscodeChannel(channel)->Program(index);
    m_editChannel = channel;
    m_editIndex = index;
    m_editRoot = 0;
    *record = m_transcodeBuffer;
    return true;
}

PageStep MuxChannelLogic::CommitTranscodeEdit(const TranscodeProgramRecord& record) {
    if (Waiting() || !IsTranscoder() || m_editChannel == 0)
        return {};
    m_transcodeBuffer = record;
    *TranscodeChannel(m_editChannel)->Program(m_editIndex) = record;
    std::vector<uint8_t> payload = {static_cast<uint8_t>(m_editChannel), static_cast<uint8_t>(m_editIndex)};
    payload.insert(payload.end(), record.bytes.begin(), record.bytes.end());
    m_sentEdit.transcodeRecord = record;
    m_sentEdit.channel = m_editChannel;
    m_sentEdit.index = m_editIndex;
    m_sentEdit.root = 0;
    return Ask(kCmdModifyOutputProgram, std::move(payload), m_editChannel, m_editIndex, 0,
               PageStep::Wait::kBegin);
}

bool MuxChannelLogic::FindIpIndexConflict(uint8_t index, int channel, int program, int* cc, int* cp) const {
    // Index 0 means no IP output index, so it never conflicts.
    if (index == 0 || IsTranscoder())
        return false;
    const int channels = std::min(m_channelCount, kMaxInputChannels);
    // Editing channel 2 program 1 with index 5 while channel 1 program 3 holds 5 gives cc = 1, cp
    // = 3; the scan stops at the first match.
    for (int ch = 1; ch <= channels; ++ch) {
        const ChannelProgramTable& t = m_tables[ch - 1];
        const int count = std::min<int>(t.programCount, kProgramsPerChannel);
        for (int p = 1; p <= count; ++p) {
            if (ch == channel && p == program)
                continue;
            const ProgramRecord& r = t.programs[p - 1];
            // A record with 32 elements holds no IP output index.
            if (r.IpOutputIndexUsable() && r.IpOutputIndex() == index) {
                *cc = ch;
                *cp = p;
                return true;
            }
        }
    }
    return false;
}

// ---- Replies ----

int MuxChannelLogic::ReplyName(const ReplyView& r) const {
    const ByteReader p = r.Reader();
    // U8Or supplies a fallback when a byte is missing; each case checks the size before the name
    // is used.
    const int channel = p.U8Or(0), index = p.U8Or(1);
    switch (r.Command()) {
        case kCmdAnalyseInput:
        case kCmdChannelCaInfo:
            // Analysis and CA replies name only the channel, matching Ask(channel, 0, 0).
            return p.Size() >= 2 ? channel << 16 : kNoName;
        case kCmdReadInputProgram:
            return p.Size() >= 3 && !OutOfRange(channel, index) ? channel << 16 | index << 8 : kNoName;
        case kCmdReadOutputProgram: {
            // An output program reply carries the pass at byte 3 after channel, index and count;
            // select and remove replies carry it at byte 2.
            const size_t header = IsTwoOutput() ? 4 : 3;
            if (p.Size() < header || OutOfRange(channel, index))
                return kNoName;
            return channel << 16 | index << 8 | (IsTwoOutput() ? p.U8Or(3) : 0);
        }
        case kCmdSelectIntoOutput:
        case kCmdRemoveFromOutput: {
            const size_t header = IsTwoOutput() ? 3 : 2;
            if (p.Size() < header)
                return kNoName;
            return channel << 16 | index << 8 | (IsTwoOutput() ? p.U8Or(2) : 0);
        }
        case kCmdModifyOutputProgram:
            // No pass even on two-output, matching CommitEdit's and CommitTranscodeEdit's Ask with
            // pass 0.
            return p.Size() >= 2 ? channel << 16 | index << 8 : kNoName;
        default:
            return kNoName;
    }
}

PageStep MuxChannelLogic::HandleReply(const ReplyView& r) {
    // Only the awaited reply: one naming another channel, program or pass answers another request.
    if (Take(r) != Answer::kAwaited)
        return {};
    return Dispatch(r);
}

// Seven commands have handlers; any other taken reply gives an empty step.
PageStep MuxChannelLogic::Dispatch(const ReplyView& r) {
    switch (r.Command()) {
        case kCmdAnalyseInput:
            return OnAnalyse(r);
        case kCmdChannelCaInfo:
            return OnCaInfo(r);
        case kCmdReadInputProgram:
            return OnInputProgram(r);
        case kCmdReadOutputProgram:
            return OnOutputProgram(r);
        case kCmdSelectIntoOutput:
            return OnSelect(r);
        case kCmdRemoveFromOutput:
            return OnRemove(r);
        case kCmdModifyOutputProgram:
            return OnModify(r);
        default:
            return {};
    }
}

PageStep MuxChannelLogic::OnAnalyse(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 2)
        return {};
    const int channel = p.U8Or(0);
    m_channel = channel;
    // Byte 1 of 0 means the channel has no input: the message is shown and the chain ends.
    if (p.U8Or(1) == 0) {
        PageStep step;
        char msg[48];
        std::snprintf(msg, sizeof msg, "Channel %d no input!", channel);
        step.messages.push_back(msg);
        return Finish(step);
    }
    // Next link: the CA list of the same channel.
    return Ask(kCmdChannelCaInfo, {static_cast<uint8_t>(channel)}, channel, 0, 0, PageStep::Wait::kNone);
}

PageStep MuxChannelLogic::OnCaInfo(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 2)
        return {};
    const int channel = p.U8Or(0);
    const int count = p.U8Or(1);
    // A list cut short is neither stored nor shown; the program read follows whatever the list held.
    if (count >= 1 && count <= kMaxCaEntries && int(p.Size()) >= 2 + 4 * count) {
        const ByteReader& reply = p;
        ChannelProgramTable* table = Channel(channel);
        // Only the table of this variant exists; the other pointer is null and skipped.
        TranscodeChannelTable* ttable = TranscodeChannel(channel);
        for (int k = 0; k < count; ++k) {
            const uint16_t system = reply.U16LEOr(2 + 4 * size_t(k));
            const uint16_t pid = reply.U16LEOr(4 + 4 * size_t(k));
            if (table)
                table->SetCaEntry(k, system, pid);
            if (ttable)
                ttable->SetCaEntry(k, system, pid);
        }
        const int pos = m_inputTree.FindChannel(0, channel);
        if (pos >= 0) {
            // A fresh table holds only this reply's entries, so the shown node lists just these.
            ChannelProgramTable shown;
            for (int k = 0; k < count; ++k)
                shown.SetCaEntry(k, reply.U16LEOr(2 + 4 * size_t(k)), reply.U16LEOr(4 + 4 * size_t(k)));
            m_inputTree.AppendChild(0, pos, ChannelCaInfoNode(shown, count));
        }
    }
    // The program read starts at program 1 whatever the CA reply held.
    m_index = 1;
    return Ask(kCmdReadInputProgram, {static_cast<uint8_t>(channel), 1}, channel, 1, 0,
               PageStep::Wait::kNone);
}

bool MuxChannelLogic::OutOfRange(int channel, int index) const {
    // The transcoder takes 8 channels; others the reported count, at most 16.
    const int channels = IsTranscoder() ? kTranscodeChannels : std::min(m_channelCount, kMaxInputChannels);
    return channel < 1 || channel > channels || index < 1 || index > kProgramsPerChannel;
}

PageStep MuxChannelLogic::OnInputProgram(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 3)
        return {};
    // A channel or index out of range: the reply's data is ignored and the chain goes on from the item asked.
    const bool ignored = OutOfRange(p.U8Or(0), p.U8Or(1));
    const int channel = ignored ? AskedChannel() : p.U8Or(0);
    const int index = ignored ? AskedIndex() : p.U8Or(1);
    // An ignored reply leaves the count that the cursor already held.
    const int count = ignored ? m_count : p.U8Or(2);
    bool stored = false;
    if (IsTranscoder()) {
        TranscodeChannelTable* t = TranscodeChannel(channel);
        TranscodeProgramRecord* slot = t && !ignored ? t->Program(index) : nullptr;
        // A short reply or missing slot stores nothing and adds no node, but the chain still moves
        // on.
        stored = CopyRecord(p, 3, slot);
        if (stored) {
            const int pos = m_inputTree.FindChannel(0, channel);
            if (pos >= 0) {
                m_inputTree.AppendChild(0, pos, InputProgramNode(*slot, index));
                m_inputTree.ExpandChannel(0, pos);
            }
        }
    } else {
        ChannelProgramTable* t = Channel(channel);
        ProgramRecord* slot = t && !ignored ? t->Program(index) : nullptr;
        stored = CopyRecord(p, 3, slot);
        if (stored) {
            const int pos = m_inputTree.FindChannel(0, channel);
            if (pos >= 0) {
                m_inputTree.AppendChild(0, pos, InputProgramNode(*slot, index));
                m_inputTree.ExpandChannel(0, pos);
            }
        }
    }
    m_channel = channel;
    m_count = count;
    // E.g. count 3 after index 3 gives m_index 4, past the count, so the channel is done.
    m_index = index + 1;
    if (m_index <= count && m_index <= kProgramsPerChannel)
        return Ask(kCmdReadInputProgram, {static_cast<uint8_t>(channel), static_cast<uint8_t>(m_index)},
                   channel, m_index, 0, PageStep::Wait::kNone);
    // On other variants the analysis covers one channel and ends here.
    if (!IsTranscoder())
        return Finish();
    // After Shown, the transcoder walks on to the next channel until channel 8.
    if (m_inputsFollow && channel < kTranscodeChannels) {
        m_channel = channel + 1;
        m_index = 1;
        m_count = 1;
        return Ask(kCmdReadInputProgram, {static_cast<uint8_t>(m_channel), 1}, m_channel, 1, 0,
                   PageStep::Wait::kNone);
    }
    // Cleared so a later single-channel analysis does not walk on; the finished walk asks for the
    // version.
    m_inputsFollow = false;
    PageStep step;
    step.sendVersion = true;
    return Finish(step);
}

void MuxChannelLogic::AddOutputNode(int root, int channel, int index) {
    const int pos = m_outputTree.FindChannel(root, channel);
    // A channel with no node under this root shows nothing.
    if (pos < 0)
        return;
    // The table is not null here: callers reach this only after storing into it or setting its
    // in-output flag.
    ProgramTreeNode node = IsTranscoder()
                               ? OutputProgramNode(*TranscodeChannel(channel)->Program(index), index)
                               : OutputProgramNode(*Channel(channel)->Program(index), index);
    // A late reply may have shown the program already: one node per program.
    const int child = m_outputTree.FindChild(root, pos, index);
    if (child >= 0)
        m_outputTree.ReplaceChild(root, pos, child, std::move(node));
    else
        m_outputTree.AppendChild(root, pos, std::move(node));
}

PageStep MuxChannelLogic::OnOutputProgram(const ReplyView& r) {
    const ByteReader p = r.Reader();
    // Header: channel, index, count, and the pass on two-output; the record follows it.
    const int headerSize = IsTwoOutput() ? 4 : 3;
    if (int(p.Size()) < headerSize)
        return {};
    // A channel or index out of range: the reply's data is ignored and the chain goes on from the item asked.
    const bool ignored = OutOfRange(p.U8Or(0), p.U8Or(1));
    const int pass = IsTwoOutput() ? (ignored ? AskedPass() : p.U8Or(3)) : 0;
    const int channel = ignored ? AskedChannel() : p.U8Or(0);
    const int index = ignored ? AskedIndex() : p.U8Or(1);
    const int count = ignored ? m_count : p.U8Or(2);

    // Every output reply resets these: a B() of 16 gives 16 channels and any other gives 8, and
    // only a B() of 2 sets the IP output flag, so the flag and 16 channels never hold together.
    m_channelCount = r.B() == 16 ? 16 : 8;
    m_ipOutputFlag = r.B() == 2;
    m_ipOutputMode = r.C();
    m_count = count;
    m_index = index + 1;

    // A 16-channel device shows its 16 channels from the first reply of channel 1 on; an unchanged layout
    // is not rebuilt, so the input tree keeps what was analysed.
    if (m_channelCount == 16 && channel == 1 && index == 1 && (!IsTwoOutput() || pass == 1)) {
        const ProgramTreeNode* inRoot = m_inputTree.Node(0);
        if (inRoot && static_cast<int>(inRoot->children.size()) != LayoutChannels())
            BuildLayout(false);
    }

    // A count of 0 means the channel has no programs: nothing is stored, and m_index 2 past the
    // count moves the cursor on.
    if (count != 0 && !ignored) {
        const int root = IsTwoOutput() && pass == 2 ? 1 : 0;
        if (IsTranscoder()) {
            TranscodeChannelTable* t = TranscodeChannel(channel);
            TranscodeProgramRecord* slot = t ? t->Program(index) : nullptr;
            if (CopyRecord(p, headerSize, slot)) {
                // programCount is updated only when the record was copied.
                t->programCount = static_cast<uint8_t>(count);
                if (slot->InOutput())
                    AddOutputNode(root, channel, index);
            }
        } else {
            ChannelProgramTable* t = Channel(channel);
            ProgramRecord* slot = t ? t->Program(index) : nullptr;
            if (CopyRecord(p, headerSize, slot)) {
                t->programCount = static_cast<uint8_t>(count);
                if (slot->InOutput())
                    AddOutputNode(root, channel, index);
            }
        }
    }

    const int lastChannel = IsTranscoder() ? kTranscodeChannels : std::min(m_channelCount, kMaxInputChannels);
    m_channel = channel;
    // On two-output the check is on m_pass, not the reply's pass: after the last channel of pass
    // 1, pass 2 starts again at channel 1.
    if (m_index > count || m_index > kProgramsPerChannel) {
        m_channel = channel + 1;
        m_index = 1;
        m_count = 1;
        if (m_channel > lastChannel && IsTwoOutput() && m_pass == 1) {
            m_pass = 2;
            m_channel = 1;
        }
    }
    // After the last channel, the pass returns to 1 for the next read.
    if (m_channel > lastChannel) {
        m_pass = 1;
        // Other variants end by asking for the version.
        if (!IsTranscoder()) {
            PageStep step;
            step.sendVersion = true;
            return Finish(step);
        }
        if (!m_inputsFollow)
            return Finish();
        // The transcoding multiplexer reads all its inputs after the outputs when the page was shown.
        BuildInputTree(m_channelCount == 16 ? 16 : 8);
        ResetCursor();
        return Ask(kCmdReadInputProgram, {1, 1}, 1, 1, 0, PageStep::Wait::kRestart);
    }
    // Next link of the chain: the cursor's channel, index and pass.
    std::vector<uint8_t> payload = {static_cast<uint8_t>(m_channel), static_cast<uint8_t>(m_index)};
    if (IsTwoOutput())
        payload.push_back(static_cast<uint8_t>(m_pass));
    return Ask(kCmdReadOutputProgram, std::move(payload), m_channel, m_index, IsTwoOutput() ? m_pass : 0,
               PageStep::Wait::kNone);
}

bool MuxChannelLogic::RouteAnswered(const ByteReader& p, int* channel, int* index, int* pass) const {
    const size_t headerSize = IsTwoOutput() ? 3 : 2;
    // Two bytes, or three with the pass on two-output.
    if (p.Size() < headerSize)
        return false;
    *pass = IsTwoOutput() ? p.U8Or(2) : 0;
    *channel = p.U8Or(0);
    *index = p.U8Or(1);
    return true;
}

PageStep MuxChannelLogic::OnSelect(const ReplyView& r) {
    const ByteReader p = r.Reader();
    const int headerSize = IsTwoOutput() ? 3 : 2;
    int channel = 0, index = 0, pass = 0;
    if (!RouteAnswered(p, &channel, &index, &pass))
        return {};
    // On the transcoder, a record that could not be stored ends the chain with the message;
    // otherwise the stored copy is marked in the output.
    if (IsTranscoder()) {
        TranscodeChannelTable* t = TranscodeChannel(channel);
        TranscodeProgramRecord* slot = t ? t->Program(index) : nullptr;
        if (!CopyRecord(p, headerSize, slot)) {
            PageStep step;
            step.messages.push_back("Eorror:quantity of programs should <= 8");
            return Finish(step);
        }
        slot->SetInOutput(1);
        AddOutputNode(0, channel, index);
        return Finish();
    }
    ChannelProgramTable* t = Channel(channel);
    ProgramRecord* slot = t ? t->Program(index) : nullptr;
    if (CopyRecord(p, headerSize, slot)) {
        // Two-output sets no in-output flag: the program may sit in Out A, Out B or both.
        if (!IsTwoOutput())
            slot->SetInOutput(1);
        // Pass 1 goes under root 0 (Out A), pass 2 under root 1 (Out B).
        AddOutputNode(IsTwoOutput() ? pass - 1 : 0, channel, index);
    }
    // A reply without a whole record changes nothing but still ends the chain.
    return Finish();
}

PageStep MuxChannelLogic::OnRemove(const ReplyView& r) {
    const ByteReader p = r.Reader();
    int channel = 0, index = 0, pass = 0;
    if (!RouteAnswered(p, &channel, &index, &pass))
        return {};
    // The reply's pass picks the root, just as in OnSelect.
    const int root = IsTwoOutput() ? pass - 1 : 0;
    const int pos = m_outputTree.FindChannel(root, channel);
    const int child = pos >= 0 ? m_outputTree.FindChild(root, pos, index) : -1;
    // A node not shown is not an error: the table's flag is still cleared.
    if (child >= 0)
        m_outputTree.RemoveChild(root, pos, child);
    if (IsTranscoder()) {
        if (TranscodeChannelTable* t = TranscodeChannel(channel))
            t->Program(index)->SetInOutput(0);
    } else if (ChannelProgramTable* t = Channel(channel)) {
        t->Program(index)->SetInOutput(0);
    }
    return Finish();
}

PageStep MuxChannelLogic::OnModify(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 2)
        return {};
    // Only the reply's first two bytes are checked; the item and record come from what was sent.
    const int channel = m_sentEdit.channel;
    const int index = m_sentEdit.index;
    const int root = m_sentEdit.root;
    const int pos = m_outputTree.FindChannel(root, channel);
    const int child = pos >= 0 ? m_outputTree.FindChild(root, pos, index) : -1;
    if (IsTranscoder()) {
        TranscodeProgramRecord* slot = TranscodeChannel(channel)->Program(index);
        *slot = m_sentEdit.transcodeRecord;
        if (child >= 0)
            m_outputTree.ReplaceChild(root, pos, child, OutputProgramNode(*slot, index));
    } else {
        ProgramRecord* slot = Channel(channel)->Program(index);
        *slot = m_sentEdit.record;
        if (child >= 0)
            m_outputTree.ReplaceChild(root, pos, child, ModifiedProgramNode(*slot, index));
    }
    return Finish();
}

}  // namespace nms
