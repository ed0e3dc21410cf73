/*
 * Holds the multi-channel IP page's two device blocks and converts between them and one tab's form
 * of sixteen rows. The constructor picks the first tabs and row layout by page parameter. A Get
 * reply fills the input block on IP-input pages and the channel block otherwise. Show then derives
 * the tabs, the layout and the SPTS choice from the block's channel count or mode byte, and copies
 * the tab's rows out. Store checks every text value before it writes anything, Set combines that
 * with the write, and BuildSet stamps the SPTS mode byte.
 */
#include "pages/receiver/multi_ip_logic.h"

#include <algorithm>
#include <cstdlib>

#include "devices/byte_io.h"
#include "pagebase/field_table.h"
#include "pagebase/text_conversion.h"
#include "pages/receiver/tuner_records.h"

namespace nms {
namespace {

constexpr const char* kMacMessage = "MAC error,please input correct MAC address!";
constexpr size_t kInputEntries = 52, kChannelEntries = 61;

// A decimal text of at most 5 digits up to max; an empty text counts as 0.
bool ParseBounded(const std::string& text, uint32_t max, uint32_t* value) {
    if (!IsDecimalText(text) || text.size() > 5)
        return false;
    const uint32_t v = text.empty() ? 0 : uint32_t(std::strtoul(text.c_str(), nullptr, 10));
    if (v > max)
        return false;
    *value = v;
    return true;
}

// Returns the first count names; the first four carry "Channel", the rest only their numbers.
std::vector<std::string> ChannelTabs(int count) {
    static const char* const kNames[] = {"Channel 1-16", "Channel 17-32", "Channel 33-48", "Channel 49-64",
                                         "65-80",        "81-96",         "97-112",        "113-128"};
    return std::vector<std::string>(kNames, kNames + count);
}

}  // namespace

// The label is prefixed as is: "Source Port:" gives "Source Port:Value range should be between
// 0-65535".
std::string PortRangeMessage(const std::string& label) {
    return label + "Value range should be between 0-65535";
}

MultiIpLogic::MultiIpLogic(int pageParam, uint16_t deviceType)
    : ReadWriteLogic(kCmdIpBlockRead, kCmdIpBlockWrite, PageStep::Wait::kBeginShort),
      m_pageParam(pageParam),
      m_deviceType(deviceType) {
    // Pages 17 and 101 are the input pages: with eight inputs they get one tab and the left column
    // only, otherwise two tabs and both columns. Page 35 gets one tab of four rows, MPTS. Page 66
    // gets no tabs. Every other page gets eight tabs and the default layout of 8 rows plus the
    // right column.
    switch (pageParam) {
        case 17:
        case 101:
            m_tabs = ChannelTabs(EightInputs() ? 1 : 2);
            m_layout = {8, !EightInputs()};
            break;
        case 35:
            m_tabs = {"Channel 1-4"};
            m_layout = {4, false};
            m_spts = false;  // the MPTS choice
            break;
        case 66:
            // Nothing until the first Get reply lays the page out.
            m_layout = {0, false};
            break;
        default:
            m_tabs = ChannelTabs(8);
            break;
    }
}

size_t MultiIpLogic::EntryOffset(int channel) const {
    // For example, channel 3 is at 61 + 3*7 = 82 in the channel block and at 52 + 21 = 73 in the
    // input block.
    return (InputPage() ? kInputEntries : kChannelEntries) + size_t(channel) * kIpChannelEntrySize;
}

bool MultiIpLogic::Fits(const ReplyView& reply) const {
    if (InputPage())
        return reply.Reader().Has(0, kIpInputBlockSize);
    // Page 35 also accepts an empty payload so that ReadReply can turn it into its refusal
    // message, which ends the wait.
    return (m_pageParam == 35 && reply.PayloadLength() == 0) || reply.Reader().Has(0, kIpChannelBlockSize);
}

bool MultiIpLogic::ReadReply(const ReplyView& reply, std::string* message) {
    const ByteReader r = reply.Reader();
    if (InputPage()) {
        if (!r.Has(0, kIpInputBlockSize))
            return false;
        r.Bytes(0, kIpInputBlockSize, m_input.data());
        // On input pages Show lays out from byte 50 whatever this flag says; the flag matters for
        // the channel block's mode.
        m_blockRead = true;
        return true;
    }
    if (m_pageParam == 35 && reply.PayloadLength() == 0) {
        *message = "Do not support this moudle";
        return false;
    }
    if (!r.Has(0, kIpChannelBlockSize))
        return false;
    r.Bytes(0, kIpChannelBlockSize, m_channels.data());
    m_blockRead = true;
    return true;
}

PageStep MultiIpLogic::Set(const MultiIpForm& form) {
    // When the read state refuses a write, the read-first message is returned and the form is not
    // stored.
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage());
    // The form is stored into m_tab, the tab the logic holds, so its rows land on that tab's
    // channels.
    const std::string message = Store(form, m_tab);
    if (!message.empty())
        return PageStep::Message(message);
    return Write(BuildSet());
}

PageStep MultiIpLogic::HandleReply(const ReplyView& reply) {
    // refusal is filled only by ReadReply for page 35's empty reply and handed to ReadOrWrite. The
    // refresh bits ask the view for tab 0 with its tabs rebuilt.
    std::string refusal;
    return ReadOrWrite(
        reply, PageStep::kRefreshAll | kMultiIpRefreshRebuild, true,
        [&] { return ReadReply(reply, &refusal); }, &refusal);
}

MultiIpForm MultiIpLogic::Show(int tab, bool rebuild) {
    const std::vector<uint8_t>& b = Block();
    const ByteReader r(b);
    MultiIpForm f;
    // Both blocks share the local settings at fixed offsets: source IP 0-3, port 4-5
    // little-endian, MAC 6-11, gateway 12-15, mask 16-19.
    std::copy(b.begin(), b.begin() + 4, f.sourceIp.begin());
    std::copy(b.begin() + 12, b.begin() + 16, f.gateway.begin());
    std::copy(b.begin() + 16, b.begin() + 20, f.mask.begin());
    f.sourcePort = std::to_string(r.U16LEOr(4));
    f.mac = FormatMacDashes(b.data() + 6);
    if (InputPage()) {
        const int count = b[50];
        // Example: a count of 40 gives 3 tabs, 49 gives 4, and 32 or less gives 2.
        if (!EightInputs())
            m_tabs = ChannelTabs(count > 48 ? 4 : count > 32 ? 3 : 2);
        f.rtp = m_pageParam == 101 && b[51] == 1;
        f.channelCount = std::to_string(count);
        m_layout = {8, !EightInputs()};
        // Each tab has one enable byte per column; 0xFF means all eight channels of that column
        // are enabled. For example, tab 1's left column is byte EnableOffset()+2.
        if (tab >= 0 && tab <= 3) {
            f.enableAll[0] = b[EnableOffset() + size_t(2 * tab)] == 0xFF;
            f.enableAll[1] = b[EnableOffset() + size_t(2 * tab + 1)] == 0xFF;
        }
    } else if (m_blockRead) {
        const int mode = Mode();
        // Page 66 by mode: mode 4 gives one tab in which only tab 0 shows four left rows. Mode 8
        // gives "IP OUT"/"IP IN" with four rows each. Any other mode gives two channel tabs, SPTS
        // and full rows.
        if (m_pageParam == 66) {
            if (mode == 4) {
                if (rebuild)
                    m_tabs = ChannelTabs(1);
                m_spts = false;
                m_layout = {tab == 0 ? 4 : 0, false};
            } else if (mode == 8) {
                if (rebuild)
                    m_tabs = {"IP OUT", "IP IN"};
                m_spts = false;
                m_layout = {4, false};
            } else {
                if (rebuild)
                    m_tabs = ChannelTabs(2);
                m_spts = true;
                m_layout = {8, true};
            }
        }
        // Page 66 also falls into the channel switch below; its modes 4 and 8 hit the default
        // there and keep the layout just set.
        if (m_pageParam == 35) {
            if (mode == 4) {
                m_spts = false;
                m_layout = {4, false};
            }
        } else {
            // Channels by mode: the tabs past them show no rows.
            int channels = -1;
            switch (mode) {
                case 0:
                    channels = 8;
                    break;
                case 16:
                    channels = 16;
                    break;
                case 1:
                    channels = 32;
                    break;
                case 2:
                    channels = 64;
                    if (rebuild && m_pageParam == 0)
                        m_tabs = ChannelTabs(4);
                    break;
                case 3:
                    channels = 128;
                    if (rebuild && m_pageParam == 0)
                        m_tabs = ChannelTabs(8);
                    break;
                default:
                    break;
            }
            if (channels >= 0) {
                // Example: mode 1 (32 channels) on tab 1 gives 16 rows, so {8, true}; on tab 2 it
                // gives 0 rows, so {0, false}. Mode 0 on tab 0 gives 8 rows, so {8, false}.
                const int rows = std::clamp(channels - kIpRowsPerTab * tab, 0, kIpRowsPerTab);
                m_layout = {rows >= 8 ? 8 : 0, rows > 8};
            }
        }
    }
    for (int row = 0; row < kIpRowsPerTab; ++row) {
        const int k = kIpRowsPerTab * tab + row;
        // Rows past the block's 64 or 128 channels keep the form's blank defaults.
        if (k < 0 || k >= Channels())
            continue;
        const size_t at = EntryOffset(k);
        MultiIpRow& out = f.rows[size_t(row)];
        std::copy(b.begin() + long(at), b.begin() + long(at + 4), out.ip.begin());
        out.port = std::to_string(r.U16LEOr(at + 4));
        // Channel k's enable is bit k%8 of byte EnableOffset()+k/8. For example, channel index 19
        // is bit 3 of the third enable byte.
        out.enable = b[EnableOffset() + size_t(k / 8)] >> (k % 8) & 1;
    }
    if (m_pageParam == 35) {
        for (int i = 0; i < 4; ++i) {
            const int k = kIpRowsPerTab * tab + i;
            if (k >= 0 && k < Channels())
                f.rows[size_t(8 + i)].enable = b[EntryOffset(k) + 6] != 0;
        }
    }
    return f;
}

std::string MultiIpLogic::Store(const MultiIpForm& f, int tab) {
    uint32_t sourcePort = 0, count = 0;
    std::array<uint32_t, kIpRowsPerTab> ports{};
    // The checks run in this order, source port, row ports, MAC, then count, and each returns
    // before any byte of the block is written.
    if (!ParseBounded(f.sourcePort, 65535, &sourcePort))
        return PortRangeMessage("Source Port:");
    // Every row's port fits its 16 bits or is refused, not only row 1's. Row 1's message names row 1 on
    // every tab; the other rows name their channel.
    for (int row = 0; row < kIpRowsPerTab; ++row)
        if (!ParseBounded(f.rows[size_t(row)].port, 65535, &ports[size_t(row)]))
            return PortRangeMessage("Port-" + std::to_string(row == 0 ? 1 : kIpRowsPerTab * tab + row + 1) +
                                    ":Port:");
    uint8_t mac[6];
    if (f.mac.size() != 17 || !ParseMacText(f.mac, mac))
        return kMacMessage;
    if (InputPage() && !ParseBounded(f.channelCount, 255, &count))
        return IntegerRangeMessage(0, 255);

    // The block is written only once every check has passed; ByteWriter writes into this same
    // vector.
    std::vector<uint8_t>& b = InputPage() ? m_input : m_channels;
    ByteWriter w(b);
    if (InputPage()) {
        b[51] = m_pageParam == 101 && f.rtp ? 1 : 0;
        b[50] = uint8_t(count);
    }
    std::copy(mac, mac + 6, b.begin() + 6);
    std::copy(f.gateway.begin(), f.gateway.end(), b.begin() + 12);
    std::copy(f.mask.begin(), f.mask.end(), b.begin() + 16);
    std::copy(f.sourceIp.begin(), f.sourceIp.end(), b.begin());
    w.U16LE(4, uint16_t(sourcePort));
    for (int row = 0; row < kIpRowsPerTab; ++row) {
        const int k = kIpRowsPerTab * tab + row;
        if (k < 0 || k >= Channels())
            continue;
        const size_t at = EntryOffset(k);
        const MultiIpRow& in = f.rows[size_t(row)];
        std::copy(in.ip.begin(), in.ip.end(), b.begin() + long(at));
        w.U16LE(at + 4, uint16_t(ports[size_t(row)]));
        uint8_t& bits = b[EnableOffset() + size_t(k / 8)];
        // Only channel k's bit changes. For example, disabling channel index 19 clears bit 3 and
        // leaves the byte's other seven channels as they were.
        bits = uint8_t(in.enable ? bits | 1u << (k % 8) : bits & ~(1u << (k % 8)));
    }
    if (m_pageParam == 35) {
        for (int i = 0; i < 4; ++i) {
            const int k = kIpRowsPerTab * tab + i;
            if (k >= 0 && k < Channels())
                b[EntryOffset(k) + 6] = f.rows[size_t(8 + i)].enable ? 1 : 0;
        }
    }
    return {};
}

std::vector<uint8_t> MultiIpLogic::BuildSet() {
    // This changes the stored block, so Mode() reads kSptsMode afterwards and Show keeps the SPTS
    // layout for it.
    if (m_pageParam == 66 && m_spts)
        m_channels[20] = kSptsMode;
    return Block();
}

int MultiIpLogic::EnableAllBlockedAt(bool right, int tab) const {
    // Only input pages from tab 2 on are checked; tabs 0 and 1 are always allowed.
    if (!InputPage() || tab < 2)
        return 0;
    // Enable byte i covers channels 8i+1 to 8i+8. Example: on tab 2 the right check tests bytes
    // 0-4. If byte 1 is not 0xFF, the result is 16.
    const int last = right ? 2 * tab : 2 * tab - 1;
    for (int i = 0; i <= last && i < 8; ++i)
        if (m_input[EnableOffset() + size_t(i)] != 0xFF)
            return 8 * i + 8;
    return 0;
}

bool MultiIpLogic::ChannelStates(const ReplyView& reply, int tab,
                                 std::array<bool, kIpRowsPerTab>* states) const {
    uint8_t low = 0, high = 0;
    // Tab t's states are reply bytes 1+2t (rows 1-8) and 2+2t (rows 9-16). For example, tab 1
    // reads bytes 3 and 4.
    if (tab < 0 || !reply.U8(1 + 2 * tab, &low) || !reply.U8(2 + 2 * tab, &high))
        return false;
    for (int row = 0; row < kIpRowsPerTab; ++row)
        (*states)[size_t(row)] = (row < 8 ? low >> row : high >> (row - 8)) & 1;
    return true;
}

}  // namespace nms
