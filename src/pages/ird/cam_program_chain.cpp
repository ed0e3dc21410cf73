#include "pages/ird/cam_program_chain.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace nms {
namespace {

// The names requests give: the source or input number (index + 1) as the scope, the program as the item.
int ScopeName(int number) {
    return ReplyNames::ScopeOnly(number);
}
int ProgramName(int number, int program) {
    return ReplyNames::ScopeItem(number, program);
}

std::string Hex4Text(const FieldDef&, int64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", unsigned(value));
    return text;
}

}  // namespace

const FieldTable& CamOutputConfigTable() {
    static const FieldTable table = [] {
        FieldTable t(4);
        t[0].key = "bitrate";
        t[0].label = "Total Bitrate:";
        t[0].offset = 6;
        t[0].wire = Wire::kU32LE;
        t[0].codec = Codec::kKbpsAsMbps;
        t[0].message = "Please enter the bitrate in Mbit/s, for example 38.000.";
        t[1].key = "tsId";
        t[1].label = "TS ID:0X";
        t[1].offset = 0;
        t[1].wire = Wire::kU16LE;
        t[1].codec = Codec::kHexUpper;
        t[1].message = "Not HEX(0~9,A,B,C,D)";
        t[1].format = Hex4Text;
        t[2].key = "netId";
        t[2].label = "NET. ID:0X";
        t[2].offset = 2;
        t[2].wire = Wire::kU16LE;
        t[2].codec = Codec::kHexUpper;
        t[2].message = "Not HEX(0~9,A,B,C,D)";
        t[2].format = Hex4Text;
        t[3].key = "ipInsert";
        t[3].label = "IP Insert:";
        t[3].offset = 4;
        t[3].wire = Wire::kU16LE;
        return t;
    }();
    return table;
}

CamProgramChainLogic::CamProgramChainLogic(std::vector<uint8_t> tables, std::vector<ReplyNaming> more)
    : m_config(kCamOutputConfigSize), m_tables(std::move(tables)) {
    // Every reply of the chain names its source or input in byte 0; a program reply names its program
    // (1-128) in byte 1.
    ReplyNames names = {
        {kCmdCamIrdParse, NameField::Payload(0), std::nullopt},
        {kCmdCamIrdProgram, NameField::Payload(0), NameField::Payload(1, 1, kCamChainPrograms)},
    };
    for (uint8_t table : m_tables)
        names.Add({table, NameField::Payload(0), std::nullopt});
    for (const ReplyNaming& naming : more)
        names.Add(naming);
    DeclareReplyNames(std::move(names));
}

PageStep CamProgramChainLogic::ReadFrom(uint8_t command, std::vector<uint8_t> payload, PageStep::Wait wait) {
    return ReadRequest(command, std::move(payload), wait, ScopeName(m_scope + 1));
}

bool CamProgramChainLogic::MayWrite(PageStep* refused) const {
    if (Read().MayWrite())
        return true;
    // The page holds a read that stopped part-way: what it never read is not written over the device's.
    *refused = PageStep::Message(ReadFirstMessage("Refresh"));
    return false;
}

bool CamProgramChainLogic::CollectConfig(const std::vector<std::optional<FieldInput>>& config,
                                         PageStep* refused) {
    m_failedField = -1;
    if (!MayWrite(refused))
        return false;
    const CollectResult result = CollectFields(CamOutputConfigTable(), config, m_config);
    if (result.ok)
        return true;
    m_failedField = result.field;
    *refused = PageStep::Message(result.message);
    return false;
}

int CamProgramChainLogic::ReplyName(const ReplyView& reply) const {
    if (reply.Command() == kCmdCamIrdConfig)
        return m_configOwed >= 0 ? ScopeName(m_configOwed) : kNoName;
    return AwaitedReplies::ReplyName(reply);
}

void CamProgramChainLogic::WaitEnded() {
    if (Await().Awaited() == kCmdCamIrdConfig && m_configAsked >= 0)
        m_configOwed = m_configAsked;
    AwaitedReplies::WaitEnded();
}

AwaitedReplies::Answer CamProgramChainLogic::TakeChain(const ReplyView& reply) {
    const Answer answer = Take(reply);
    if (reply.Command() == kCmdCamIrdConfig)
        m_configOwed = -1;
    return answer;
}

bool CamProgramChainLogic::ChainCommand(int command) const {
    return command == kCmdCamIrdParse || command == kCmdCamIrdConfig || command == kCmdCamIrdProgram ||
           std::find(m_tables.begin(), m_tables.end(), command) != m_tables.end();
}

PageStep CamProgramChainLogic::ChainReply(const ReplyView& reply) {
    const int command = reply.Command();
    const ByteReader r = reply.Reader();
    uint8_t number = 0, count = 0;
    switch (command) {
        case kCmdCamIrdParse:
            if (!r.U8(0, &number) || !r.U8(1, &count))
                return {};  // too short to use: the wait goes on
            if (count != 0 && count != 0xff)
                return Request(m_tables.front(), {number}, PageStep::Wait::kNone, ScopeName(number));
            // Nothing to read: what the page held before stays as it was.
            UndoRead();
            return PageStep::End(PageStep::kRefreshNone).WithMessage(NoInputMessage(count));
        case kCmdCamIrdConfig: {
            if (r.Has(0, kCamOutputConfigSize))
                m_config.Load(r);
            else
                Missed();  // a configuration that did not arrive whole was not read
            m_counter = m_expected = 1;
            StartPrograms();
            const uint8_t scope = uint8_t(m_scope + 1);
            return Request(kCmdCamIrdProgram, {scope, 1, 0}, PageStep::Wait::kNone, ProgramName(scope, 1));
        }
        case kCmdCamIrdProgram:
            return ProgramReply(reply);
        default: {
            // A table of the source or input the reply names; then the next table, or the configuration.
            unsigned refresh = PageStep::kRefreshNone;
            if (!r.U8(0, &number) || !TakeTable(uint8_t(command), r, number, &refresh))
                return {};
            const auto at = std::find(m_tables.begin(), m_tables.end(), command);
            const bool table = at != m_tables.end() && at + 1 != m_tables.end();
            if (!table)
                m_configAsked = number;
            PageStep step =
                table ? Request(*(at + 1), {number}, PageStep::Wait::kNone, ScopeName(number))
                      : Request(kCmdCamIrdConfig, {number}, PageStep::Wait::kNone, ScopeName(number));
            step.refresh = refresh;
            return step;
        }
    }
}

PageStep CamProgramChainLogic::ProgramReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    const uint8_t scope = uint8_t(m_scope + 1);
    uint8_t program = 0, count = 0;
    ++m_counter;
    // A reply naming nothing answers the program asked for; it reads that program only when it carries its
    // record (program 0 is the device's word that there is none).
    if (!r.U8(1, &program) || !r.U8(2, &count)) {
        Missed();  // too short to name anything: the program asked for came empty
    } else {
        // Every program the device counts is asked for; the table holds programs 1..128.
        m_expected = count;
        if (!TakeProgram(program, count, r) && program >= 1 && program <= count &&
            program <= kCamChainPrograms)
            Missed();
    }
    if (m_counter <= m_expected) {
        const int name = m_counter <= kCamChainPrograms ? ProgramName(scope, m_counter) : kNoName;
        return Request(kCmdCamIrdProgram, {scope, uint8_t(m_counter), 0}, PageStep::Wait::kNone, name);
    }
    return Finish();
}

PageStep CamProgramChainLogic::Finish() {
    m_counter = m_expected = 1;
    // Complete only when the configuration and every program the read asked for came whole.
    EndRead();
    PageStep step = PageStep::End(FinishRefresh());
    step.sendVersion = true;
    return step;
}

}  // namespace nms
