#include "pages/scrambler/scramble_logic.h"

#include <algorithm>

#include "devices/byte_io.h"
#include "pages/psi/ca_descriptor_section.h"

namespace nms {
namespace {

constexpr int kProgramReplySize = 7 + kScrambleProgramSize;  // 0, number, count, u32 mask, record
constexpr int kTsReplySize = kScrambleTsBlockSize;
constexpr int kTsAndMarksSize = kScrambleTsBlockSize + PidBitmap::kBytes;  // 1090

}  // namespace

ScrambleLogic::ScrambleLogic()
    : ScramblerLogic(ScramblerSettings::Kind::kStandAlone, StreamLabelSet::kStandAlone) {
    m_shortEcmMessage = true;
    // A program reply names the step it answers (header b) and the program it carries ([1], 1..64); an AC
    // page reply is named by AcReplyName.
    // The writes' acknowledgements (0x25, 0x41, 0x43, 0x2f of program i, 0x23 / 0x33 of a table's half)
    // carry nothing the page reads, not even the program or page they answer: they cannot be declared. The
    // write is made whole when Set is confirmed, so an acknowledgement taken for another (a stray copy, a
    // late one) can only move the confirmed write on: each request still goes out once, in order.
    // The PMT of Edit PMT (0x29 [1, program]) names its program where the device echoes the request's
    // [1, program] before the section ([1], 1..64); a reply that begins with the section itself names
    // nothing there (a section's byte 1 is 0xb0 or above) and answers the Edit PMT under way.
    const ReplyNaming program = {kCmdScrambleProgramOld, NameField::Packet(2),
                                 NameField::Payload(1, 1, kScramblerPrograms)};
    ReplyNaming programNew = program;
    programNew.command = kCmdScrambleProgramNew;
    DeclareReplyNames(
        {program, programNew, {kCmdScramblePmt, std::nullopt, NameField::Payload(1, 1, kScramblerPrograms)}});
    Reset();
}

void ScrambleLogic::Reset() {
    ScramblerLogic::Reset();
    for (auto& record : m_programs)
        record.assign(kRecordSize, 0);
    m_ts.assign(kScrambleTsBlockSize, 0);
    m_cw.assign(kFixedCwTableSize, 0);
    m_tsRead = m_cwRead = false;
    m_countRead = false;
    m_leftOut.clear();
    m_fullRead = false;
    m_progress = 0;
    m_section.clear();
}

ScramblerProgramInfo ScrambleLogic::Describe(int program) const {
    return DescribeScrambleProgram(m_programs[Index(program)]);
}

void ScrambleLogic::SetVersion(uint32_t versionWord) {
    m_version = SoftwareVersion(versionWord);
    m_twoValueElements = m_version < 0x0610;
}

std::vector<uint8_t> ScrambleLogic::Cw(int program) const {
    if (!Index(program))
        return std::vector<uint8_t>(8, 0);
    const auto at = m_cw.begin() + kFixedCwOffset + 8 * program;
    return std::vector<uint8_t>(at, at + 8);
}

void ScrambleLogic::SetCw(int program, const std::vector<uint8_t>& cw) {
    if (Index(program) && cw.size() == 8)
        std::copy(cw.begin(), cw.end(), m_cw.begin() + kFixedCwOffset + 8 * program);
}

PageStep ScrambleLogic::Parse() {
    if (Waiting())
        return {};
    m_selected = 1;
    m_stage = kParse;
    m_fullRead = false;
    return ReadRequest(
        NewCodes() ? static_cast<uint8_t>(kCmdScrambleParseNew) : static_cast<uint8_t>(kCmdScrParse), {1},
        PageStep::Wait::kBeginLong);
}

PageStep ScrambleLogic::StartPrograms(uint8_t command, PageStep::Wait wait) {
    m_stage = kPrograms;
    m_programCommand = command;
    // The tree shows what this read takes: the records of an earlier read go, and so does its count
    // when no reply of this read carries one.
    for (auto& record : m_programs)
        record.assign(kRecordSize, 0);
    m_countRead = false;
    return ProgramRequest(1, wait);
}

PageStep ScrambleLogic::ProgramRequest(int step, PageStep::Wait wait) {
    return Request(m_programCommand, {1, uint8_t(step)}, wait, ProgramName(step));
}

PageStep ScrambleLogic::Refresh() {
    if (Waiting())
        return {};
    m_selected = 1;
    m_fullRead = true;
    BeginRead();
    PageStep step = StartPrograms(kCmdScrambleProgramOld, PageStep::Wait::kBegin);
    UndoReadIfRefused();
    return step;
}

PageStep ScrambleLogic::Set(const ScramblerSlotForm& form, int selectedProgram) {
    if (Waiting())
        return {};
    // Ports of 0 mean the settings were never read: writing them would wipe the device's. So does a read
    // that stopped part-way, one that left programs out, or one whose program replies never said how many
    // programs there are (the write would tell the device it has none).
    bool zeroPort = !(m_progress & kAcRead) || !ReadComplete() || !m_countRead;
    for (int s = 0; s < kCasSlots; ++s) {
        const CasSlotFields f = ReadCasSlot(m_block.Slot(s));
        zeroPort = zeroPort || !f.ecmgPort || !f.emmgTcpPort || !f.emmgUdpPort;
    }
    if (zeroPort)
        return PageStep::Message(kGetFirstMessage);
    if (form.tsIdEnabled) {
        const std::string& t = form.tsId;
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(t) > 65535)
            return PageStep::Message("Please enter an integer between 0 and 65535.");
    }
    if (std::string error = StoreSlotForm(form, selectedProgram); !error.empty())
        return PageStep::Message(error);
    CollectMarks();
    m_leftOut = LeftOutMessage();
    // Every request of the write is made now, from what the operator confirmed: an acknowledgement that
    // comes after its wait ran out carries the write on with these bytes, whatever was edited since (an AC
    // table, a program, its fixed CW, a mark). No request depends on a reply of the chain: the
    // acknowledgements carry nothing the page reads.
    std::vector<WriteRequest> write = {{kCmdScrWriteCas, m_block.Bytes()}};
    // A TS block never read (the device sent none, or too little of it) would write zeros over the
    // device's TS ID and the bytes that go back as read: it is left out, and the PID marks with it.
    if (m_tsRead) {
        ByteWriter w(m_ts);
        if (form.tsIdEnabled)
            w.U16LE(0, uint16_t(std::stoul(form.tsId)));
        m_ts[4] = form.sdtOn ? uint8_t(m_ts[4] & ~0x04) : uint8_t(m_ts[4] | 0x04);
        std::vector<uint8_t> payload = m_ts;
        payload.insert(payload.end(), m_bitmap.Data(), m_bitmap.Data() + PidBitmap::kBytes);
        write.push_back({kCmdScrambleWriteTs, std::move(payload)});
    }
    // A fixed-CW table never read would write zero control words over the device's: it is left out.
    if (m_cwRead) {
        for (int p = 1; p <= m_count; ++p)
            m_cw[size_t(p - 1)] = form.fixCw ? 1 : 0;
        write.push_back({kCmdScrambleWriteCw, m_cw});
    }
    if (m_count == 0)
        write.push_back({kCmdScrambleWriteProgram, {1, 0}, kNoName, 1, 0});
    for (int i = 1; i <= m_count; ++i) {
        std::vector<uint8_t> payload = {uint8_t(i), uint8_t(m_count)};
        const auto& record = m_programs[Index(i)];
        payload.insert(payload.end(), record.begin(), record.end());
        write.push_back(
            {kCmdScrambleWriteProgram, std::move(payload), kNoName, uint8_t(i), uint8_t(m_count)});
    }
    AddAcPageWrites(NewCodes() ? kCmdScrambleAcWriteNew : kCmdScrambleAcWriteOld, &write);
    m_stage = kWriting;
    return BeginWrite(std::move(write), PageStep::Wait::kBegin);
}

PageStep ScrambleLogic::EditCat() {
    if (Waiting())
        return {};
    m_stage = kSectionRead;
    m_sectionCat = true;
    return Request(kCmdScrambleCat, {});
}

PageStep ScrambleLogic::EditPmt(int program) {
    if (Waiting() || !Index(program))
        return {};
    m_stage = kSectionRead;
    m_sectionCat = false;
    return Request(kCmdScramblePmt, {1, uint8_t(program)}, PageStep::Wait::kBegin, ReplyNames::Item(program));
}

PageStep ScrambleLogic::WriteSection(const uint8_t* section, int length) {
    if (Waiting() || length < 0 || length > kCaSectionBufferSize)
        return {};
    m_stage = kSectionWrite;
    return Request(m_sectionCat ? kCmdScrambleWriteCat : kCmdScrambleWritePmt,
                   std::vector<uint8_t>(section, section + length));
}

std::string ScrambleLogic::ApplyProgramEdit(int program, uint16_t serviceId, const std::string& name,
                                            uint16_t pmtPid, uint16_t pcrPid,
                                            const std::vector<uint16_t>& elementPids) {
    if (!Index(program))
        return {};
    // The record's name field holds 31 characters and its terminator.
    if (name.size() > 31)
        return "Program name should not be more than 31 characters.";
    std::vector<uint8_t>& r = m_programs[Index(program)];
    ByteWriter w(r);
    w.U16LE(0, serviceId);
    w.Text(6, 32, name);
    w.U16LE(2, pmtPid);
    if (m_version > 2184) {
        w.U16LE(4, pcrPid);
        const int count = std::min<int>(r[38], 32);
        for (int e = 0; e < count && e < int(elementPids.size()); ++e)
            w.U16LE(size_t(39 + 3 * e + 1), uint16_t(elementPids[size_t(e)] & 0x1fff));
    }
    return {};
}

int ScrambleLogic::ReplyName(const ReplyView& reply) const {
    return reply.Command() == kCmdScrambleAcRead ? AcReplyName(reply) : AwaitedReplies::ReplyName(reply);
}

std::string ScrambleLogic::LeftOutMessage() const {
    // The TS block goes with the PID marks (0x41); the fixed-CW table on its own (0x43).
    const char* what = !m_tsRead && !m_cwRead ? "The TS ID, SDT, PID marks and fixed CWs were"
                       : !m_tsRead            ? "The TS ID, SDT and PID marks were"
                       : !m_cwRead            ? "The fixed CWs were"
                                              : nullptr;
    if (!what)
        return {};
    return std::string(what) +
           " not written: the device sent none when the page read it. Press 'Refresh' to read them.";
}

PageStep ScrambleLogic::StatusReply(const ReplyView& reply) {
    if (reply.PayloadLength() != 3 || !ReadStatus(reply, false))
        return {};
    PageStep step;
    step.refresh = kRefreshStatus;
    return step;
}

PageStep ScrambleLogic::Step(const ReplyView& reply) {
    switch (m_stage) {
        case kParse:
            if (reply.Command() == kCmdScrParse) {
                m_fullRead = true;
                return StartPrograms(kCmdScrambleProgramOld);
            }
            return StartPrograms(kCmdScrambleProgramNew);
        case kPrograms: {
            // The reply's header says which step it answers (b) and how many there are (c); the read goes
            // on from there.
            const int step = reply.B(), steps = reply.C();
            uint8_t number = 0, count = 0;
            const bool counted = reply.U8(2, &count);
            if (counted) {
                m_count = std::min<int>(count, kScramblerPrograms);
                m_countRead = true;
                if (count != 0 && reply.U8(1, &number) && Index(number)) {
                    uint32_t mask = 0;
                    if (reply.U32LE(3, &mask))
                        m_block.SetMask(number, mask);
                    if (reply.Has(0, kProgramReplySize)) {
                        std::vector<uint8_t>& record = m_programs[size_t(number)];
                        reply.Bytes(7, kRecordSize, &record);
                        record[37] = 0;
                    }
                }
            }
            // A step's reply carries the count and, when there are programs, one of them whole.
            if (!counted || (count != 0 && (!Index(number) || !reply.Has(0, kProgramReplySize))))
                Missed();
            m_progress |= kProgramsRead;
            if (step >= steps && !m_countRead)
                m_count = 0;
            if (step < steps)
                return ProgramRequest(step + 1);
            // The read expects program k at step k, also beyond the steps when the device counts more.
            for (int p = 1; p <= m_count; ++p)
                MustTake(ProgramName(p));
            if (m_fullRead) {
                m_stage = kCas;
                return Request(kCmdScrCas, {1}, PageStep::Wait::kNone);
            }
            EndRead();
            PageStep done = EndChain(PageStep::kRefreshAll | kRefreshTree);
            done.sendVersion = true;
            return done;
        }
        case kCas: {
            if (!reply.Has(0, ScramblerSettings::kStandAloneSize))
                return {};
            reply.Bytes(0, ScramblerSettings::kStandAloneSize, &m_block.Bytes());
            m_progress |= kCasRead;
            // The settings may come in several replies: the AC read starts after the last (b = c).
            if (reply.B() != reply.C())
                return {};
            m_stage = kAcReading;
            return StartAcRead(kCmdScrambleAcRead);
        }
        case kAcReading: {
            if (std::optional<PageStep> going = TakeAcPage(reply, false))
                return *going;
            m_progress |= kAcRead;
            m_fullRead = false;
            m_stage = kTs;
            PageStep step = Request(kCmdScrambleTs, {}, PageStep::Wait::kNone);
            step.refresh = kRefreshAcList;
            return step;
        }
        case kTs: {
            m_tsRead = reply.Has(0, kTsReplySize);
            if (m_tsRead)
                reply.Bytes(0, kTsReplySize, &m_ts);
            if (reply.Has(0, kTsAndMarksSize)) {
                m_bitmap.Load(reply.Payload() + kTsReplySize, PidBitmap::kBytes);
                LoadMarks();
            } else {
                // Without marks from the device every element starts from its mask.
                m_bitmap.Clear();
                LoadMarks();
            }
            m_stage = kCwRead;
            PageStep step = Request(kCmdScrambleCw, {}, PageStep::Wait::kNone);
            step.refresh = kRefreshTs;
            return step;
        }
        case kCwRead: {
            // The table counts as read when this read took it: a table of an earlier read is not written
            // back after an empty reply.
            m_cwRead = reply.Has(0, kFixedCwTableSize);
            if (m_cwRead)
                reply.Bytes(0, kFixedCwTableSize, &m_cw);
            EndRead();
            PageStep step = EndChain(PageStep::kRefreshAll | kRefreshTree | kRefreshTs);
            step.sendVersion = true;
            return step;
        }
        case kWriting: {
            PageStep step = NextWrite();
            if (step.HasRequest())
                return step;
            m_events.push_back("Commit CA info succeed");
            m_events.push_back("Commit AC info succeed");
            // The write's end brings nothing to show: what was typed since Set stays.
            if (!m_leftOut.empty())
                return EndChain(PageStep::kRefreshNone).WithMessage(m_leftOut);
            return EndChain(PageStep::kRefreshNone);
        }
        case kSectionRead: {
            const int n = std::min(reply.PayloadLength(), kCaSectionBufferSize);
            reply.Bytes(0, n, &m_section);
            return EndChain(kRefreshSection);
        }
        case kSectionWrite:
            return EndChain();
        default:
            return {};
    }
}

}  // namespace nms
