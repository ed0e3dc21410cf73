/*
 * Holds the window-free logic of the IP multiplexer page: it builds the input and output program
 * trees for the page layout, turns operator actions into requests, and turns decoded replies into
 * tree updates and follow-on steps. The page parameter (layout), the device type and, on layout
 * 98, the module count from the settings reply decide the channel count, the output roots and
 * which route buttons show. Channel nodes carry item data that WireChannel maps to a device
 * channel, either directly or as group times 8 plus position, and NodeData maps it back. A route
 * or remove records the group or output node it came from, so its reply updates that place.
 */
#include "pages/mux/mux_ip_logic.h"

#include <algorithm>
#include <cstdio>

namespace nms {
namespace {

constexpr uint16_t kAsiIpType = 0x4187;       // inputs "ASI In", "IP In1".."IP In8" after channel 8
constexpr uint16_t kFourOutputType = 0x2125;  // layout 39 with outputs C and D

std::string ChannelText(int n) {
    return "Channel " + std::to_string(n);
}

// The channels 9 and on of an input or output list.
void AddUpperChannels(std::vector<ProgramTreeNode>* nodes, int n, uint16_t deviceType) {
    // Eight or fewer channels add nothing. The ASI/IP device type always adds the nine named
    // inputs. Other types add channels 9 to 12, and 13 to 16 only when n exceeds 12. For example,
    // n = 12 gives 9..12 and n = 16 gives 9..16.
    if (n <= 8)
        return;
    if (deviceType == kAsiIpType) {
        nodes->emplace_back("ASI In");
        for (int i = 1; i <= 8; ++i)
            nodes->emplace_back("IP In" + std::to_string(i));
        return;
    }
    for (int i = 9; i <= 12; ++i)
        nodes->emplace_back(ChannelText(i));
    if (n > 12)
        for (int i = 13; i <= 16; ++i)
            nodes->emplace_back(ChannelText(i));
}

// Item data becomes the node's 0-based position in the list, not the channel number in its text.
void NumberNodes(std::vector<ProgramTreeNode>* nodes) {
    for (int i = 0; i < static_cast<int>(nodes->size()); ++i)
        (*nodes)[i].data = i;
}

}  // namespace

MuxIpLogic::MuxIpLogic(int pageParam, uint16_t deviceType)
    : MultiOutputLogic(kIpChannels, kIpProgramsPerChannel),
      m_pageParam(pageParam),
      m_deviceType(deviceType) {}

// Layout 39 shows outputs 0 and 1, plus 2 and 3 on the four-output type. Layout 98 shows output 0,
// plus 1 to 3 once the settings reply reports four modules.
bool MuxIpLogic::OutButtonShown(int n) const {
    switch (m_pageParam) {
        case 19:
            return n == 0;
        case 35:
            return n >= 0 && n <= 3;
        case 38:
            return n >= 0 && n <= 2;
        case 39:
            return n <= 1 || (m_deviceType == kFourOutputType && n <= 3);
        case 98:
            return n == 0 || (m_moduleCount == 4 && n <= 3);
        default:
            return n >= 0 && n <= 3;
    }
}

const char* MuxIpLogic::FirstRouteText() const {
    return m_pageParam == 19 || m_pageParam == 98 ? "Select" : "Out A";
}

// The module count is cleared before BuildTrees, because the output root count of layout 98
// depends on it.
void MuxIpLogic::Initialise() {
    ResetTables();
    m_moduleCount = 0;
    m_channelsPerRoot = 8;
    m_bitrates = {};
    BuildTrees();
}

// Channels 1 and 2 are always listed, 3..5 from n = 3, 6 and 7 above 5, 8 above 7, then the upper
// channels. For n = 5 (layout 98) this gives channels 1..5; for n = 12 it gives 1..12.
std::vector<ProgramTreeNode> MuxIpLogic::OutputChannelNodes(int n) const {
    std::vector<ProgramTreeNode> nodes;
    nodes.emplace_back(ChannelText(1));
    nodes.emplace_back(ChannelText(2));
    if (n >= 3)
        for (int i = 3; i <= 5; ++i)
            nodes.emplace_back(ChannelText(i));
    if (n > 5) {
        nodes.emplace_back(ChannelText(6));
        nodes.emplace_back(ChannelText(7));
    }
    if (n > 7)
        nodes.emplace_back(ChannelText(8));
    AddUpperChannels(&nodes, n, m_deviceType);
    NumberNodes(&nodes);
    return nodes;
}

int MuxIpLogic::OutputRootCount() const {
    switch (m_pageParam) {
        case 19:
            return 1;
        case 39:
            return m_deviceType == kFourOutputType ? 4 : 2;
        case 98:
            return m_moduleCount == 4 ? 4 : 1;
        default:
            return 4;
    }
}

void MuxIpLogic::BuildTrees() {
    // Channel count by layout: 35 and 38 use 17 on the ASI/IP type (8 channels plus ASI In and
    // eight IP inputs) and 12 otherwise, 39 uses 16, 98 uses 5, and any other layout uses 8.
    int channels = 8;
    if (m_pageParam == 35 || m_pageParam == 38)
        channels = m_deviceType == kAsiIpType ? 17 : 12;
    else if (m_pageParam == 39)
        channels = 16;
    else if (m_pageParam == 98)
        channels = 5;

    std::vector<ProgramTreeNode> inputs;
    for (int i = 1; i <= std::min(channels, 8); ++i)
        inputs.emplace_back(ChannelText(i));
    // Layout 39 always lists channels 9..16 by number, whatever the device type; AddUpperChannels
    // would give the named ASI/IP inputs on that type.
    if (m_pageParam == 39) {
        for (int i = 9; i <= 16; ++i)
            inputs.emplace_back(ChannelText(i));
    } else {
        AddUpperChannels(&inputs, channels, m_deviceType);
    }
    NumberNodes(&inputs);
    ProgramTreeNode inputRoot("Input-program");
    inputRoot.children = std::move(inputs);
    std::vector<ProgramTreeNode> inputRoots;
    inputRoots.push_back(std::move(inputRoot));
    m_inputTree.Reset(std::move(inputRoots));

    // Refresh numbers the channel labels per group from this count.
    m_channelsPerRoot = channels;
    std::vector<ProgramTreeNode> roots;
    // Layout 19 has a single output root. The others get OutputRootCount roots, which is at most
    // four, one per name.
    if (m_pageParam == 19) {
        roots.emplace_back("Output-program").children = OutputChannelNodes(channels);
    } else {
        static const char* const kNames[] = {"Output Channel A", "Output Channel B", "Output Channel C",
                                             "Output Channel D"};
        for (int r = 0; r < OutputRootCount(); ++r)
            roots.emplace_back(kNames[r]).children = OutputChannelNodes(channels);
    }
    m_outputTree.Reset(std::move(roots));
}

// On grouped layouts the node's position is offset by the current group: position 3 in group 2 is
// wire channel 19. NodeData reverses this with modulo 8, which drops the group.
int MuxIpLogic::WireChannel(int nodeData) const {
    return DirectChannels() ? nodeData : m_group * 8 + nodeData;
}

int MuxIpLogic::NodeData(int wireChannel) const {
    return DirectChannels() ? wireChannel : wireChannel % 8;
}

bool MuxIpLogic::SelectedProgram(const ProgramTree& tree, const TreePath& path, int* channel,
                                 int* index) const {
    const ProgramTreeNode *ch = nullptr, *prog = nullptr;
    if (!tree.ProgramNodes(path, &ch, &prog))
        return false;
    // The wire channel, not the node position, is range-checked, so on grouped layouts a position
    // is checked as an index into all 64 tables.
    const int wire = WireChannel(ch->data);
    // Only programs the table holds: the device numbers up to 128, the table keeps 69.
    if (wire < 0 || wire >= kIpChannels || prog->data < 0 || prog->data >= kIpProgramsPerChannel)
        return false;
    *channel = wire;
    *index = prog->data;
    return true;
}

// ---- Operator actions ----

PageStep MuxIpLogic::InputAnalyze(const TreePath& sel) {
    // Actions are ignored while a request is awaited; an empty step changes nothing.
    if (Waiting())
        return {};
    // Only a channel node (depth 1) can be analysed; a root or program selection gets the message
    // instead.
    const ProgramTreeNode* node = sel.depth == 1 ? m_inputTree.Node(sel.root, sel.channel) : nullptr;
    if (!node) {
        PageStep refused;
        refused.messages.push_back("Please select Input Channel!");
        return refused;
    }
    const int wire = WireChannel(node->data);
    if (wire < 0 || wire >= kIpChannels)
        return {};
    // "PID Remap" stays checked on this page: remap 1.
    return Ask(kCmdIpAnalyse, {static_cast<uint8_t>(wire), 0, 1}, wire, 0, PageStep::Wait::kBeginLong);
}

PageStep MuxIpLogic::Route(const TreePath& sel, int output) {
    // Output is a bit index into the mask, so output 2 is sent as 0x04.
    if (Waiting() || output < 0 || output > 3)
        return {};
    int channel = 0, index = 0;
    // The program must also lie within the channel's analysed count, not just inside the table
    // bounds.
    if (!SelectedProgram(m_inputTree, sel, &channel, &index) || index >= m_tables[channel].count)
        return {};
    // The duplicate check looks up the input node's item data under every output root, so a
    // program already routed to any output is refused, not only one on the chosen output.
    const int data = m_inputTree.Node(sel.root, sel.channel)->data;
    const auto& roots = m_outputTree.Roots();
    for (int r = 0; r < static_cast<int>(roots.size()); ++r) {
        const int pos = m_outputTree.FindChannel(r, data);
        if (pos >= 0 && m_outputTree.FindChild(r, pos, index) >= 0) {
            PageStep refused;
            refused.messages.push_back("The program has already been selected!");
            return refused;
        }
    }
    m_routeGroup = m_group;
    // Request bytes are channel, program index, output mask and a trailing 1; OnRoute reads the
    // asked channel and index back to find the record.
    return Ask(
        kCmdIpRoute,
        {static_cast<uint8_t>(channel), static_cast<uint8_t>(index), static_cast<uint8_t>(1u << output), 1},
        channel, index, PageStep::Wait::kBegin);
}

PageStep MuxIpLogic::Remove(const TreePath& sel) {
    if (Waiting())
        return {};
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return {};
    // The output node's root and channel position are stored so that the reply removes the child
    // from that same node.
    m_removeRoot = sel.root;
    m_removeChannelPos = sel.channel;
    // A route request with a zero mask removes the program; OnRoute tells the two apart by the
    // mask in the reply.
    return Ask(kCmdIpRoute, {static_cast<uint8_t>(channel), static_cast<uint8_t>(index), 0}, channel, index,
               PageStep::Wait::kBegin);
}

PageStep MuxIpLogic::Refresh() {
    if (Waiting())
        return {};
    // Channel nodes are relabelled with the group offset: with 8 per root and group 3, position 0
    // reads Channel 25. Layouts without the combo use offset 0.
    const int group = GroupComboShown() ? m_group : 0;
    auto relabel = [&](ProgramTree& tree) {
        for (int r = 0; r < static_cast<int>(tree.Roots().size()); ++r) {
            const int n = std::min<int>(m_channelsPerRoot, static_cast<int>(tree.Roots()[r].children.size()));
            for (int pos = 0; pos < n; ++pos)
                tree.SetChannelText(r, pos, ChannelText(group * m_channelsPerRoot + pos + 1));
        }
    };
    relabel(m_inputTree);
    relabel(m_outputTree);
    // The settings read starts the chain; OnSettings continues it with ReadAll.
    return Ask(kCmdIpOutputSettings, {0}, 0, 0, PageStep::Wait::kBeginLong);
}

bool MuxIpLogic::BeginEdit(const TreePath& sel, ProgramInfoEdit* edit) {
    if (!MultiOutputLogic::BeginEdit(sel, edit))
        return false;
    const MultiOutputProgramRecord& b = m_editBuffer;
    edit->languageFlag = b.LanguageFlag();
    // The CI field is filled only when the record's CI flag holds the slot mark: the CI mode with
    // bit 7 set, so mode 2 gives 0x82; otherwise it is 0.
    edit->info.ciField = b.CiFlag() == MultiOutputProgramRecord::kCiSlotMark ? (b.CiMode() | 0x80u) : 0;
    edit->info.casLabelFlag = 0;
    return true;
}

PageStep MuxIpLogic::CommitEdit(const ProgramInfoEdit& edit) {
    if (!ApplyEdit(edit))
        return {};
    // Only the low four bits of the edited CI field are stored, which drops the 0x80 that
    // BeginEdit added.
    MultiOutputProgramRecord& b = m_editBuffer;
    b.SetLanguageFlag(static_cast<uint8_t>(edit.languageFlag));
    // After the element PIDs: the CI mode shares the last element slot.
    if (b.CiFlag() == MultiOutputProgramRecord::kCiSlotMark)
        b.SetCiMode(static_cast<uint16_t>(edit.info.ciField & 0x0F));
    // The edit is sent for the channel and index stored when the edit began.
    return SendEdit({static_cast<uint8_t>(m_editChannel), static_cast<uint8_t>(m_editIndex), 0});
}

// ---- Tree nodes ----

ProgramTreeNode MuxIpLogic::OutputNode(int channel, int index) const {
    const MultiOutputProgramRecord* r = Program(channel, index);
    if (!r)
        return {};
    // An output program is named by its output name, or by its input name when that is empty.
    // Under a CA node, each entry shows the system id from the output settings and the record's
    // ECM PID.
    const std::string out = r->OutputName();
    ProgramTreeNode node = MultiOutputProgramBody(*r, index, out.empty() ? r->InputName() : out, false);
    auto& ca = node.Add("CA");
    for (int k = 0; k < kMaxCaEntries; ++k) {
        auto& entry = ca.Add(FormatUnsigned("CA %d", k + 1), k);
        entry.Add(FormatUnsigned("CA system id: 0X%X", m_settings.CaSystemId(k)));
        entry.Add(FormatUnsigned("ECM PID: 0x%x", r->EcmPid(k)));
    }
    return node;
}

ProgramTreeNode MuxIpLogic::ModifiedNode(int channel, int index) const {
    const MultiOutputProgramRecord* r = Program(channel, index);
    if (!r)
        return {};
    // Unlike OutputNode, the output name is used even when empty, and CA entries sit directly
    // under the program, with the system id in decimal and the ECM PID in hex with no prefix.
    ProgramTreeNode node = MultiOutputProgramBody(*r, index, r->OutputName(), false);
    for (int k = 0; k < kMaxCaEntries; ++k) {
        auto& entry = node.Add(FormatUnsigned("CA %d", k + 1), k);
        entry.Add(FormatUnsigned("CA system id: %u", m_settings.CaSystemId(k)));
        entry.Add(FormatUnsigned("ECM PID: %X", r->EcmPid(k)));
    }
    return node;
}

// ---- Replies ----

PageStep MuxIpLogic::OnAnalyse(const ReplyView& r) {
    const ByteReader p = r.Reader();
    // A reply shorter than four bytes produces no step.
    if (int(p.Size()) < 4)
        return {};
    const int channel = p.U8Or(0);
    const uint8_t state = p.U8Or(3);
    m_channel = channel;
    m_index = 0;
    // The channel's count is zeroed first, so a failed lock leaves the input channel empty.
    m_tables[channel].count = 0;
    // State 0 means no stream and 255 means no lock. Both rebuild the channel node empty and
    // finish with a 1-based message, so channel 4 reports Channel 5.
    if (state == 0 || state == 255) {
        RebuildInputChannel(channel);
        PageStep step;
        step.messages.push_back(FormatUnsigned(
            state == 0 ? "Channel %d: there is no stream!" : "Channel %d: Un-Lock!", channel + 1));
        return Finish(std::move(step));
    }
    // Any other state goes on to read the channel's programs.
    return ReadChannel(channel);
}

PageStep MuxIpLogic::OnSettings(const ReplyView& r) {
    const ByteReader p = r.Reader();
    // Without the whole settings block nothing follows.
    if (!p.Bytes(kSettingsOffset, MuxOutputSettings::kSize, m_settings.Data()))
        return {};
    // Only layout 98 reads a module count after the settings; four modules rebuild the trees with
    // four output roots.
    if (m_pageParam == 98 && int(p.Size()) > kSettingsOffset + MuxOutputSettings::kSize) {
        m_moduleCount = p.U8Or(kSettingsOffset + MuxOutputSettings::kSize);
        if (m_moduleCount == 4)
            BuildTrees();
    }
    // Reading starts at the group's first wire channel, so group 2 starts at 16.
    return ReadAll((GroupComboShown() ? m_group : 0) * 8);
}

int MuxIpLogic::ReadLimit(const ReplyView& r) const {
    if (!DirectChannels())
        return kIpChannels;
    // Direct layouts read as many channels as the reply's B value when it is 12, 16 or 17, and 7
    // otherwise.
    return r.B() == 12 || r.B() == 16 || r.B() == 17 ? r.B() : 7;
}

void MuxIpLogic::ShownChannels(int limit, int* from, int* to) const {
    *from = 0;
    *to = limit;
    // Grouped layouts show only the group's eight channels, for example 8..15 for group 1.
    if (!DirectChannels()) {
        *from = (GroupComboShown() ? m_group : 0) * 8;
        *to = *from + 8;
    }
}

PageStep MuxIpLogic::OnRoute(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 3)
        return {};
    const int channel = AskedChannel();
    const int index = AskedIndex();
    MultiOutputProgramRecord& record = m_tables[channel].programs[index];
    // Byte 2 of the reply is the output mask: a nonzero low nibble confirms a route, and zero
    // confirms a remove.
    const uint8_t mask = p.U8Or(2);
    if (mask & 0x0F) {
        record.SetOutputBits(mask);
        // A route from an analysed channel clears the tables and reads the output side again;
        // otherwise the program is only added to the output tree.
        if (m_analysed[channel]) {
            m_analysed[channel] = false;
            Clear();
            // The output side is read again in the group the route was sent for, whatever the group combo
            // was set to since: the route's program is among that group's.
            m_group = m_routeGroup;
            PageStep step = Refresh();
            step.wait = PageStep::Wait::kRestartLong;  // the output side is read again: 80 s, as its own read
            return step;
        }
        AddOutputProgram(channel, index);
        return Finish();
    }
    record.SetOutputBits(0);
    // The program is removed only if the node stored by Remove still holds that channel; if the
    // trees were rebuilt in between, the tree is left as it is.
    const ProgramTreeNode* node = m_outputTree.Node(m_removeRoot, m_removeChannelPos);
    if (node && node->data == NodeData(channel)) {
        const int child = m_outputTree.FindChild(m_removeRoot, m_removeChannelPos, index);
        if (child >= 0)
            m_outputTree.RemoveChild(m_removeRoot, m_removeChannelPos, child);
    }
    return Finish();
}

void MuxIpLogic::OnStatus(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 17)
        return;
    for (int k = 0; k < 4; ++k) {
        // Four little-endian values are read from byte 1 onward and shown with three decimals, so
        // 12345 becomes 12.345.
        const uint32_t v = p.U32LEOr(1 + 4 * size_t(k));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%u.%03u", v / 1000, v % 1000);
        m_bitrates[k] = buf;
    }
}

}  // namespace nms
