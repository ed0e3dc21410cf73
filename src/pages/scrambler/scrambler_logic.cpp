/*
 * Holds the scrambler state both pages share and turns it into form text, tree marks and device
 * requests. A subclass's read chain fills the settings block, program records, AC images and PID
 * bitmap. LoadMarks turns the block's masks and the bitmap into per-element tree marks, and
 * CollectMarks folds edited marks back before a write. SlotForm and StoreSlotForm convert the
 * selected CAS slot to and from typed text. HandleReply sends status replies to StatusReply, and
 * chain replies, through the awaited-reply bookkeeping, to the subclass's Step.
 */
#include "pages/scrambler/scrambler_logic.h"

#include <algorithm>
#include <cstdio>

#include "pagebase/text_conversion.h"

namespace nms {
namespace {

constexpr const char* kPidTooLong = "PID length should not be more than 4 characters.";
constexpr const char* kNotHex = "should be 0-9,a-f or A-F!";

// Fills one %s into a 128-byte buffer, cutting longer text: Filled("EMM %s", kNotHex) gives "EMM
// should be 0-9,a-f or A-F!".
std::string Filled(const char* format, const char* value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The ECM PID text of a program: empty when it may be stored.
std::string CheckEcmText(const std::string& text, bool shortMessage = false) {
    // Length is checked first, so a five-character text reports its length even if it is also not
    // hexadecimal.
    if (text.size() > 4)
        return Filled("ECM %s", kPidTooLong);
    if (!IsHexText(text))
        return Filled(shortMessage ? "ECM %s" : "ECM PID %s", kNotHex);
    return {};
}

}  // namespace

ScramblerLogic::ScramblerLogic(ScramblerSettings::Kind kind, StreamLabelSet labels)
    : m_block(kind), m_labels(labels) {}

void ScramblerLogic::Reset() {
    // Each area is zeroed but keeps its size; m_selected returns to 1, and the chain's bookkeeping
    // and awaited replies are dropped.
    m_block.Clear();
    for (auto& record : m_programs)
        std::fill(record.begin(), record.end(), 0);
    for (auto& row : m_marks)
        row.fill(0);
    for (auto& image : m_acImages)
        image.fill(0);
    for (auto& ecm : m_acEcm)
        ecm.fill(0);
    m_bitmap.Clear();
    m_count = 0;
    m_slot = 0;
    m_selected = 1;
    m_stage = 0;
    Clear();
    AwaitedReplies::Reset();
    m_status = {};
}

int ScramblerLogic::TreeCount() const {
    // The block may count more programs than there are records for; the tree stops at
    // kScramblerPrograms.
    return std::min<int>(m_block.ProgramCount(), kScramblerPrograms);
}

void ScramblerLogic::SetAcTable(int slot, const AcTableImage& image, const AcEcmBlock& ecm) {
    // slot & 3 keeps the index within 0..3: slot 5 lands in entry 1.
    m_acImages[size_t(slot & 3)] = image;
    m_acEcm[size_t(slot & 3)] = ecm;
}

int ScramblerLogic::ElementMark(int program, int element) const {
    // Index maps an out-of-range program to row 0, which holds no program; such a program, or an
    // element past its stream types, reads 0, no check image.
    const size_t p = Index(program);
    if (!p || element < 0 || element >= int(Describe(program).streamTypes.size()))
        return 0;
    return m_marks[p][size_t(element)];
}

int ScramblerLogic::ProgramMarkOf(int program) const {
    const int n = int(Describe(program).streamTypes.size());
    std::vector<int> marks;
    for (int e = 0; e < n; ++e)
        marks.push_back(ElementMark(program, e));
    return ProgramMark(marks);
}

void ScramblerLogic::ClickProgram(int program) {
    const int mark = ProgramMarkOf(program);
    // A program without a check image ignores the click; otherwise every element takes the mark
    // that follows the program's combined mark.
    if (!mark)
        return;
    const int next = NextMark(mark);
    const int n = int(Describe(program).streamTypes.size());
    for (int e = 0; e < n; ++e)
        m_marks[Index(program)][size_t(e)] = uint8_t(next);
}

void ScramblerLogic::ClickElement(int program, int element) {
    const int mark = ElementMark(program, element);
    if (mark)
        m_marks[Index(program)][size_t(element)] = uint8_t(NextMark(mark, m_twoValueElements));
}

void ScramblerLogic::LoadMarks() {
    // Runs over every program row, not only the rows the tree shows.
    for (int p = 1; p <= kScramblerPrograms; ++p) {
        const ScramblerProgramInfo info = Describe(p);
        m_marks[size_t(p)].fill(0);
        for (size_t e = 0; e < info.pids.size(); ++e) {
            // 3 when the PID is set in the bitmap, else 2 when mask bit e is set, else 1; elements
            // past the PID list stay 0.
            uint8_t mark = 1;
            if (m_bitmap.Test(info.pids[e]))
                mark = 3;
            else if (m_block.Mask(p) >> e & 1)
                mark = 2;
            m_marks[size_t(p)][e] = mark;
        }
    }
}

void ScramblerLogic::CollectMarks() {
    // Only programs the tree shows are folded back, and mark 0 leaves the mask bit as read.
    // Example: mask 0b101 with marks 1, 2, 3 becomes 0b010, and the third element's PID enters the
    // bitmap.
    m_bitmap.Clear();
    for (int p = 1; p <= TreeCount(); ++p) {
        const ScramblerProgramInfo info = Describe(p);
        uint32_t mask = m_block.Mask(p);
        for (size_t e = 0; e < info.pids.size(); ++e) {
            switch (m_marks[size_t(p)][e]) {
                case 3:
                    // A PID past 8191 does not fit the bitmap: the element is only left unchecked.
                    if (info.pids[e] < PidBitmap::kPids)
                        m_bitmap.Set(info.pids[e]);
                    mask &= ~(1u << e);
                    break;
                case 2:
                    mask |= 1u << e;
                    break;
                case 1:
                    mask &= ~(1u << e);
                    break;
                default:
                    break;
            }
        }
        m_block.SetMask(p, mask);
    }
}

ScramblerSlotForm ScramblerLogic::SlotForm() const {
    // Numbers appear in decimal, the EMM and ECM PIDs in hex without a prefix, and the super CAS
    // ID as eight zero-padded hex digits.
    const uint8_t* slot = m_block.Slot(m_slot);
    const CasSlotFields f = ReadCasSlot(slot);
    ScramblerSlotForm form;
    char text[32];
    form.enabled = f.enabled;
    form.ecmgAddress = f.ecmgAddress;
    form.ecmgPort = std::to_string(f.ecmgPort);
    form.emmgTcpPort = std::to_string(f.emmgTcpPort);
    form.emmgUdpPort = std::to_string(f.emmgUdpPort);
    form.ecmId = std::to_string(f.ecmChannelId);
    std::snprintf(text, sizeof text, "%x", unsigned(f.emmPid));
    form.emmPid = text;
    form.emmgMode = f.emmgUdp ? 1 : 0;
    std::snprintf(text, sizeof text, "%08x", unsigned(f.superCasId));
    form.superCasId = text;
    std::snprintf(text, sizeof text, "%x", unsigned(CasSlotEcmPid(slot, m_selected)));
    form.ecmPid = text;
    // The AC index falls back to program 1 when m_selected is 0; the ECM PID does not.
    form.acIndex = CasSlotAcIndex(slot, m_selected ? m_selected : 1);
    form.encryptPeriod = std::to_string(m_block.EncryptPeriod());
    form.tsId = std::to_string(m_block.TsId());
    form.ipInsertPort = std::to_string(m_block.IpInsertPort());
    const uint32_t kbps = m_block.OutputBitrate();
    // Example: 38015 is shown as "38.015" Mbps.
    std::snprintf(text, sizeof text, "%u.%03u", unsigned(kbps / 1000), unsigned(kbps % 1000));
    form.outputBitrate = text;
    return form;
}

std::string ScramblerLogic::StoreSlotForm(const ScramblerSlotForm& form, int selectedProgram) {
    // Every check runs before anything is written, so a refused form leaves the block unchanged; f
    // starts from the stored slot, so fields the form lacks keep their values.
    const bool qam = m_block.IsQam();
    CasSlotFields f = ReadCasSlot(m_block.Slot(m_slot));
    uint16_t encrypt = 0, tsId = 0, ipInsert = 0;
    const std::string range = "Please enter an integer between 0 and 65535.";
    if (!ParseDecimal16(form.ecmId, &f.ecmChannelId) || !ParseDecimal16(form.ecmgPort, &f.ecmgPort) ||
        !ParseDecimal16(form.emmgTcpPort, &f.emmgTcpPort) ||
        !ParseDecimal16(form.emmgUdpPort, &f.emmgUdpPort) || !ParseDecimal16(form.encryptPeriod, &encrypt))
        return range;
    // TS ID and IP insert port are checked and stored only for a QAM block, the output bitrate
    // only for any other.
    if (qam && (!ParseDecimal16(form.tsId, &tsId) || !ParseDecimal16(form.ipInsertPort, &ipInsert)))
        return range;
    if (form.emmPid.size() > 4)
        return Filled("EMM %s", kPidTooLong);
    if (!IsHexText(form.emmPid))
        return Filled("EMM %s", kNotHex);
    // The ECM PID is checked even with no program selected, though it is then not stored.
    if (std::string error = CheckEcmText(form.ecmPid); !error.empty())
        return error;
    const bool programSelected = selectedProgram >= 1 && selectedProgram <= kScramblerPrograms;
    if (form.superCasId.size() > 8)
        return "Supper CAS ID should not be more than 8 characters.";
    if (!IsHexText(form.superCasId))
        return Filled("Supper CAS ID %s", kNotHex);
    int32_t bitrate = 0;
    if (!qam) {
        if (form.outputBitrate.size() > 7)
            return "Please enter the output bitrate in Mbps (at most 7 characters).";
        bitrate = ParseThousandths(form.outputBitrate);
        if (bitrate < 0)
            return "Please enter the output bitrate in Mbps (at most 7 characters).";
    }

    uint8_t* slot = m_block.Slot(m_slot);
    if (qam) {
        m_block.SetTsId(tsId);
        m_block.SetIpInsertPort(ipInsert);
    } else {
        m_block.SetOutputBitrate(uint32_t(bitrate));
    }
    f.enabled = form.enabled;
    f.ecmgAddress = form.ecmgAddress;
    f.emmPid = HexTextToUShort(form.emmPid);
    f.superCasId = HexPrefixToUInt32(form.superCasId);
    f.emmgUdp = form.emmgMode != 0;
    WriteCasSlot(slot, f);
    // ECM PID and AC index go to the tree's selected program, not to m_selected; an AC index of -1
    // (no list selection) or above 255 keeps the stored one.
    if (programSelected) {
        SetCasSlotEcmPid(slot, selectedProgram, HexTextToUShort(form.ecmPid));
        if (form.acIndex >= 0 && form.acIndex <= 255)
            SetCasSlotAcIndex(slot, selectedProgram, uint8_t(form.acIndex));
    }
    m_block.SetEncryptPeriod(encrypt);
    return {};
}

std::string ScramblerLogic::ChangeSlot(int slot, const ScramblerSlotForm& form, int selectedProgram) {
    std::string error;
    // The form is stored only once the CAS settings were read, so fields never filled from the
    // device cannot overwrite the block; an out-of-range slot keeps the current one.
    if (m_progress & kCasRead)
        error = StoreSlotForm(form, selectedProgram);
    if (slot >= 0 && slot < kCasSlots)
        m_slot = slot;
    return error;
}

std::string ScramblerLogic::SelectProgram(int program, const std::string& ecmText, int acIndex) {
    // The fields shown still belong to the previous program, so they are saved there first; a bad
    // ECM PID refuses the move. An out-of-range program is saved into but the selection stays.
    if (m_selected >= 1 && m_selected <= kScramblerPrograms) {
        if (std::string error = CheckEcmText(ecmText, m_shortEcmMessage); !error.empty())
            return error;
        uint8_t* slot = m_block.Slot(m_slot);
        SetCasSlotEcmPid(slot, m_selected, HexTextToUShort(ecmText));
        if (acIndex >= 0 && acIndex <= 255)
            SetCasSlotAcIndex(slot, m_selected, uint8_t(acIndex));
    }
    if (program >= 1 && program <= kScramblerPrograms)
        m_selected = program;
    return {};
}

void ScramblerLogic::EcmPidEdited(const std::string& text) {
    // Only a text that Set would accept is stored; Set checks it again and says what is wrong.
    if (CheckEcmText(text).empty())
        SetCasSlotEcmPid(m_block.Slot(m_slot), m_selected, HexTextToUShort(text));
}

bool ScramblerLogic::ReadStatus(const ReplyView& reply, bool asiFlags) {
    uint8_t links = 0;
    // Only the link byte is required; without it m_status keeps its old values.
    if (!reply.U8(0, &links))
        return false;
    m_status.links = links;
    uint16_t rate = 0;
    m_status.hasRate = reply.U16BE(1, &rate);
    // A missing rate reads as 0. Example: rate 1000 gives 1000 * 1504 / 1000 = 1504 kbps.
    m_status.kbps = uint32_t(rate) * 1504 / 1000;
    uint32_t flags = 0;
    // ASI flags are read only when the caller asks; otherwise hasAsi is false and asiFlags 0.
    m_status.hasAsi = asiFlags && reply.U32LE(3, &flags);
    m_status.asiFlags = flags;
    return true;
}

PageStep ScramblerLogic::HandleReply(const ReplyView& reply) {
    // Status replies bypass Take, so a poll's reply never counts against the running chain.
    if (reply.Command() == kCmdScrStatus)
        return StatusReply(reply);
    switch (Take(reply)) {
        case Answer::kAwaited:
            return Step(reply);
        case Answer::kOtherItem: {
            // The reads go on from the program or AC page the reply carries: it is stored where it
            // belongs, and the read counts it as taken. Another program's PMT is no section of this Edit
            // PMT.
            if (!FollowsItems(reply.Command()))
                return {};
            PageStep step = Step(reply);
            if (!step.IsEmpty())
                Took(ReplyName(reply));
            return step;
        }
        // Repeated and unexpected replies change nothing.
        case Answer::kCopy:
        case Answer::kNone:
            break;
    }
    return {};
}

int ScramblerLogic::AcReplyName(const ReplyView& reply) {
    uint8_t table = 0, half = 0;
    if (!reply.U8(0, &table) || !reply.U8(1, &half))
        return kNoName;
    // A half above 2 is told by header b: half 5 with b = 3 becomes 1, with b = 4 it becomes 2.
    if (half > 2)
        half = reply.B() & 1 ? 1 : 2;
    return AcPageName(table, half);
}

PageStep ScramblerLogic::StartAcRead(uint8_t command) {
    // Eight steps are assumed until the first reply's header c gives the device's count.
    m_acCommand = command;
    m_acStep = 1;
    m_acSteps = 8;
    m_acTable = 1;
    return AcPageRequest(1, 1);
}

std::optional<PageStep> ScramblerLogic::TakeAcPage(const ReplyView& reply, bool halfOrder) {
    constexpr int kAcPageReplySize = 2 + 1024;
    uint8_t table = 0, half = 0;
    // A reply shorter than the two header bytes plus 1024 gives an empty step and leaves the
    // counters as they were.
    if (!reply.U8(0, &table) || !reply.U8(1, &half) || !reply.Has(0, kAcPageReplySize))
        return PageStep();
    // The step counts even when the page is dropped below, so the read still moves on.
    ++m_acStep;
    m_acSteps = reply.C();
    if (half > 2)
        half = reply.B() & 1 ? 1 : 2;
    // Half 0 or a table the page does not hold has no place in the images.
    if (table >= 1 && table <= kCasSlots && half >= 1)
        std::copy(reply.Payload() + 2, reply.Payload() + kAcPageReplySize,
                  m_acImages[size_t(table - 1)].begin() + (half - 1) * 1024);
    // Past the last step every page of the device's steps is required: k = 1 is table 1 half 1, k
    // = 2 table 1 half 2, k = 3 table 2 half 1; nullopt ends the read.
    if (m_acStep > m_acSteps) {
        for (int k = 1; k <= m_acSteps; ++k)
            MustTake(AcPageName((k - 1) / 2 % kCasSlots + 1, (k - 1) % 2 + 1));
        return std::nullopt;
    }
    // Without halfOrder the table moves on odd steps: step 2 asks for table 1 half 2, step 3 for
    // table 2 half 1. With halfOrder a half-1 reply moves it, so after (1, 1) step 2 asks for (2,
    // 2). The last table wraps to 1.
    if (halfOrder ? half == 1 : (m_acStep & 1) != 0)
        m_acTable = m_acTable % kCasSlots + 1;
    return AcPageRequest(m_acTable, m_acStep & 1 ? 1 : 2);
}

PageStep ScramblerLogic::EndChain(unsigned refresh) {
    // Leaves no stage and no awaited replies before the refresh reaches the view.
    m_stage = 0;
    Clear();
    return PageStep::End(refresh);
}

void ScramblerLogic::AddAcPageWrites(uint8_t command, std::vector<WriteRequest>* write) const {
    for (int k = 0; k < 2 * kCasSlots; ++k) {
        // k = 3 gives table 2 half 2 with b = 4; c is the page total.
        const AcPage page = {uint8_t(k / 2 + 1), uint8_t(k % 2 + 1)};
        write->push_back({command, AcPagePayload(m_acImages[size_t(page.first - 1)], page), kNoName,
                          uint8_t(k + 1), uint8_t(2 * kCasSlots)});
    }
}

std::vector<uint8_t> AcPagePayload(const AcTableImage& image, const AcPage& page) {
    std::vector<uint8_t> payload(2 + 1024, 0);
    payload[0] = page.first;
    payload[1] = page.second;
    // Half 2 starts at image byte 1024; only halves 1 and 2 stay inside the image.
    const size_t at = size_t(page.second - 1) * 1024;
    std::copy(image.begin() + long(at), image.begin() + long(at + 1024), payload.begin() + 2);
    return payload;
}

}  // namespace nms
