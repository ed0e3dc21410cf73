/*
 * Builds the requests and decodes the replies of the three adapter pages' logics. The E1 and DS3
 * Sets first check, through the read state their base keeps, that a write may follow. They then
 * fill the record from the lists' selections or, with no selection, from what was last read, and
 * return the step the page carries out. Each HandleReply sorts a reply by its command, stores the
 * fields the views read back, and names in the step's refresh bits which part of the page to
 * redraw.
 */
#include "pages/ird/adapter_logic.h"

#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/awaited_replies.h"

namespace nms {

// Integer kbit/s split at the thousand: 12345 gives 12 and 345, and %03u pads a remainder of 5 to
// "0.005". The largest uint32 needs 11 characters, well inside the buffer.
std::string AdapterMbps(uint32_t kbps) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", kbps / 1000, kbps % 1000);
    return text;
}

// Worked for the E1 page (count 4, limit 7): received 2 selects entry 2, while -1 (mode 0) and
// 4..6 clear the selection, and 7 and up leave the current one. With count equal to limit, as on
// the DS3 page, no index clears it.
int ListIndexFor(int received, int count, int limit, int current) {
    if (received >= 0 && received < count)
        return received;
    if (received < limit)
        return -1;
    return current;
}

PageStep E1AdapterLogic::Set(int modeIndex) {
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    // Only the list's four entries change the mode, index 0..3 standing for modes 1..4; with no
    // selection the mode last read goes out unchanged.
    if (modeIndex >= 0 && modeIndex < 4)
        m_mode = uint8_t(modeIndex + 1);
    return Request(kCmdAdapterSet, {m_mode});
}

PageStep E1AdapterLogic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    PageStep step;
    switch (reply.Command()) {
        case kCmdAdapterGet:
            // The get starts no wait, so its reply leaves a running set's wait alone.
            if (!r.U8(0, &m_mode))
                return {};
            // An empty reply returned above, so only a reply that carried the mode byte counts as
            // a read.
            MarkRead();
            step.refresh = kRefreshAdapterConfig;
            return step;
        case kCmdAdapterSet:
            // Anything Take does not report as awaited is dropped without touching the running
            // wait.
            if (Take(reply) != Answer::kAwaited)
                return {};
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        case kCmdAdapterStatus: {
            uint32_t asiToE1 = 0, e1ToAsi = 0;
            // The nine status bytes hold the ASI-to-E1 and E1-to-ASI rates as little-endian 32-bit
            // kbit/s at 0 and 4, and the lock bits at 8. The rate strings change only when all
            // three fields arrived.
            if (!r.U32LE(0, &asiToE1) || !r.U32LE(4, &e1ToAsi) || !r.U8(8, &m_lock))
                return {};
            m_asiToE1 = AdapterMbps(asiToE1);
            m_e1ToAsi = AdapterMbps(e1ToAsi);
            step.refresh = kRefreshAdapterStatus;
            return step;
        }
        default:
            return {};
    }
}

PageStep Ds3AdapterLogic::Get() {
    return ReadRequest(kCmdAdapterGet, {});
}

PageStep Ds3AdapterLogic::Set(int asiToDs3, int ds3ToAsi) {
    if (!Read().MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    const auto index = [&](int selection, int param) {
        // Example: selection 3 sends 3; selection -1 after a read of protocol 5 sends 5 again, and
        // before any read sends 0xFF.
        if (selection >= 0 && selection < kProtocols)
            return uint8_t(selection);
        // Set writes only after a complete read or before any: the index read, or the list's "none".
        return Read().NeverRead() ? uint8_t(0xff) : m_params[size_t(param)];
    };
    // 79 zero bytes, with the two indexes placed at 45 and 46.
    std::vector<uint8_t> record(kRecordSize, 0);
    record[kParamsOffset] = index(asiToDs3, 0);
    record[kParamsOffset + 1] = index(ds3ToAsi, 1);
    return Request(kCmdAdapterSet, std::move(record));
}

PageStep Ds3AdapterLogic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    switch (reply.Command()) {
        case kCmdAdapterGet: {
            // Both protocol indexes must have arrived; the rest of the block is taken as far as it came.
            if (Take(reply) != Answer::kAwaited || !r.Has(kParamsOffset, 2))
                return {};
            // The copy length is the Size of the sub-reader, so a reply ending inside the 32-byte
            // block copies only its own bytes, and the rest of m_params keeps its earlier values.
            r.Sub(kParamsOffset, kParamsSize)
                .Bytes(0, r.Sub(kParamsOffset, kParamsSize).Size(), m_params.data());
            // The word after the block, at byte 77, is optional: its read result is not checked,
            // so the read completes without it.
            r.U16LE(kParamsOffset + kParamsSize, &m_word);
            EndRead();
            // The step ends the wait, redraws the two lists and asks for the version as well.
            PageStep step = PageStep::End(kRefreshAdapterConfig);
            step.sendVersion = true;
            return step;
        }
        case kCmdAdapterSet:
            if (Take(reply) != Answer::kAwaited)
                return {};
            Clear();
            return PageStep::End(PageStep::kRefreshNone);
        case kCmdAdapterStatus: {
            uint32_t asiToDs3 = 0, ds3ToAsi = 0;
            if (!r.U32LE(0, &asiToDs3) || !r.U32LE(4, &ds3ToAsi) || !r.U8(8, &m_lock))
                return {};
            m_asiToDs3 = AdapterMbps(asiToDs3);
            m_ds3ToAsi = AdapterMbps(ds3ToAsi);
            PageStep step;
            step.refresh = kRefreshAdapterStatus;
            return step;
        }
        default:
            return {};
    }
}

PageStep AsiDistributorLogic::Set(bool autoSwitch, bool input1) const {
    std::vector<uint8_t> record(kRecordSize, 0);
    // Byte 0 is 0 for automatic switching and 1 for manual; byte 1 is 0 for input 1 and 1 for
    // input 2; the other ten bytes stay zero. No wait starts, so no reply is ever taken as
    // awaited.
    record[0] = autoSwitch ? 0 : 1;
    record[1] = input1 ? 0 : 1;
    return PageStep::Request(kCmdAdapterSet, std::move(record), PageStep::Wait::kNone);
}

PageStep AsiDistributorLogic::HandleReply(const ReplyView& reply) {
    const ByteReader r = reply.Reader();
    PageStep step;
    switch (reply.Command()) {
        case kCmdAdapterGet: {
            uint8_t manual = 0, input = 0;
            if (!r.U8(0, &manual) || !r.U8(1, &input))
                return {};
            m_auto = manual == 0;
            // In automatic mode the input byte is ignored, and m_input2 keeps the manual choice
            // last read.
            if (!m_auto)
                m_input2 = input != 0;
            step.refresh = kRefreshAdapterConfig;
            return step;
        }
        case kCmdAdapterStatus: {
            uint8_t output = 0;
            uint32_t rates[4] = {};
            if (!r.U8(0, &output))
                return {};
            // Four little-endian rates at offsets 1, 5, 9 and 13 fill out the 17-byte status; a
            // short reply returns before anything is stored.
            for (int i = 0; i < 4; ++i)
                if (!r.U32LE(size_t(1 + 4 * i), &rates[i]))
                    return {};
            // An output value above 2 leaves the last one in place.
            if (output <= 2)
                m_output = output;
            // Rates 0 and 1 pair up for input 1 and rates 2 and 3 for input 2, giving text such as
            // "1.500 / 0.000".
            m_rates[0] = AdapterMbps(rates[0]) + " / " + AdapterMbps(rates[1]);
            m_rates[1] = AdapterMbps(rates[2]) + " / " + AdapterMbps(rates[3]);
            step.refresh = kRefreshAdapterStatus;
            return step;
        }
        default:
            return {};
    }
}

}  // namespace nms
