/*
 * Builds the ASI page's input and output program trees from device replies and runs the request
 * sequences that fill them. Each sequence begins with Start, which resets the program counter,
 * total and input id and sends a first request. HandleReply passes awaited replies to OnAnalyze,
 * OnCaList and OnProgram, which read programs one request at a time through Next until the
 * reported total or the 128-program limit is passed; EndSequence then resets the same state.
 * Received records are kept in m_slots by program index, and PutNode replaces or appends the
 * matching tree node. An edit copies a slot into m_editing, CommitEdit sends it and keeps it as
 * m_working, and the edit reply writes m_working into the slot.
 */
#include "pages/encoder/encoder_asi_logic.h"

#include <algorithm>
#include <cstdio>

#include "pages/encoder/channel_record_fields.h"

namespace nms {
namespace {

// An analysis reply whose flags byte (payload byte 3) equals this ends the sequence with the
// "Don't Support ASI-IN !" message.
constexpr uint8_t kNoAsiInput = 0x80;
constexpr int kRecordSize = ProgramRecord::kSize;
// Program names are cut to this many characters in node titles and in the edit dialog, and when
// the edited name is stored.
constexpr int kNameChars = 31;

// Fills a 48-byte buffer, so longer output is cut; e.g. Format("PMT PID:0x%x", 256) gives "PMT
// PID:0x100".
std::string Format(const char* format, int value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Program node title, e.g. index 5 and name "News" give "5 News".
std::string Title(int index, const std::string& name) {
    return std::to_string(index) + " " + channel_fields::CutCodePageText(name, kNameChars);
}

// Labels the two trees share; nullptr for type 6, which the trees label differently, and for
// unlisted types, leaving both cases to AsiTreeLabel.
const char* CommonLabel(uint8_t type) {
    switch (type) {
        case 1:
            return "Mpeg1 Video";
        case 2:
            return "Mpeg2 Video";
        case 3:
            return "Mpeg1 Audio";
        case 4:
            return "Mpeg2 Audio";
        case 5:
            return "Private Section";
        case 27:
            return "H.264 Video";
        default:
            return nullptr;
    }
}

// Element rows are shown only for an element count from 1 up to one less than kMaxElements.
bool ShowsElements(const ProgramRecord& r) {
    return r.ElementCount() >= 1 && r.ElementCount() < kMaxElements;
}

// Value nodes carry their value as item data in the input tree only.
ProgramTreeNode ProgramHeadNode(const ProgramRecord& r, int index, bool input) {
    // The node's data is the program index, which FindNode and PutNode match on.
    ProgramTreeNode node(Title(index, input ? r.InputName() : r.ShownOutputName()), index);
    const int sid = input ? r.InputServiceId() : r.OutputServiceId();
    const int pmt = input ? r.InputPmtPid() : r.OutputPmtPid();
    const int pcr = input ? r.InputPcrPid() : r.OutputPcrPid();
    node.Add("Service ID:" + std::to_string(sid), input ? sid : 0);
    node.Add(Format("PMT PID:0x%x", pmt), input ? pmt : 0);
    node.Add(Format("PCR PID:0x%x", pcr), input ? pcr : 0);
    // Each element becomes a stream-type child holding one PID row, with the input or output PID
    // depending on the tree.
    if (ShowsElements(r))
        for (int i = 0; i < r.ElementCount(); ++i)
            node.Add(AsiTreeLabel(r.ElementStreamType(i), input))
                .Add(Format("PID:0x%x", input ? r.ElementInputPid(i) : r.ElementOutputPid(i)));
    return node;
}

}  // namespace

// Type 6 reads differently in the two trees; any type not listed reads "User Define Data".
std::string AsiTreeLabel(uint8_t type, bool inputTree) {
    if (const char* label = CommonLabel(type))
        return label;
    if (type == 6)
        return inputTree ? "AC3_A52_AUDIO_STREAM" : "A52 Audio(aka AC3)";
    return "User Define Data";
}

std::string AsiDialogEntry(uint8_t type) {
    const char* label = "User Define Data";
    switch (type) {
        case 1:
            label = "MPEG-1 Video";
            break;
        case 2:
            label = "MPEG-2 Video";
            break;
        case 3:
            label = "MPEG-1 Audio";
            break;
        case 4:
            label = "MPEG-2 Audio";
            break;
        case 5:
            label = "Private Section";
            break;
        case 6:
            label = "A52 Audio(aka AC3)";
            break;
        case 27:
            label = "H.264 Video";
            break;
        default:
            break;
    }
    char buffer[64];
    // Two-digit type before the label, e.g. type 3 gives "03 MPEG-1 Audio" and type 27 gives "27
    // H.264 Video".
    std::snprintf(buffer, sizeof buffer, "%02d %s", type, label);
    return buffer;
}

ProgramTreeNode AsiProgramNode(const ProgramRecord& r, int index, bool input) {
    ProgramTreeNode node = ProgramHeadNode(r, index, input);
    // The CA block goes with the element nodes.
    const int count = r.CaCount();
    // The "CA" group is added only beside shown elements and for a CA count from 1 to
    // kMaxCaEntries; entries are numbered from 1 and values are in hex.
    if (ShowsElements(r) && count >= 1 && count <= kMaxCaEntries) {
        auto& ca = node.Add("CA");
        for (int k = 0; k < count; ++k) {
            auto& entry = ca.Add(Format("CA %d", k + 1));
            entry.Add(Format("CA system id: 0x%x", r.CaSystemId(k)));
            const int pid = input ? r.InputEcmPid(k) : r.OutputEcmPid(k);
            entry.Add(Format("CA PID: 0x%x", pid), input ? pid : 0);
        }
    }
    return node;
}

ProgramTreeNode AsiEditedProgramNode(const ProgramRecord& r, int index) {
    ProgramTreeNode node = ProgramHeadNode(r, index, false);
    // Unlike AsiProgramNode, the CA count is clamped rather than checked, entries sit directly
    // under the program (no "CA" group), are numbered from 0 and show decimal values.
    const int count = std::min<int>(r.CaCount(), kMaxCaEntries);
    if (ShowsElements(r))
        for (int k = 0; k < count; ++k) {
            auto& entry = node.Add(Format("CA %d", k));
            entry.Add(Format("CA system id: %d", r.CaSystemId(k)));
            entry.Add(Format("CA PID: %d", r.OutputEcmPid(k)));
        }
    node.expanded = true;
    return node;
}

const ProgramRecord& EncoderAsiLogic::Slot(int index) const {
    // Any index outside 1..128 maps to slot 0.
    return m_slots[size_t(index >= 1 && index <= kAsiPrograms ? index : 0)];
}

// The "CA Info" node is skipped so that it never matches a program index.
int EncoderAsiLogic::FindNode(const std::vector<ProgramTreeNode>& nodes, int index) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].data == index && nodes[i].text != "CA Info")
            return int(i);
    return -1;
}

void EncoderAsiLogic::PutNode(std::vector<ProgramTreeNode>& nodes, ProgramTreeNode node) {
    // A program listed again replaces its node.
    const int at = FindNode(nodes, node.data);
    if (at >= 0)
        nodes[size_t(at)] = std::move(node);
    else
        nodes.push_back(std::move(node));
}

// name is the program index the reply must carry to count as awaited; the analysis request passes
// kNoName.
PageStep EncoderAsiLogic::Start(uint8_t command, std::vector<uint8_t> payload, int name) {
    // Every sequence starts from the first program, whatever the last one left behind.
    m_counter = 1;
    m_total = 1;
    m_inputId = 1;
    return Request(command, std::move(payload), PageStep::Wait::kBeginShort, name);
}

// The replies name the input id ([0]) besides the program: the page has one ASI input and asks with the
// id the device itself gave in its analysis reply (or 1), so there is no other input the operator could
// read meanwhile; the program index tells an older sequence's reply from the awaited one.
EncoderAsiLogic::EncoderAsiLogic() {
    // Byte 1 of each listed command's reply payload is compared with the name given to the
    // request.
    const NameField index = NameField::Payload(1);
    DeclareReplyNames({
        {kCmdAsiInputProgram, std::nullopt, index},
        {kCmdAsiOutputProgram, std::nullopt, index},
        {kCmdAsiSelect, std::nullopt, index},
        {kCmdAsiRemove, std::nullopt, index},
        {kCmdAsiEdit, std::nullopt, index},
    });
}

// Resets the sequence state as Start does, then ends with the given refresh bits.
PageStep EncoderAsiLogic::EndSequence(unsigned refresh) {
    m_counter = 1;
    m_total = 1;
    m_inputId = 1;
    Clear();
    return PageStep::End(refresh);
}

PageStep EncoderAsiLogic::Next(uint8_t command) {
    // The payload is the input id and the program wanted, and the name is that same counter, so
    // only the reply for the program just asked for is taken.
    PageStep step = Request(command, {m_inputId, uint8_t(m_counter)}, PageStep::Wait::kNone, m_counter);
    step.checkOnline = false;
    return step;
}

PageStep EncoderAsiLogic::InputAnalyze() {
    m_input.clear();
    // The analysis goes on to the CA list and then the input programs, rebuilding the input tree
    // emptied above.
    PageStep step = Start(kCmdAsiAnalyze, {1, 1}, kNoName);
    step.refresh = kRefreshInput;
    return step;
}

PageStep EncoderAsiLogic::RefreshOut() {
    m_output.clear();
    // The output list's replies name the program asked for (the first one here).
    PageStep step = Start(kCmdAsiOutputProgram, {1, 1}, 1);
    step.refresh = kRefreshOutput;
    return step;
}

// Returns an empty step unless the index is a program listed in the input tree; a program already
// in the output list gets a message and nothing is sent.
PageStep EncoderAsiLogic::Select(int index) {
    if (index < 1 || index > kAsiPrograms || FindNode(m_input, index) < 0)
        return {};
    if (FindNode(m_output, index) >= 0)
        return PageStep::Message("The program has already been selected!");
    return Start(kCmdAsiSelect, {1, uint8_t(index)}, index);
}

PageStep EncoderAsiLogic::Remove(int index) {
    if (index < 1 || index > kAsiPrograms || FindNode(m_output, index) < 0)
        return {};
    return Start(kCmdAsiRemove, {1, uint8_t(index)}, index);
}

bool EncoderAsiLogic::BeginEdit(int index, EditProgramFields* f) {
    if (index < 1 || index > kAsiPrograms || FindNode(m_output, index) < 0)
        return false;
    // The dialog edits its own copy: a cancelled dialog leaves the record and program a late reply of the
    // last request lands on as they were.
    m_editing = m_slots[size_t(index)];
    m_editIndex = index;
    const ProgramRecord& w = m_editing;
    *f = EditProgramFields();
    f->name = channel_fields::CutCodePageText(w.ShownOutputName(), kNameChars);
    f->serviceId = std::to_string(w.OutputServiceId());
    // PIDs are shown in hex without a prefix (0x1FF gives "1ff"); CommitEdit parses them back as
    // hex.
    f->pmtPid = Format("%x", w.OutputPmtPid());
    f->pcrPid = Format("%x", w.OutputPcrPid());
    const int ca = w.CaCount();
    if (ca >= 1 && ca <= kMaxCaEntries)
        for (int k = 0; k < ca; ++k) {
            f->caSystemIds[size_t(k)] = w.CaSystemId(k);
            f->ecmPids[size_t(k)] = w.OutputEcmPid(k);
        }
    const int elements = w.ElementCount();
    if (elements >= 1 && elements <= kMaxElements)
        for (int i = 0; i < elements; ++i) {
            f->elementPids[size_t(i)] = int16_t(w.ElementOutputPid(i));
            f->elementLabels[size_t(i)] = AsiDialogEntry(w.ElementStreamType(i));
        }
    return true;
}

PageStep EncoderAsiLogic::CommitEdit(const EditProgramFields& f) {
    const int index = m_editIndex;
    // Nothing is sent while a request is awaited, or before a BeginEdit has set a program index.
    if (index < 1 || index > kAsiPrograms || Waiting())
        return {};
    ProgramRecord& w = m_editing;
    uint32_t sid = 0, pmt = 0, pcr = 0;
    // Service ID is decimal, PMT and PCR PIDs hex, each at most 0xFFFF.
    if (!ParseDecimalField(f.serviceId, 0xFFFF, &sid, nullptr) ||
        !ParseHexField(f.pmtPid, 0xFFFF, &pmt, nullptr) || !ParseHexField(f.pcrPid, 0xFFFF, &pcr, nullptr))
        return {};  // the dialog checked these; a caller that did not gets nothing sent
    w.SetOutputName(channel_fields::CutCodePageText(f.name, kNameChars));
    w.SetOutputServiceId(uint16_t(sid));
    w.SetOutputPmtPid(uint16_t(pmt));
    w.SetOutputPcrPid(uint16_t(pcr));
    const int ca = w.CaCount();
    if (ca >= 1 && ca <= kMaxCaEntries)
        for (int k = 0; k < ca; ++k) {
            w.SetCaSystemId(k, f.caSystemIds[size_t(k)]);
            w.SetOutputEcmPid(k, f.ecmPids[size_t(k)]);
        }
    const int elements = w.ElementCount();
    if (elements >= 1 && elements <= kMaxElements)
        for (int i = 0; i < kMaxElements; ++i)
            w.SetElementOutputPid(i, i < elements && f.elementPids[size_t(i)] >= 0
                                         ? uint16_t(f.elementPids[size_t(i)])
                                         : uint16_t(0));
    // Payload: input id 1, program index, then the whole edited record.
    std::vector<uint8_t> payload = {1, uint8_t(index)};
    payload.insert(payload.end(), w.bytes.begin(), w.bytes.end());
    PageStep step = Start(kCmdAsiEdit, std::move(payload), index);
    // The sent record waits in m_working until the edit reply copies it into the slot.
    m_working = w;
    return step;
}

PageStep EncoderAsiLogic::HandleReply(const ReplyView& reply) {
    // Another command, or a reply naming another program than the one asked for (a copy, or an earlier
    // sequence's come late): nothing changes.
    if (Take(reply) != Answer::kAwaited)
        return {};
    // Sequence replies go to their handlers; select, remove and edit replies read the input id and
    // program index from bytes 0 and 1.
    switch (reply.Command()) {
        case kCmdAsiAnalyze:
            return OnAnalyze(reply);
        case kCmdAsiCaList:
            return OnCaList(reply);
        case kCmdAsiInputProgram:
            return OnProgram(reply, true);
        case kCmdAsiOutputProgram:
            return OnProgram(reply, false);
        default:
            break;
    }
    const ByteReader r = reply.Reader();
    uint8_t index = 0;
    if (!r.U8(0, &m_inputId) || !r.U8(1, &index))
        return {};
    switch (reply.Command()) {
        case kCmdAsiSelect:
            // The select reply must carry a full record after those two bytes; otherwise the
            // sequence ends with nothing refreshed.
            if (!r.Has(2, kRecordSize))
                return EndSequence(PageStep::kRefreshNone);
            r.Bytes(2, kRecordSize, m_slots[index].Data());
            // Marks the program as in the output, so a later output refresh keeps showing it.
            m_slots[index].SetInOutput(1);
            PutNode(m_output, AsiProgramNode(m_slots[index], index, false));
            return EndSequence(kRefreshOutput);
        case kCmdAsiRemove: {
            const int at = FindNode(m_output, index);
            if (at >= 0)
                m_output.erase(m_output.begin() + at);
            m_slots[index].SetInOutput(0);
            return EndSequence(kRefreshOutput);
        }
        case kCmdAsiEdit: {
            // The edit reply carries no record: the copy sent becomes the slot's record.
            m_slots[index] = m_working;
            const int at = FindNode(m_output, index);
            if (at >= 0)
                m_output[size_t(at)] = AsiEditedProgramNode(m_slots[index], index);
            return EndSequence(kRefreshOutput);
        }
        default:
            return {};
    }
}

PageStep EncoderAsiLogic::OnAnalyze(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    uint8_t id = 0, total = 0, flags = 0;
    // Reply bytes: 0 the input id, 1 the program total, 3 the flags; byte 2 is not read.
    if (!r.U8(0, &id) || !r.U8(1, &total) || !r.U8(3, &flags))
        return {};
    m_counter = 1;
    m_inputId = id;
    m_total = total;
    if (flags == kNoAsiInput)
        return EndSequence(kRefreshInput).WithMessage("Don't Support ASI-IN !");
    PageStep step = Request(kCmdAsiCaList, {m_inputId}, PageStep::Wait::kNone);
    step.checkOnline = false;
    return step;
}

PageStep EncoderAsiLogic::OnCaList(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    uint8_t id = 0, count = 0;
    if (!r.U8(0, &id) || !r.U8(1, &count))
        return {};
    m_inputId = id;
    PageStep step;
    // Each CA entry takes 4 bytes from byte 2: system ID as a little-endian 16-bit value at 2+4k
    // and PID at 4+4k, e.g. entry k=1 reads bytes 6 and 8.
    if (count >= 1 && count <= kMaxCaEntries && r.Has(2, size_t(4 * count))) {
        ProgramTreeNode info("CA Info");
        for (int k = 0; k < count; ++k) {
            auto& entry = info.Add(Format("CA %d", k + 1));
            entry.Add(Format("CA system ID:0x%x", r.U16LEOr(2 + 4 * size_t(k))));
            entry.Add(Format("CA PID:0x%x", r.U16LEOr(4 + 4 * size_t(k))));
        }
        m_input.push_back(std::move(info));
        step.refresh = kRefreshInput;
    }
    // The input program read starts at program 1, and the "CA Info" refresh rides on its first
    // request.
    m_counter = 1;
    m_total = 1;
    PageStep next = Next(kCmdAsiInputProgram);
    next.refresh = step.refresh;
    return next;
}

PageStep EncoderAsiLogic::OnProgram(const ReplyView& reply, bool input) {
    const ByteReader r = reply.Reader();
    // The program asked for, or an empty reply that only tells the total (it names nothing, so it is the
    // answer to the request under way).
    uint8_t index = 0;
    // An empty reply leaves the index at 0, so no slot is written.
    if (r.Size() > 0 && !r.U8(1, &index))
        return {};
    // The counter advances on every reply; e.g. with a total of 3, replies for programs 1 to 3
    // bring it to 4 and the check below ends the sequence.
    m_counter += 1;
    m_total = reply.C();
    unsigned refresh = 0;
    // An input reply counts when not empty; an output reply only when longer than one record.
    const bool taken = input ? r.Size() > 0 : r.Size() > size_t(kRecordSize);
    uint8_t total = 0;
    // A counted reply's byte 2 gives the total, replacing the value set just above.
    if (taken && r.U8(2, &total)) {
        if (input)
            r.U8(0, &m_inputId);
        m_total = total;
        // A total of 0, or an index outside 1..128, stores nothing.
        if (m_total != 0 && index >= 1 && index <= kAsiPrograms && r.Has(3, kRecordSize)) {
            r.Bytes(3, kRecordSize, m_slots[index].Data());
            if (input) {
                PutNode(m_input, AsiProgramNode(m_slots[index], index, true));
                refresh = kRefreshInput;
            } else if (m_slots[index].InOutput() != 0) {
                PutNode(m_output, AsiProgramNode(m_slots[index], index, false));
                refresh = kRefreshOutput;
            }
        }
    }
    // The sequence never asks past the 128 programs the page holds.
    if (m_total < m_counter || m_counter > kAsiPrograms)
        return EndSequence(refresh | (input ? kRefreshInput : kRefreshOutput));
    // Asks for the next program, carrying this reply's refresh bits.
    PageStep step = Next(input ? kCmdAsiInputProgram : kCmdAsiOutputProgram);
    step.refresh = refresh;
    return step;
}

}  // namespace nms
