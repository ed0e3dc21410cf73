/*
 * Keeps the DVB-S/S2 input parameter data apart from its widgets: a sixteen-record image, the IP
 * block some replies carry, and the layout to show, all shaped by the variant the page parameter
 * picks. ReadReply checks a reply with Fits, copies 6, 8 or 16 records and any marked IP block,
 * and then adjusts the layout by reply.B(). Set and SwitchTab take the form's rows into the image;
 * only Set goes on to the empty-record check and the write request.
 */
#include "pages/receiver/dvbs_system_logic.h"

#include <algorithm>
#include <cstdio>

#include "pagebase/field_table.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

// Variant 39 is the only one with sixteen records; it writes all sixteen and never an IP block. A
// written value of 0 (variants 35 and 36) means as many records as the last read carried.
constexpr DvbsSystemVariant kVariants[] = {
    // pageParam, rows, sixteen, written, tone, disable, ip
    {0, 4, false, 4, false, false, false}, {35, 8, false, 0, true, true, true},
    {36, 6, false, 0, false, true, false}, {37, 8, false, 8, true, false, false},
    {39, 8, true, 16, true, true, false},
};

constexpr const char* kDvbsMacMessage = "MAC error,please input correct MAC address!";
constexpr int kSixRecords = 6 * kDvbsChannelParamsSize;    // 174
constexpr int kEightRecords = 8 * kDvbsChannelParamsSize;  // 232
constexpr int kAllRecords = 16 * kDvbsChannelParamsSize;   // 464

// The marker with at least one byte behind it starts the IP block.
bool IpBlockAt(const ByteReader& r, size_t marker) {
    return r.Has(0, marker + 2) && r.U8Or(marker) == kDvbsIpMarker;
}

}  // namespace

const DvbsSystemVariant& DvbsSystemVariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

DvbsSystemLogic::DvbsSystemLogic(int pageParam)
    : ReadWriteLogic(kCmdTunerRead, kCmdTunerWrite, PageStep::Wait::kBeginShort),
      m_variant(&DvbsSystemVariantOf(pageParam)),
      m_records(kAllRecords, 0),
      m_ip(kDvbsIpBlockSize, 0),
      // Before any reply: zeroed records, which the empty-record check refuses to write.
      m_count(m_variant->sixteen ? 16 : 6) {
    Reset();
}

void DvbsSystemLogic::Reset() {
    m_tab = 0;
    DvbsLayout l;
    l.rows = m_variant->rowsShown;
    l.tone = m_variant->toneDiseqc;
    // Variant 36 takes the Disable column on a Set but starts with it hidden; a reply whose B is 2
    // shows it.
    l.disable = m_variant->disable && m_variant->pageParam != 36;
    l.tabs = m_variant->sixteen;
    m_layout = l;
}

// Example with six records: a 180-byte reply is too short for eight records, so the marker is
// looked for at byte 174. If that byte is the marker, all kDvbsIpBlockSize bytes must follow from
// byte 175 on.
bool DvbsSystemLogic::Fits(const ReplyView& reply) const {
    const ByteReader r = reply.Reader();
    if (m_variant->sixteen)
        return r.Has(0, kAllRecords);
    if (!r.Has(0, kSixRecords))
        return false;
    // A block cut short is not the device's block (nor, when the reply ends inside record 7, a block at
    // all): the reply is not used, as a Set would write the bytes it did not carry over the device's.
    const size_t marker = r.Has(0, kEightRecords) ? kEightRecords : kSixRecords;
    return !IpBlockAt(r, marker) || r.Has(marker + 1, kDvbsIpBlockSize);
}

bool DvbsSystemLogic::ReadReply(const ReplyView& reply) {
    if (!Fits(reply))
        return false;
    const ByteReader r = reply.Reader();
    const int mode = reply.B();
    if (m_variant->sixteen) {
        r.Bytes(0, kAllRecords, m_records.data());
        m_count = 16;
        return true;
    }
    const bool eight = r.Has(0, kEightRecords);
    const size_t marker = eight ? kEightRecords : kSixRecords;
    const bool block = IpBlockAt(r, marker);
    // Only the records the reply carries are overwritten. After a six-record reply, records 7 and
    // up keep older bytes.
    r.Bytes(0, marker, m_records.data());
    m_count = eight ? 8 : 6;
    m_ipFlag = block;
    if (block)
        r.Bytes(marker + 1, kDvbsIpBlockSize, m_ip.data());

    DvbsLayout& l = m_layout;
    switch (m_variant->pageParam) {
        // Variant 35 starts each reply from Reset's layout, so one reply's mode does not carry
        // over to the next. Rows follow the count, and B changes columns only with eight records:
        // 1 hides the tone columns, 6 shows four rows, and 3 switches to cable without LNB, tone
        // or Disable.
        case 35:
            Reset();
            l.rows = m_count;
            if (m_count == 8) {
                if (mode == 1)
                    l.tone = false;
                if (mode == 6)
                    l.rows = 4;
                if (mode == 3) {
                    l.cable = true;
                    l.tone = l.lnb = l.disable = false;
                }
            }
            l.ipArea = m_ipFlag;
            break;
        // With no Reset, the other variants keep earlier changes until a later reply undoes them.
        // For example, B 2 after B 1 turns the tone columns back on.
        case 36:
            if (mode == 1)
                l.tone = false;
            if (mode == 2)
                l.tone = l.disable = true;
            break;
        default:
            if (mode == 1)
                l.tone = false;
            break;
    }
    return true;
}

// Variant 35 takes 8 rows after an eight-record read, even when B 6 shows only four. On variant 39
// the eight rows are those of the current tab.
int DvbsSystemLogic::RowsTaken() const {
    switch (m_variant->pageParam) {
        case 0:
            return 4;
        case 35:
            return m_count == 8 ? 8 : 6;
        case 36:
            return 6;
        default:
            return 8;
    }
}

// Variants 0, 37 and 39 write a fixed count; 35 and 36 write the count last read, which is six
// before any reply. On the sixteen-channel variant the message names the 0-based record, the count
// and the byte size, e.g. "3 parameter is empty(16,464)!".
std::string DvbsSystemLogic::BuildWrite(std::vector<uint8_t>* payload) const {
    const int records = m_variant->written ? m_variant->written : m_count;
    for (int i = 0; i < records; ++i) {
        if (!IsEmptyTunerRecord(m_records, size_t(i) * kDvbsChannelParamsSize))
            continue;
        if (!m_variant->sixteen)
            return "parameter can not empty!";
        char text[96];
        std::snprintf(text, sizeof text, "%d parameter is empty(%d,%d)!", i, m_count,
                      m_count * kDvbsChannelParamsSize);
        return text;
    }
    payload->assign(m_records.begin(), m_records.begin() + records * kDvbsChannelParamsSize);
    if (!m_variant->sixteen && m_ipFlag) {
        payload->push_back(kDvbsIpMarker);
        payload->insert(payload->end(), m_ip.begin(), m_ip.end());
    }
    return {};
}

bool DvbsSystemLogic::TakeRows(const DvbsSystemForm& form, std::vector<std::string>* reports,
                               std::string* refusal) {
    // Rows before a refused one have already been written into the records and stay there. The
    // refused row's index becomes the failed field.
    for (int r = 0; r < RowsTaken(); ++r) {
        const std::string message =
            TakeDvbsRow(form.rows[size_t(r)], m_records, RecordOffset(r), TakesDisable(), reports);
        if (!message.empty()) {
            m_failedField = r;
            *refusal = message;
            return false;
        }
    }
    return true;
}

bool DvbsSystemLogic::TakeIpArea(const DvbsSystemForm& form, std::string* refusal) {
    // Only the variant that shows the area takes it; the others send the block exactly as it came.
    if (!m_variant->ipArea || !m_ipFlag)
        return true;
    const std::string& port = form.port;
    // The length and digit tests come first, so stoul only ever sees one to five digits. "70000"
    // passes those tests and is refused by the range check.
    if (port.empty() || !IsDecimalText(port) || port.size() > 5 || std::stoul(port) > 65535) {
        m_failedField = kDvbsPortField;
        *refusal = IntegerRangeMessage(0, 65535);
        return false;
    }
    uint8_t mac[6];
    if (!ParseMacDashes(form.mac, mac)) {
        m_failedField = kDvbsMacField;
        *refusal = kDvbsMacMessage;
        return false;
    }
    const unsigned long value = std::stoul(port);
    // The block keeps the address in bytes 0..3, the port high byte first in bytes 4..5 (1234
    // gives 0x04, 0xD2), and the MAC in bytes 6..11.
    std::copy(form.ip.begin(), form.ip.end(), m_ip.begin());
    m_ip[4] = uint8_t(value >> 8);
    m_ip[5] = uint8_t(value);
    std::copy(mac, mac + 6, m_ip.begin() + 6);
    return true;
}

PageStep DvbsSystemLogic::Set(const DvbsSystemForm& form) {
    m_failedField = -1;
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage());
    PageStep step;
    std::string refusal;
    // The IP area is taken only after every row has been taken. Reports of too-long numbers come
    // before any refusal, and they also travel with the write request.
    if (!TakeRows(form, &step.messages, &refusal) || !TakeIpArea(form, &refusal)) {
        step.messages.push_back(refusal);
        return step;
    }
    std::vector<uint8_t> payload;
    const std::string empty = BuildWrite(&payload);
    if (!empty.empty()) {
        step.messages.push_back(empty);
        return step;
    }
    PageStep request = Write(std::move(payload));
    request.messages = std::move(step.messages);
    return request;
}

PageStep DvbsSystemLogic::SwitchTab(const DvbsSystemForm& form, int tab, bool* switched) {
    m_failedField = -1;
    *switched = false;
    PageStep step;
    if (!m_variant->sixteen || tab == m_tab)
        return step;
    std::string refusal;
    if (!TakeRows(form, &step.messages, &refusal)) {
        step.messages.push_back(refusal);
        return step;
    }
    SetTab(tab);
    *switched = true;
    return step;
}

PageStep DvbsSystemLogic::HandleReply(const ReplyView& reply) {
    return ReadOrWrite(reply, PageStep::kRefreshAll | kDvbsRefreshLayout, true,
                       [&] { return ReadReply(reply); });
}

}  // namespace nms
