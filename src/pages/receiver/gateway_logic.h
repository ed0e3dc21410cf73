// The IP-ASI gateway's configuration block (102 bytes) and the eight-channel ASI-to-IP gateway's channel
// records (8 x 124 bytes), the forms they show and take back with their checks, and the gateways' status
// replies. Plain logic: the pages lay out the controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/page_step.h"
#include "pages/receiver/read_write_logic.h"

namespace nms {

constexpr int kIpAsiGatewayBlockSize = 102;  // IpAsiGatewayBlock
constexpr int kAsi2IpRecordSize = 124;       // Asi2IpChannelRecord
constexpr int kAsi2IpChannels = 8;
constexpr int kAsi2IpBlockSize = kAsi2IpRecordSize * kAsi2IpChannels;  // 992
constexpr int kGatewayPollMs = 1500;
constexpr const char* kGatewayPortMessage = "Port range should be between 0-65535!";
constexpr const char* kGatewayMacMessage = "MAC error,please input correct MAC address!";

using IpBytes = std::array<uint8_t, 4>;

// "a.b.c.d" without leading zeros, each part 0-255; false otherwise.
bool ParseDottedText(const std::string& text, IpBytes* address);
std::string DottedText(const IpBytes& address);
// "%d.%03d" of kbit/s.
std::string KbpsText(uint32_t kbps);

// What both gateway pages share: the block read with 0x58 and written with 0x59 (byte offset of the
// block in the read reply, the wait of both requests) and whether it was read.
class GatewayBlockLogic : public ReadWriteLogic {
public:
    static constexpr uint8_t kCmdGatewayRead = 0x58;
    static constexpr uint8_t kCmdGatewayWrite = 0x59;

    GatewayBlockLogic(size_t blockSize, size_t replyOffset, PageStep::Wait wait)
        : ReadWriteLogic(kCmdGatewayRead, kCmdGatewayWrite, wait),
          m_block(blockSize, 0),
          m_replyOffset(replyOffset) {}

    bool HasRead() const { return m_blockRead; }
    const std::vector<uint8_t>& Block() const { return m_block; }
    // A 0x58 reply: false (nothing changes) when shorter than the block (Fits).
    bool ReadReply(const ReplyView& reply);
    bool Fits(const ReplyView& reply) const override {
        return reply.Reader().Has(m_replyOffset, m_block.size());
    }

    // The write of the block as the form was last stored into it.
    PageStep Write() { return ReadWriteLogic::Write(WritePayload()); }
    // The read's reply takes the block and shows it (kRefreshAll) and asks for the version; the write's
    // ends the wait. A late one is shown and starts nothing. Empty for a reply the page does not take.
    PageStep HandleReply(const ReplyView& reply) override;

protected:
    virtual std::vector<uint8_t> WritePayload() const { return m_block; }

    std::vector<uint8_t> m_block;

private:
    size_t m_replyOffset;
    bool m_blockRead = false;
};

// ---- IP-ASI gateway ----

struct IpAsiGatewayForm {
    IpBytes destination{}, input{}, local{}, gateway{}, mask{}, input2{};
    std::string destinationPort, inputPort, input2Port, sourcePort, mac;
    bool outputEnable = true, inputEnable = true;
    int mode = -1, protocol = -1;  // list selections, -1: none
};

// The status of both directions with the highest and lowest rate seen since the last Get.
struct GatewayRates {
    std::string current, max = "0", min = "0";
};
struct IpAsiGatewayStatus {
    bool asiToIpLock = false, ipToAsiLock = false;
    uint32_t asiToIp = 0, ipToAsi = 0;
};

class IpAsiGatewayLogic : public GatewayBlockLogic {
public:
    IpAsiGatewayLogic() : GatewayBlockLogic(kIpAsiGatewayBlockSize, 0, PageStep::Wait::kBeginShort) {}
    // Every Get starts the MAX and MIN of both directions over with the next status.
    void RestartRates();
    IpAsiGatewayForm Form() const;
    // The form into the block: the message of the first value that does not fit (nothing stored), or empty.
    std::string Store(const IpAsiGatewayForm& form);
    bool InputOnly() const { return m_block[94] == 1; }
    bool SecondInput() const { return m_block[97] == 1; }
    // A status: the current rates, and MAX and MIN as far as seen since the last Get.
    void TakeStatus(const IpAsiGatewayStatus& status);
    const GatewayRates& Rates(int direction) const { return m_rates[size_t(direction)]; }

private:
    std::array<GatewayRates, 2> m_rates{};
    bool m_rateSeen = false;
};

bool ReadIpAsiGatewayStatus(const ReplyView& reply, IpAsiGatewayStatus* status);
// Updates the texts with a rate; seen: a rate arrived since the last Get (else MAX and MIN restart).
void TrackRate(uint32_t kbps, bool seen, GatewayRates* rates);

// ---- Eight-channel ASI-to-IP gateway ----

struct Asi2IpRow {
    IpBytes ip{};
    std::string port;
    bool enable = false;
};
struct Asi2IpForm {
    std::array<Asi2IpRow, kAsi2IpChannels> rows{};
    IpBytes local{}, gateway{}, mask{};
    std::string sourcePort, mac;
};

// The read reply: a byte, then the eight records; the write: 0, then the records. 20 s waits.
class Asi2IpLogic : public GatewayBlockLogic {
public:
    Asi2IpLogic() : GatewayBlockLogic(kAsi2IpBlockSize, 1, PageStep::Wait::kBegin) {}
    Asi2IpForm Form() const;
    std::string Store(const Asi2IpForm& form);
    // The 0x59 payload: 0, then the records.
    std::vector<uint8_t> BuildSet() const { return WritePayload(); }

protected:
    std::vector<uint8_t> WritePayload() const override;
};

struct Asi2IpStatus {
    uint8_t locks = 0;
    std::array<std::string, kAsi2IpChannels> rates{};
};
bool ReadAsi2IpStatus(const ReplyView& reply, Asi2IpStatus* status);

}  // namespace nms
