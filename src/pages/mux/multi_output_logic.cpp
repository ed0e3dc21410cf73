/*
 * Holds one table of multi-output program records per channel and fills it through a chain of 0x21
 * program reads, one request per program, then rebuilds the input tree and places routed programs
 * under output roots. Ask records the channel and program a reply must name, so HandleReply passes
 * a reply on only when Take reports it awaited. OnProgram then stores the record and asks for the
 * next index, and in a full read the next channel, until ReadLimit. Editing runs BeginEdit,
 * ApplyEdit and SendEdit on a copy in m_editBuffer, which OnModify writes into the table only when
 * the device confirms it.
 */
#include "pages/mux/multi_output_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pages/mux/stream_type_labels.h"

namespace nms {
namespace {

constexpr int kRecordOffset = 3;  // 0x21 reply: channel, index, count, record

}  // namespace

// Formats into a 64-byte stack buffer; snprintf cuts longer output, so the result holds at most 63
// characters.
std::string FormatUnsigned(const char* format, unsigned value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

ProgramTreeNode MultiOutputProgramBody(const MultiOutputProgramRecord& r, int index, const std::string& name,
                                       bool input) {
    // Node data is the zero-based index while the title shows index + 1: index 0 named "News"
    // gives the title "1 News" with data 0.
    ProgramTreeNode node(std::to_string(index + 1) + " " + name, index);
    node.Add("Service ID:" + std::to_string(input ? r.InputServiceId() : r.OutputServiceId()));
    node.Add(FormatUnsigned("PMT PID:0x%x", input ? r.InputPmtPid() : r.OutputPmtPid()));
    node.Add(FormatUnsigned("PCR PID:0x%x", input ? r.InputPcrPid() : r.OutputPcrPid()));
    const int count = r.ElementCount();
    // A count of 0, or one at or above kMaxElements, adds no element node at all rather than a
    // partial list.
    if (count >= 1 && count < kMaxElements) {
        for (int i = 0; i < count; ++i) {
            auto& e = node.Add(StreamTypeLabels::Tree(r.ElementStreamType(i), TreeLabelStyle::kMultiOutput));
            e.Add(FormatUnsigned("PID:0x%x", input ? r.ElementInputPid(i) : r.ElementOutputPid(i)));
        }
    }
    return node;
}

MultiOutputLogic::MultiOutputLogic(int channels, int programsPerChannel)
    : m_channels(channels), m_programsPerChannel(programsPerChannel) {
    // An analysis reply names its channel (byte 0); a program read, route or modify reply its channel and
    // program (byte 1). The settings reply names nothing.
    const NameField channel = NameField::Payload(0);
    const NameField program = NameField::Payload(1);
    // Names are declared per command so the awaited-reply base can compare a reply's channel and
    // program bytes with those Ask recorded; 0x24 is not listed, and Ask gives it kNoName.
    DeclareReplyNames({
        {kCmdIpAnalyse, channel, std::nullopt},
        {kCmdIpReadProgram, channel, program},
        {kCmdIpRoute, channel, program},
        {kCmdIpModify, channel, program},
    });
    ResetTables();
}

void MultiOutputLogic::ResetTables() {
    Table empty;
    // Every channel gets m_programsPerChannel default records even though count starts at 0, so
    // Program() has a slot for any in-range index.
    empty.programs.resize(size_t(m_programsPerChannel));
    m_tables.assign(size_t(m_channels), empty);
    m_settings = MuxOutputSettings{};
    m_analysed.assign(size_t(m_channels), false);
    m_fullRead = false;
    m_channel = 0;
    m_index = 0;
    Clear();
}

// An out-of-range channel counts as empty rather than failing.
int MultiOutputLogic::ProgramCount(int channel) const {
    return channel >= 0 && channel < m_channels ? m_tables[size_t(channel)].count : 0;
}

// Returns a slot for any index below m_programsPerChannel, including indices at or above the
// channel's current count, whose records are default or left from an earlier read.
const MultiOutputProgramRecord* MultiOutputLogic::Program(int channel, int index) const {
    if (channel < 0 || channel >= m_channels || index < 0 || index >= m_programsPerChannel)
        return nullptr;
    return &m_tables[size_t(channel)].programs[size_t(index)];
}

MultiOutputProgramRecord* MultiOutputLogic::Program(int channel, int index) {
    if (channel < 0 || channel >= m_channels || index < 0 || index >= m_programsPerChannel)
        return nullptr;
    return &m_tables[size_t(channel)].programs[size_t(index)];
}

bool MultiOutputLogic::Analysed(int channel) const {
    return channel >= 0 && channel < m_channels && m_analysed[size_t(channel)];
}

// Byte 1 of any payload longer than one byte is kept in m_secondByte for a layout to echo later.
// The awaited name is channel plus program, except for an analysis, whose reply names only its
// channel, and the settings request, whose reply names nothing. This matches the constructor's
// declarations. A follow-up step inside a running chain skips the online check.
PageStep MultiOutputLogic::Ask(uint8_t command, std::vector<uint8_t> payload, int channel, int index,
                               PageStep::Wait wait, bool followUp) {
    if (payload.size() > 1)
        m_secondByte = payload[1];
    int name = ReplyNames::ScopeItem(channel, index);
    if (command == kCmdIpAnalyse)
        name = ReplyNames::ScopeOnly(channel);
    else if (command == kCmdIpOutputSettings)
        name = kNoName;
    PageStep step = Request(command, std::move(payload), wait, name);
    step.checkOnline = !followUp;
    return step;
}

// Ends the chain: the awaited request is cleared and the step is marked Wait::kEnd, keeping any
// messages the caller already put in it.
PageStep MultiOutputLogic::Finish(PageStep step) {
    Clear();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

// Reads one channel only. m_fullRead false makes OnProgram rebuild just this channel's input node
// after its last program. The analysed mark set here is what makes the Channel2 layout answer a
// later route from this channel with a settings refresh.
PageStep MultiOutputLogic::ReadChannel(int channel) {
    m_analysed[size_t(channel)] = true;
    m_fullRead = false;
    m_channel = channel;
    m_index = 0;
    return Ask(kCmdIpReadProgram, {static_cast<uint8_t>(channel), 0, 0}, channel, 0, PageStep::Wait::kNone,
               true);
}

// Unlike ReadChannel this is not a follow-up, so the online check runs, and no channel is marked
// analysed.
PageStep MultiOutputLogic::ReadAll(int first) {
    m_fullRead = true;
    m_channel = first;
    m_index = 0;
    return Ask(kCmdIpReadProgram, {static_cast<uint8_t>(first), 0, 0}, first, 0, PageStep::Wait::kNone);
}

// Refused while a request is waiting or when the selection is not a program node. The record is
// copied, so the dialog changes m_editBuffer and the table changes only in OnModify.
bool MultiOutputLogic::BeginEdit(const TreePath& sel, ProgramInfoEdit* edit) {
    if (Waiting())
        return false;
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return false;
    m_editBuffer = m_tables[size_t(channel)].programs[size_t(index)];
    m_editChannel = channel;
    m_editIndex = index;
    m_editPath = sel;

    const MultiOutputProgramRecord& b = m_editBuffer;
    ProgramInfoFields& f = edit->info;
    // Reset first so slots past the element count stay at their defaults.
    f = ProgramInfoFields();
    std::memcpy(f.name.data(), b.OutputNameField(), kProgramNameWidth);
    f.serviceId = b.OutputServiceId();
    f.pmtPid = b.OutputPmtPid();
    f.pcrPid = b.OutputPcrPid();
    f.elementCount = b.ElementCount();
    // elementCount keeps the record's raw count, but only min(count, kMaxElements) slots are
    // filled.
    const int elements = std::min<int>(b.ElementCount(), kMaxElements);
    for (int i = 0; i < elements; ++i) {
        f.streamTypes[i] = b.ElementStreamType(i);
        f.elementPids[i] = b.ElementOutputPid(i);
    }
    for (int k = 0; k < kMaxCaEntries; ++k) {
        f.ecmPids[k] = b.EcmPid(k);
        // CA enablement and system ids come from the shared output settings, not the record;
        // ApplyEdit writes back only the ECM PIDs.
        f.casEnabled[k] = m_settings.CasEnabledByte(k);
        f.caSystemIds[k] = m_settings.CaSystemId(k);
    }
    edit->languageFlag = 0;
    return true;
}

bool MultiOutputLogic::ApplyEdit(const ProgramInfoEdit& edit) {
    // m_editChannel stays -1 until a BeginEdit succeeds, so without one this returns false.
    if (Waiting() || m_editChannel < 0)
        return false;
    MultiOutputProgramRecord& b = m_editBuffer;
    const ProgramInfoFields& f = edit.info;
    // The name is copied raw at its fixed width; no terminator is added.
    std::memcpy(b.Data() + MultiOutputProgramRecord::kOutputNameOffset, f.name.data(), kProgramNameWidth);
    // The service id is narrowed to 16 bits.
    b.SetOutputServiceId(static_cast<uint16_t>(f.serviceId));
    b.SetOutputPmtPid(f.pmtPid);
    b.SetOutputPcrPid(f.pcrPid);
    // Only the elements the program has: a CI record keeps its CI fields in the last element slot.
    const int elements = std::min<int>(b.ElementCount(), kMaxElements);
    for (int i = 0; i < elements; ++i)
        b.SetElementOutputPid(i, f.elementPids[i]);
    for (int k = 0; k < kMaxCaEntries; ++k)
        b.SetEcmPid(k, f.ecmPids[k]);
    return true;
}

PageStep MultiOutputLogic::SendEdit(std::vector<uint8_t> payload) {
    payload.insert(payload.end(), m_editBuffer.bytes.begin(), m_editBuffer.bytes.end());
    // The snapshot keeps what OnModify stores independent of any edit dialog opened before the
    // reply arrives.
    m_sentEdit = {m_editBuffer, m_editChannel, m_editIndex, m_editPath};
    return Ask(kCmdIpModify, std::move(payload), m_editChannel, m_editIndex, PageStep::Wait::kBegin);
}

ProgramTreeNode MultiOutputLogic::InputNode(int channel, int index) const {
    const MultiOutputProgramRecord* r = Program(channel, index);
    if (!r)
        return {};
    std::string name = r->InputName();
    // Input names longer than 31 characters are cut to 31 for the tree title.
    if (name.size() > 31)
        name.resize(31);
    return MultiOutputProgramBody(*r, index, name, true);
}

void MultiOutputLogic::RebuildInputChannel(int channel) {
    // The input tree has a single root, 0. The channel node is found through NodeData, so a layout
    // can map wire channels to other node data.
    const int pos = m_inputTree.FindChannel(0, NodeData(channel));
    if (pos < 0)
        return;
    // Children are cleared and rebuilt from the table's count, so programs beyond a smaller new
    // count disappear.
    m_inputTree.ClearChannel(0, pos);
    for (int i = 0; i < m_tables[size_t(channel)].count; ++i)
        m_inputTree.AppendChild(0, pos, InputNode(channel, i));
    m_inputTree.ExpandChannel(0, pos);
}

void MultiOutputLogic::AddOutputProgram(int channel, int index) {
    // Under the output root of the lowest set bit of the mask.
    const uint8_t mask = m_tables[size_t(channel)].programs[size_t(index)].OutputBits();
    const int roots = static_cast<int>(m_outputTree.Roots().size());
    int root = -1;
    // Only bits below the number of output roots count: with one root, mask 0x06 finds no root and
    // the program is not shown.
    for (int bit = 0; bit < 8 && bit < roots; ++bit) {
        if (mask & (1u << bit)) {
            root = bit;
            break;
        }
    }
    if (root < 0)
        return;
    const int pos = m_outputTree.FindChannel(root, NodeData(channel));
    if (pos < 0)
        return;
    m_outputTree.AppendChild(root, pos, OutputNode(channel, index));
    m_outputTree.ExpandChannel(root, pos);
}

PageStep MultiOutputLogic::HandleReply(const ReplyView& r) {
    // Status replies skip the awaited check and never yield a step.
    if (r.Command() == kCmdIpStatus) {
        OnStatus(r);
        return {};
    }
    // Only the awaited reply: a reply naming another channel or program answers another request.
    if (!r.IsValid() || Take(r) != Answer::kAwaited)
        return {};
    switch (r.Command()) {
        case kCmdIpAnalyse:
            return OnAnalyse(r);
        case kCmdIpOutputSettings:
            return OnSettings(r);
        case kCmdIpReadProgram:
            return OnProgram(r);
        case kCmdIpRoute:
            return OnRoute(r);
        case kCmdIpModify:
            return OnModify(r);
        default:
            return {};
    }
}

PageStep MultiOutputLogic::OnProgram(const ReplyView& r) {
    // Byte 2 is the device's program count. m_index counts up from 0 across the replies for one
    // channel.
    const ByteReader p = r.Reader();
    if (p.Size() < 3)
        return {};
    // The channel comes from the awaited name, which Take has already matched against the reply.
    const int channel = AskedChannel();
    Table& table = m_tables[size_t(channel)];
    // The table holds what it holds; the device may count more.
    table.count = std::min<int>(p.U8Or(2), m_programsPerChannel);
    // With a count of 0 nothing is stored and nothing more is asked for this channel; the chain
    // goes straight to the end-of-channel step.
    if (m_index < table.count) {
        // A short reply stores nothing and asks for nothing: the wait runs out.
        if (!p.Bytes(kRecordOffset, MultiOutputProgramRecord::kSize, table.programs[size_t(m_index)].Data()))
            return {};
        ++m_index;
        if (m_index < table.count)
            return Ask(kCmdIpReadProgram, {static_cast<uint8_t>(channel), static_cast<uint8_t>(m_index), 0},
                       channel, m_index, PageStep::Wait::kNone, true);
    }
    // A single-channel read ends here; only a full read goes on through the channels up to
    // ReadLimit.
    if (!m_fullRead) {
        RebuildInputChannel(channel);
        return Finish();
    }
    const int limit = ReadLimit(r);
    // With limit 8, after channel 7's last program m_channel becomes 8 and the trees are shown.
    ++m_channel;
    m_index = 0;
    if (m_channel < limit)
        return Ask(kCmdIpReadProgram, {static_cast<uint8_t>(m_channel), 0, 0}, m_channel, 0,
                   PageStep::Wait::kNone, true);
    ShowFullRead(limit);
    return Finish();
}

void MultiOutputLogic::ShowFullRead(int limit) {
    // Every output channel node is emptied first. Only channels in [from, to) are rebuilt, also
    // capped at m_channels; tables outside that range keep their data but are not shown.
    m_outputTree.ClearAllChannels();
    int from = 0, to = limit;
    ShownChannels(limit, &from, &to);
    for (int c = from; c < to && c < m_channels; ++c) {
        RebuildInputChannel(c);
        for (int i = 0; i < m_tables[size_t(c)].count; ++i)
            if (m_tables[size_t(c)].programs[size_t(i)].OutputBits() != 0)
                AddOutputProgram(c, i);
    }
    m_fullRead = false;
}

PageStep MultiOutputLogic::OnModify(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (p.Size() < 2)
        return {};
    // The sent snapshot, not m_editBuffer, becomes the table record.
    const SentEdit& sent = m_sentEdit;
    m_tables[size_t(sent.channel)].programs[size_t(sent.index)] = sent.record;
    const ProgramTreeNode* prog = m_outputTree.Node(sent.path.root, sent.path.channel, sent.path.child);
    // The node is replaced only if the remembered path still leads to a node whose data is the
    // sent index; if the tree changed meanwhile, only the table is updated.
    if (prog && prog->data == sent.index)
        m_outputTree.ReplaceChild(sent.path.root, sent.path.channel, sent.path.child,
                                  ModifiedNode(sent.channel, sent.index));
    return Finish();
}

}  // namespace nms
