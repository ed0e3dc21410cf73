#include <algorithm>

#include "pages/scrambler/scrambler_logic.h"

namespace nms {
namespace {

constexpr int kProgramReplyHeader = 6;  // number, count, u32 element mask

}  // namespace

const std::array<AcPage, 8>& ScramblerQamLogic::ReadOrder() {
    static const std::array<AcPage, 8> kOrder = {
        {{1, 1}, {2, 2}, {2, 1}, {3, 2}, {3, 1}, {4, 2}, {4, 1}, {1, 2}}};
    return kOrder;
}

ScramblerQamLogic::ScramblerQamLogic()
    : ScramblerLogic(ScramblerSettings::Kind::kQam, StreamLabelSet::kQamScrambler) {
    for (auto& record : m_programs)
        record.assign(kRecordSize, 0);
    // A program reply names its program ([0]; 0 names none); an AC page reply is named by AcReplyName.
    // The writes' acknowledgements (0x25, 0x23 of program i, 0x38, 0x51 of a table's half) carry nothing
    // the page reads, not even the program or page they answer: they cannot be declared. The write is
    // made whole when Set is confirmed, so an acknowledgement taken for another (a stray copy, a late one)
    // can only move the confirmed write on: each request still goes out once, in order.
    DeclareReplyNames({{kCmdScrProgram, std::nullopt, NameField::Payload(0, 1)}});
}

ScramblerProgramInfo ScramblerQamLogic::Describe(int program) const {
    return DescribeScramblerProgram(m_programs[Index(program)]);
}

PageStep ScramblerQamLogic::Parse() {
    if (Waiting())
        return {};
    m_selected = 1;
    m_stage = kParse;
    return ReadRequest(kCmdScrParse, {1}, PageStep::Wait::kBeginLong);
}

PageStep ScramblerQamLogic::Refresh() {
    if (Waiting())
        return {};
    m_selected = 1;
    m_stage = kPrograms;
    return ReadRequest(kCmdScrProgram, {1, 1}, PageStep::Wait::kBegin, ReplyNames::Item(1));
}

PageStep ScramblerQamLogic::Set(const ScramblerSlotForm& form, int selectedProgram) {
    if (Waiting())
        return {};
    // Without a whole read the block is what binding left (all zero), or holds programs and settings the
    // device never sent: sending it would wipe the device's.
    if (!(m_progress & kAcRead) || !ReadComplete())
        return PageStep::Message("Please press 'Refresh' to read the device's settings before Set.");
    if (std::string error = StoreSlotForm(form, selectedProgram); !error.empty())
        return PageStep::Message(error);
    CollectMarks();
    // Every request of the write is made now, from what the operator confirmed: an acknowledgement that
    // comes after its wait ran out carries the write on with these bytes, whatever was edited since (an AC
    // table, a mark, a field). No request depends on a reply of the chain: the acknowledgements carry
    // nothing the page reads.
    std::vector<WriteRequest> write = {{kCmdScrWriteCas, m_block.Bytes()}};
    if (m_count == 0)
        write.push_back({kCmdScrWriteProgram, {0}, kNoName, 1, 0});
    for (int i = 1; i <= m_count; ++i) {
        std::vector<uint8_t> payload = {uint8_t(i)};
        const auto& record = m_programs[Index(i)];
        payload.insert(payload.end(), record.begin(), record.end());
        write.push_back({kCmdScrWriteProgram, std::move(payload), kNoName, uint8_t(i), uint8_t(m_count)});
    }
    write.push_back(
        {kCmdScrWriteMarks, std::vector<uint8_t>(m_bitmap.Data(), m_bitmap.Data() + PidBitmap::kBytes)});
    AddAcPageWrites(kCmdScrAcWrite, &write);
    m_stage = kWriting;
    return BeginWrite(std::move(write), PageStep::Wait::kBegin);
}

int ScramblerQamLogic::ReplyName(const ReplyView& reply) const {
    return reply.Command() == kCmdScrAcRead ? AcReplyName(reply) : AwaitedReplies::ReplyName(reply);
}

PageStep ScramblerQamLogic::StatusReply(const ReplyView& reply) {
    if (!ReadStatus(reply, true))
        return {};
    PageStep step;
    step.refresh = kRefreshStatus;
    return step;
}

PageStep ScramblerQamLogic::Step(const ReplyView& reply) {
    switch (m_stage) {
        case kParse:
            m_stage = kPrograms;
            return Request(kCmdScrProgram, {1, 1}, PageStep::Wait::kNone, ReplyNames::Item(1));
        case kPrograms: {
            // The read goes on from the program the reply carries, whichever was asked for.
            uint8_t number = 0, count = 0;
            if (!reply.U8(0, &number) || !reply.U8(1, &count))
                return {};
            if (number >= 1 && number <= count) {
                // The page holds programs 1..64; one above is read past, not stored.
                if (number <= kScramblerPrograms) {
                    if (!reply.Has(0, kProgramReplyHeader + kRecordSize))
                        return {};
                    uint32_t mask = 0;
                    reply.U32LE(2, &mask);
                    m_block.SetMask(number, mask);
                    std::vector<uint8_t>& record = m_programs[size_t(number)];
                    reply.Bytes(kProgramReplyHeader, kRecordSize, &record);
                    record[32] = 0;
                }
                m_count = std::min<int>(count, kScramblerPrograms);
            } else {
                // A reply that names no program of those it counts carries none of them.
                if (count != 0)
                    Missed();
                m_count = 0;
            }
            m_progress |= kProgramsRead;
            if (number < std::min<int>(count, kScramblerPrograms))
                return Request(kCmdScrProgram, {uint8_t(number + 1)}, PageStep::Wait::kNone,
                               ReplyNames::Item(number + 1));
            m_stage = kCas;
            return Request(kCmdScrCas, {1}, PageStep::Wait::kNone);
        }
        case kCas:
            if (!reply.Has(0, ScramblerSettings::kQamSize))
                return {};
            reply.Bytes(0, ScramblerSettings::kQamSize, &m_block.Bytes());
            m_stage = kPidMarks;
            return Request(kCmdScrMarks, {}, PageStep::Wait::kNone);
        case kPidMarks:
            if (!reply.Has(0, PidBitmap::kBytes))
                return {};
            m_bitmap.Load(reply.Payload(), PidBitmap::kBytes);
            LoadMarks();
            m_progress |= kCasRead;
            m_stage = kAcReading;
            return StartAcRead(kCmdScrAcRead);
        case kAcReading: {
            if (std::optional<PageStep> going = TakeAcPage(reply, true))
                return *going;
            m_progress |= kAcRead;
            m_selected = 1;
            EndRead();
            PageStep step = EndChain(PageStep::kRefreshAll | kRefreshTree | kRefreshAcList);
            step.sendVersion = true;
            return step;
        }
        case kWriting: {
            PageStep step = NextWrite();
            if (step.HasRequest())
                return step;
            m_events.push_back("Commit AC info succeed");
            // The write's end brings nothing to show: what was typed since Set stays.
            return EndChain(PageStep::kRefreshNone);
        }
        default:
            return {};
    }
}

}  // namespace nms
