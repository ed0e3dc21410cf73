#include "pages/mux/mux_pid_filter_logic.h"

#include <cstdio>

#include "pagebase/text_conversion.h"
#include "pages/mux/pid_forward_logic.h"

namespace nms {

std::string CheckFilterPidText(const std::string& text) {
    return AddPidRefusal(std::string(), text, true);
}

MuxPidFilterLogic::MuxPidFilterLogic(int pageParam) : m_pageParam(pageParam) {
    // A Get reply names its table by its first byte: the selector echo of the two-output multiplexer (1 A,
    // 2 B; another value answers the table asked for), the channel echo of the 4-in-1 modulator (0..3).
    // A Set's acknowledgement is not read (nothing on it is known to name the table or channel): both of
    // the two-output multiplexer's tables are made when Set is pressed, so an acknowledgement taken for
    // another can only move that confirmed write on, and no Get waits for a 0x38.
    if (IsTwoOutput())
        DeclareReplyNames({{kCmdGetPidFilter, NameField::Payload(0, 1, 2), std::nullopt}});
    else if (HasChannels())
        DeclareReplyNames({{kCmdGetPidFilter, NameField::Payload(0), std::nullopt}});
}

PageStep MuxPidFilterLogic::Get(int channel) {
    // While a read or write runs, a Get changes nothing: the list and the exchange belong to it.
    if (Waiting())
        return {};
    m_rows.clear();
    if (HasChannels() && (channel < 0 || channel > 3)) {
        PageStep step;
        step.messages.push_back("Please select Channel !");
        return step;
    }
    m_getPhase = 0;
    m_readChannel = HasChannels() ? channel : 0;
    BeginRead();
    if (IsTwoOutput())
        return Request(kCmdGetPidFilter, {1}, PageStep::Wait::kBegin, ReplyNames::ScopeOnly(1));
    if (HasChannels())
        return Request(kCmdGetPidFilter, {uint8_t(channel)}, PageStep::Wait::kBegin,
                       ReplyNames::ScopeOnly(channel));
    return Request(kCmdGetPidFilter, {0});
}

PageStep MuxPidFilterLogic::Set(int channel) {
    PageStep step;
    // While a read or write runs, a Set sends nothing: the second table of a write under way goes out as
    // that Set confirmed it.
    if (Waiting())
        return step;
    if (HasChannels() && (channel < 0 || channel > 3)) {
        step.messages.push_back("Please select Channel !");
        return step;
    }
    // After a Get that stopped part-way the list lacks what was never read: writing it would empty the
    // device's table (both tables on the two-output multiplexer).
    if (!MayWrite()) {
        step.messages.push_back(ReadFirstMessage("Get"));
        return step;
    }
    if (m_rows.size() >= size_t(kMaxPidFilterRows)) {
        step.messages.push_back("PID filter table must be less than 1024 !");
        return step;
    }
    PidBitmap first;
    m_second.Clear();
    for (const auto& row : m_rows) {
        if (!IsTwoOutput() || row.outA)
            first.Set(row.pid);
        else
            m_second.Set(row.pid);
    }
    std::vector<uint8_t> payload;
    if (IsTwoOutput())
        payload.push_back(1);
    else if (HasChannels())
        payload.push_back(uint8_t(channel));
    payload.insert(payload.end(), first.Data(), first.Data() + PidBitmap::kBytes);
    m_setPhase = 0;
    return Request(kCmdSetPidFilter, std::move(payload));
}

void MuxPidFilterLogic::AppendRows(const PidBitmap& bitmap, bool outA) {
    int index = 0;
    char text[8];
    for (uint16_t pid : bitmap.Pids()) {
        std::snprintf(text, sizeof text, "%x", pid);
        m_rows.push_back({++index, text, pid, outA});
    }
}

PageStep MuxPidFilterLogic::HandleReply(const ReplyView& reply) {
    PageStep step;
    const uint8_t command = reply.Command();
    if (Take(reply) != Answer::kAwaited)
        return step;
    PageStep done;
    done.wait = PageStep::Wait::kEnd;

    if (command == kCmdSetPidFilter) {
        // The reply carries no status: its arrival completes the table.
        if (IsTwoOutput() && m_setPhase == 0) {
            m_setPhase = 1;
            std::vector<uint8_t> next{2};
            next.insert(next.end(), m_second.Data(), m_second.Data() + PidBitmap::kBytes);
            return Request(kCmdSetPidFilter, std::move(next), PageStep::Wait::kNone);
        }
        m_setPhase = 1;
        Clear();
        return done;
    }

    // Get: a selector echo, then the whole bitmap, or the bitmap alone. On the two-output multiplexer the
    // echo names the output of the rows (1 A, anything else B): while table B is awaited, a reply naming
    // table A is a copy of the one taken and changes nothing (taken as B it would list A's PIDs twice and
    // B's never, and the next Set would empty B on the device). Which table comes next follows the
    // exchange. Another channel's table is not taken for the one asked: a Set would write it to the wrong
    // channel.
    const int offset = (IsTwoOutput() || HasChannels()) ? 1 : 0;
    const ByteReader in = reply.Reader();
    if (!in.Has(0, size_t(offset) + PidBitmap::kBytes))
        return step;
    const uint8_t selector = in.U8Or(0);
    PidBitmap bitmap;
    bitmap.Load(in.Sub(size_t(offset)));
    AppendRows(bitmap, !IsTwoOutput() || selector == 1);
    if (IsTwoOutput() && m_getPhase == 0) {
        m_getPhase = 1;
        PageStep next = Request(kCmdGetPidFilter, {2}, PageStep::Wait::kNone, ReplyNames::ScopeOnly(2));
        next.refresh = PageStep::kRefreshAll;
        return next;
    }
    m_getPhase = 1;
    EndRead();
    done.refresh = PageStep::kRefreshAll;
    return done;
}

void MuxPidFilterLogic::Add(const std::string& text, int outputSelection) {
    m_rows.push_back({int(m_rows.size()) + 1, text, uint16_t(HexTextToUInt32(text)),
                      !IsTwoOutput() || outputSelection == 0});
}

bool MuxPidFilterLogic::Edit(int row, const std::string& text, int outputSelection) {
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    auto& r = m_rows[size_t(row)];
    r.pidText = text;
    r.pid = uint16_t(HexTextToUInt32(text));
    if (IsTwoOutput())
        r.outA = outputSelection == 0;
    return true;
}

bool MuxPidFilterLogic::Delete(int row) {
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + row);
    for (size_t i = size_t(row); i < m_rows.size(); ++i)
        m_rows[i].index = int(i) + 1;
    return true;
}

}  // namespace nms
