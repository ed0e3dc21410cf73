/*
 * Layout of the multi-output channel page over MultiOutputLogic: kChannel2Channels input channels
 * under one input root, and one or four output roots that each hold every channel. Input Analyze
 * (0x20) on a channel gets its program count and starts that channel's read chain. Route (0x22)
 * sends one output bit to route a program, or 0 to remove it. Refresh (0x24) reads the output
 * settings and then every channel. Routing a program of an analysed channel triggers a Refresh, so
 * the output tree is rebuilt from a full read.
 */
#include "pages/mux/mux_channel2_logic.h"

#include <algorithm>

namespace nms {
namespace {

// Program node data at or above this is refused as a selection, whatever the table size.
constexpr int kMaxRoutedIndex = 128;

// Channel node data is the zero-based channel, matching the default NodeData, so FindChannel with
// a wire channel finds it.
std::vector<ProgramTreeNode> ChannelNodes() {
    std::vector<ProgramTreeNode> nodes;
    for (int i = 0; i < kChannel2Channels; ++i)
        nodes.emplace_back("Channel " + std::to_string(i + 1), i);
    return nodes;
}

}  // namespace

MuxChannel2Logic::MuxChannel2Logic(int pageParam)
    : MultiOutputLogic(kChannel2Channels, kChannel2ProgramsPerChannel), m_pageParam(pageParam) {}

void MuxChannel2Logic::Initialise() {
    ResetTables();
    ProgramTreeNode in("Input-program");
    in.children = ChannelNodes();
    std::vector<ProgramTreeNode> inRoots;
    inRoots.push_back(std::move(in));
    m_inputTree.Reset(std::move(inRoots));
    std::vector<ProgramTreeNode> roots;
    static const char* const kNames[] = {"Output Channel A", "Output Channel B", "Output Channel C",
                                         "Output Channel D"};
    // FourOutputs chooses four output roots or only A; Route checks the output number against the
    // same choice.
    for (int r = 0; r < (FourOutputs() ? 4 : 1); ++r) {
        auto& root = roots.emplace_back(kNames[r], r);
        root.children = ChannelNodes();
    }
    m_outputTree.Reset(std::move(roots));
}

bool MuxChannel2Logic::SelectedProgram(const ProgramTree& tree, const TreePath& path, int* channel,
                                       int* index) const {
    const ProgramTreeNode *ch = nullptr, *prog = nullptr;
    // Only a program node whose channel and index are in range and below the channel's current
    // count is accepted, so nodes left from a larger count are rejected.
    if (!tree.ProgramNodes(path, &ch, &prog) || ch->data < 0 || ch->data >= kChannel2Channels ||
        prog->data < 0 || prog->data >= kMaxRoutedIndex || prog->data >= m_tables[ch->data].count)
        return false;
    *channel = ch->data;
    *index = prog->data;
    return true;
}

PageStep MuxChannel2Logic::InputAnalyze(const TreePath& sel, bool pidRemapChecked) {
    if (Waiting())
        return {};
    // Only a depth-1 node of the input tree, a channel, counts; any other selection gets the
    // message.
    const ProgramTreeNode* node = sel.depth == 1 ? m_inputTree.Node(sel.root, sel.channel) : nullptr;
    if (!node) {
        PageStep refused;
        refused.messages.push_back("Please select Input Channel!");
        return refused;
    }
    if (node->data < 0 || node->data >= kChannel2Channels)
        return {};
    // Byte 1 echoes the previous request's byte 1; byte 2 is 0 when PID Remap is checked and 1
    // when not.
    return Ask(
        kCmdIpAnalyse,
        {static_cast<uint8_t>(node->data), m_secondByte, static_cast<uint8_t>(pidRemapChecked ? 0 : 1)},
        node->data, 0, PageStep::Wait::kBeginLong);
}

PageStep MuxChannel2Logic::Route(const TreePath& sel, int output) {
    if (Waiting() || output < 0 || output > (FourOutputs() ? 3 : 0))
        return {};
    int channel = 0, index = 0;
    if (!SelectedProgram(m_inputTree, sel, &channel, &index))
        return {};
    // A program already present under any output root is refused, whichever output is asked for.
    for (int r = 0; r < static_cast<int>(m_outputTree.Roots().size()); ++r) {
        const int pos = m_outputTree.FindChannel(r, channel);
        if (pos >= 0 && m_outputTree.FindChild(r, pos, index) >= 0) {
            PageStep refused;
            refused.messages.push_back("The program has already been selected!");
            return refused;
        }
    }
    // Output n is sent as mask 1 << n, so Out C (2) sends 0x04; Remove sends 0.
    return Ask(
        kCmdIpRoute,
        {static_cast<uint8_t>(channel), static_cast<uint8_t>(index), static_cast<uint8_t>(1u << output)},
        channel, index, PageStep::Wait::kBegin);
}

PageStep MuxChannel2Logic::Remove(const TreePath& sel) {
    if (Waiting())
        return {};
    int channel = 0, index = 0;
    if (!SelectedProgram(m_outputTree, sel, &channel, &index))
        return {};
    // Kept so OnRoute can drop this node once the device answers with a zero mask.
    m_removePath = sel;
    return Ask(kCmdIpRoute, {static_cast<uint8_t>(channel), static_cast<uint8_t>(index), 0}, channel, index,
               PageStep::Wait::kBegin);
}

PageStep MuxChannel2Logic::Refresh() {
    if (Waiting())
        return {};
    // The 0x24 reply names nothing, so Ask awaits no channel or program.
    return Ask(kCmdIpOutputSettings, {0}, 0, 0, PageStep::Wait::kBegin);
}

PageStep MuxChannel2Logic::CommitEdit(const ProgramInfoEdit& edit) {
    if (!ApplyEdit(edit))
        return {};
    return SendEdit({static_cast<uint8_t>(m_editChannel), static_cast<uint8_t>(m_editIndex)});
}

ProgramTreeNode MuxChannel2Logic::OutputNode(int channel, int index) const {
    const MultiOutputProgramRecord* r = Program(channel, index);
    if (!r)
        return {};
    const std::string out = r->OutputName();
    // An empty output name falls back to the input name.
    ProgramTreeNode node = MultiOutputProgramBody(*r, index, out.empty() ? r->InputName() : out, false);
    auto& ca = node.Add("CA");
    int shown = 0;
    // Only enabled CA slots are listed, numbered in shown order with slot k as data: enabled slots
    // 0 and 2 give "CA 1" (data 0) and "CA 2" (data 2).
    for (int k = 0; k < kMaxCaEntries; ++k) {
        if (!m_settings.CasEnabled(k))
            continue;
        auto& entry = ca.Add(FormatUnsigned("CA %d", ++shown), k);
        entry.Add(FormatUnsigned("CA system id: 0x%x", m_settings.CaSystemId(k)));
        entry.Add(FormatUnsigned("ECM PID: 0x%x", r->EcmPid(k)));
    }
    return node;
}

ProgramTreeNode MuxChannel2Logic::ModifiedNode(int channel, int index) const {
    const MultiOutputProgramRecord* r = Program(channel, index);
    if (!r)
        return {};
    // Unlike OutputNode, this keeps an empty output name, puts CA entries directly under the
    // program and prints the ids in decimal.
    ProgramTreeNode node = MultiOutputProgramBody(*r, index, r->OutputName(), false);
    int shown = 0;
    for (int k = 0; k < kMaxCaEntries; ++k) {
        if (!m_settings.CasEnabled(k))
            continue;
        auto& entry = node.Add(FormatUnsigned("CA %d", ++shown), k);
        entry.Add(FormatUnsigned("CA system id: %u", m_settings.CaSystemId(k)));
        entry.Add(FormatUnsigned("ECM PID: %u", r->EcmPid(k)));
    }
    return node;
}

PageStep MuxChannel2Logic::OnAnalyse(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (p.Size() < 2)
        return {};
    const int channel = AskedChannel();
    // Byte 1 is the channel's program count, capped at the table size; it is stored even when 0.
    m_tables[channel].count = std::min<int>(p.U8Or(1), kChannel2ProgramsPerChannel);
    // No programs ends the chain with a message that shows the channel one-based; otherwise the
    // read chain for this channel starts.
    if (p.U8Or(1) == 0) {
        PageStep step;
        step.messages.push_back(FormatUnsigned("Channel %d no input!", channel + 1));
        return Finish(std::move(step));
    }
    return ReadChannel(channel);
}

PageStep MuxChannel2Logic::OnSettings(const ReplyView& r) {
    // A short reply stores nothing and asks for nothing; otherwise a full read of every channel
    // follows.
    if (!r.Reader().Bytes(kSettingsOffset, MuxOutputSettings::kSize, m_settings.Data()))
        return {};
    return ReadAll(0);
}

PageStep MuxChannel2Logic::OnRoute(const ReplyView& r) {
    const ByteReader p = r.Reader();
    if (int(p.Size()) < 3)
        return {};
    const int channel = AskedChannel();
    const int index = AskedIndex();
    // Byte 2 is the device's new output mask, stored in the record before anything else.
    m_tables[channel].programs[index].SetOutputBits(p.U8Or(2));
    if (p.U8Or(2) != 0) {
        if (m_analysed[channel]) {
            // Clear comes first because Refresh returns an empty step while a request is waiting;
            // the step is then marked kRestart so the wait goes on through the refresh and its
            // full read.
            Clear();
            PageStep step = Refresh();
            step.wait = PageStep::Wait::kRestart;
            return step;
        }
        AddOutputProgram(channel, index);
        return Finish();
    }
    // A zero mask is a removal: the node at the saved path is removed only if it still names this
    // channel and program.
    const ProgramTreeNode* ch = m_outputTree.Node(m_removePath.root, m_removePath.channel);
    const ProgramTreeNode* prog =
        m_outputTree.Node(m_removePath.root, m_removePath.channel, m_removePath.child);
    if (ch && prog && ch->data == channel && prog->data == index)
        m_outputTree.RemoveChild(m_removePath.root, m_removePath.channel, m_removePath.child);
    return Finish();
}

}  // namespace nms
