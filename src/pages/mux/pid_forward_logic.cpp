/*
 * Turns the pass-through rows into request payloads and the device's tables back into rows, and
 * supplies the Add PID dialog's starting fields and checks. Get empties the rows and asks for the
 * first table; HandleReply appends each table's entries and, on the two-table variant, asks for
 * table B before ending the read. Set builds both payloads up front and sends the first, and
 * HandleReply sends the stored second on the first acknowledgement. Each entry is five bytes: one
 * byte, then the old and new PID high byte first.
 */
#include "pages/mux/pid_forward_logic.h"

#include <cstdio>

#include "pagebase/text_conversion.h"

namespace nms {
namespace {

constexpr char kPidTooLarge[] = "PID value must be less than 8192 !";

// Upper-case hex without leading zeros, e.g. 0x1FFF gives "1FFF".
std::string Hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

// The leading decimal digits of a cell, as the entry byte they stand for.
uint8_t CellByte(const std::string& text) {
    unsigned value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            break;
        // Digits build a decimal number and stop at the first other character: "12" gives 12, "3x"
        // gives 3, and an empty cell gives 0. Only the low byte is returned.
        value = (value * 10 + unsigned(ch - '0')) & 0xFFFFu;
    }
    return static_cast<uint8_t>(value);
}

// The cell is read as hex and sent high byte first: "1FFF" adds 0x1F, then 0xFF.
void PutPid(std::vector<uint8_t>* out, const std::string& text) {
    const uint16_t pid = HexTextToUShort(text);
    out->push_back(static_cast<uint8_t>(pid >> 8));
    out->push_back(static_cast<uint8_t>(pid));
}

}  // namespace

std::string CheckPidTextMessage(const std::string& text) {
    if (text.size() > 4)
        return "PID length should not be more than 4 characters.";
    if (!IsHexText(text)) {
        std::string message = "PID ";
        message.append(text).append("should be 0-9,a-f or A-F!");
        return message;
    }
    return {};
}

// Both PIDs must be below 8192 (0x2000), so "1FFF" passes and "2000" is refused. The old PID's
// form is checked before its emptiness, and the new PID's emptiness before its form.
std::string AddPidRefusal(const std::string& oldPid, const std::string& newPid, bool filterMode) {
    if (!filterMode) {
        std::string message = CheckPidTextMessage(oldPid);
        if (!message.empty())
            return message;
        if (oldPid.empty())
            return "Please input the old PID.";
        if (HexTextToUInt32(oldPid) >= 8192)
            return kPidTooLarge;
    }
    if (newPid.empty())
        return "Please input the new PID.";
    std::string message = CheckPidTextMessage(newPid);
    if (!message.empty())
        return message;
    if (HexTextToUInt32(newPid) >= 8192)
        return kPidTooLarge;
    return {};
}

// Mask 9 (bits 0 and 3) gives "(1) (4)" with lastBare and "(1) (4) " without. Bits above 3 are
// ignored.
std::string OutputLabels(unsigned mask, bool lastBare) {
    std::string text;
    for (int bit = 0; bit < 4; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        static const char* const kLabels[4] = {"(1)", "(2)", "(3)", "(4)"};
        text.append(kLabels[bit]);
        if (bit < 3 || !lastBare)
            text.push_back(' ');
    }
    return text;
}

PidForwardLogic::PidForwardLogic(int pageParam) : m_pageParam(pageParam) {
    // The two-table variant's Get replies name their table by the echo (1 A, 2 B; another value answers
    // the table asked for). A Set's acknowledgement is not read beyond its command byte: both tables are
    // made when Set is pressed, so an acknowledgement taken for another can only move that confirmed write
    // on, and no Get waits for a 0x36.
    if (IsTwoTable())
        DeclareReplyNames({{kCmdGetPidForward, NameField::Payload(0, 1, 2), std::nullopt}});
}

std::vector<std::pair<std::string, int>> PidForwardLogic::Columns() const {
    std::vector<std::pair<std::string, int>> columns = {{"ASI", 50}, {"Old PID", 70}, {"New PID", 70}};
    if (IsTwoTable() || IsFourOutput())
        columns.emplace_back("Out ASI", 100);
    if (!IsTwoTable())
        columns.emplace_back("C", 50);
    return columns;
}

PageStep PidForwardLogic::Get() {
    // While an exchange is awaited, a second Get does nothing and keeps the rows.
    if (Waiting())
        return {};
    m_rows.clear();
    m_phase = 0;
    // The list is emptied: a refused request leaves a read that did not complete. The two-table
    // variant's replies echo the table they carry.
    BeginRead();
    // The payload is one selector byte: 1 asks for table A on the two-table variant, and 0 is sent
    // otherwise.
    return Request(kCmdGetPidForward, {static_cast<uint8_t>(IsTwoTable() ? 1 : 0)},
                   PageStep::Wait::kBeginShort, IsTwoTable() ? ReplyNames::ScopeOnly(1) : kNoName);
}

PageStep PidForwardLogic::Set() {
    if (Waiting())
        return {};
    // The rows of a Get that stopped part-way are not the device's table (table B never came).
    if (!MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    // Table B is taken from the rows as they stand now, so later edits do not reach it during this
    // Set.
    m_secondTable = IsTwoTable() ? BuildSecondTable() : std::vector<uint8_t>();
    m_phase = 0;
    return Request(kCmdSetPidForward, BuildRequest(), PageStep::Wait::kBeginShort);
}

bool PidForwardLogic::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

void PidForwardLogic::AppendEntry(std::vector<uint8_t>* out, const PidForwardRow& row) const {
    out->push_back(CellByte(IsFourOutput() ? row.c : row.asi));
    PutPid(out, row.oldPid);
    PutPid(out, row.newPid);
}

std::vector<uint8_t> PidForwardLogic::BuildTable(int selector, bool (*take)(const PidForwardRow&)) const {
    std::vector<uint8_t> out;
    if (selector >= 0)
        out.push_back(static_cast<uint8_t>(selector));
    // The count byte is a placeholder, patched once the loop knows how many rows it took. For
    // example, two rows on the four-output variant give [0, 2] and then ten entry bytes.
    const size_t countAt = out.size();
    out.push_back(0);
    unsigned count = 0;
    for (const auto& row : m_rows) {
        if (take && !take(row))
            continue;
        AppendEntry(&out, row);
        ++count;
    }
    out[countAt] = static_cast<uint8_t>(count);
    return out;
}

namespace {
bool OnOutputA(const PidForwardRow& row) {
    // Only an Out ASI starting with 'A' is output A; any other text, including an empty one, goes
    // to table B.
    return !row.outAsi.empty() && row.outAsi[0] == 'A';
}
bool OnOutputB(const PidForwardRow& row) {
    return !OnOutputA(row);
}
}  // namespace

std::vector<uint8_t> PidForwardLogic::BuildRequest() const {
    if (IsTwoTable())
        return BuildTable(1, OnOutputA);
    return BuildTable(IsFourOutput() ? 0 : -1, nullptr);
}

std::vector<uint8_t> PidForwardLogic::BuildSecondTable() const {
    return BuildTable(2, OnOutputB);
}

PageStep PidForwardLogic::HandleReply(const ReplyView& reply) {
    if (!reply.IsValid() || Take(reply) != Answer::kAwaited)
        return {};
    PageStep step;
    if (reply.Command() == kCmdSetPidForward) {
        // The first acknowledgement of a two-table Set sends the stored table B. The second
        // acknowledgement, or the only one on other variants, ends the exchange.
        if (IsTwoTable() && m_phase == 0) {
            m_phase = 1;
            return Request(kCmdSetPidForward, m_secondTable, PageStep::Wait::kNone);
        }
        Done();
        step.wait = PageStep::Wait::kEnd;
        return step;
    }

    // The table: [selector echo] count entries...
    const bool hasSelector = IsTwoTable() || IsFourOutput();
    // With a selector, the echo is byte 0 and the count is byte 1; otherwise the count is byte 0.
    // Entries follow the count.
    const int countAt = hasSelector ? 1 : 0;
    uint8_t echo = 0, count = 0;
    if ((hasSelector && !reply.U8(0, &echo)) || !reply.U8(countAt, &count))
        return {};
    const int first = countAt + 1;
    // A table shorter than its count is not this answer. The echo names the rows' output (1 A, anything
    // else B); the second table is asked for after the first whatever it echoed.
    if (!reply.Has(first, count * kPidForwardEntrySize))
        return {};
    // Rows are appended: Get emptied the list, and table B's rows follow table A's.
    for (int i = 0; i < count; ++i) {
        const int at = first + i * kPidForwardEntrySize;
        uint8_t byte = 0;
        uint16_t oldPid = 0, newPid = 0;
        reply.U8(at, &byte);
        reply.U16BE(at + 1, &oldPid);
        reply.U16BE(at + 3, &newPid);
        PidForwardRow row;
        if (IsFourOutput()) {
            // Here the entry byte is the output mask. ASI is fixed at "5", C shows the mask in
            // decimal, and Out ASI shows its labels, e.g. 3 gives "(1) (2) ".
            row.asi.assign(1, '5');
            row.c = std::to_string(byte);
            row.outAsi = OutputLabels(byte, true);
        } else {
            row.asi = std::to_string(byte);
        }
        row.oldPid = Hex(oldPid);
        row.newPid = Hex(newPid);
        if (IsTwoTable())
            row.outAsi.assign(1, echo == 1 ? 'A' : 'B');
        m_rows.push_back(std::move(row));
    }
    // Only the reply that carries the last table ends the read, and MayWrite needs that before Set
    // will write.
    if (IsTwoTable() && m_phase == 0) {
        m_phase = 1;
        return Request(kCmdGetPidForward, {2}, PageStep::Wait::kNone, ReplyNames::ScopeOnly(2));
    }
    EndRead();
    Done();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

AddPidFields PidForwardLogic::AddFields() const {
    AddPidFields f;
    f.input = 1;
    f.outputSelection = -1;
    // Parameter 1 gets the Out ASI combo. Parameters 64, 65 and 82 get a fixed input of 2, 2 and
    // 1. Parameter 66 gets fixed input 5 and the check boxes starting from mask 0.
    switch (m_pageParam) {
        case 1:
            f.outputMode = 1;
            break;
        case 64:
        case 65:
            f.inputFixed = 1;
            f.input = 2;
            break;
        case 82:
            f.inputFixed = 1;
            f.input = 1;
            break;
        case 66:
            f.inputFixed = 1;
            f.input = 5;
            f.outputMode = 4;
            f.outputSelection = 0;
            break;
        default:
            break;
    }
    return f;
}

bool PidForwardLogic::EditFields(int row, AddPidFields* fields) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !fields)
        return false;
    const PidForwardRow& r = m_rows[row];
    AddPidFields f = AddFields();
    f.oldPid = r.oldPid;
    f.newPid = r.newPid;
    // The input comes from the ASI cell, then each variant overrides it: the A/B choice (0 for A,
    // 1 for B), the mask taken from C, or the page's fixed input.
    f.input = CellByte(r.asi);
    if (IsTwoTable()) {
        f.outputSelection = OnOutputA(r) ? 0 : 1;
    } else if (IsFourOutput()) {
        f.input = 5;
        f.outputSelection = CellByte(r.c);
    } else if (f.inputFixed) {
        f.input = m_pageParam == 82 ? 1 : 2;
    }
    *fields = f;
    return true;
}

PidForwardRow PidForwardLogic::RowFrom(const AddPidFields& f) const {
    PidForwardRow row;
    if (IsFourOutput()) {
        row.asi.assign(1, '5');
        row.c = std::to_string(f.input);
        // The dialog's input is the chosen mask here; its labels keep the blank after "(4)",
        // unlike rows read from the device.
        row.outAsi = OutputLabels(f.input, false);
    } else {
        row.asi = std::to_string(f.input);
    }
    row.oldPid = f.oldPid;
    row.newPid = f.newPid;
    if (IsTwoTable())
        row.outAsi.assign(1, f.outputSelection == 0 ? 'A' : 'B');
    return row;
}

}  // namespace nms
