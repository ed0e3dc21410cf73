/*
 * Moves a channel pair's script lines between the device and a list of strings, five lines per
 * packet. Read and Write reset the exchange and send the first request. Each reply then reaches
 * OnReadReply or OnWriteReply, which returns the next packet's request until the last line and
 * sets *done. m_state keeps one direction's replies from acting on the other, and m_next holds the
 * packet in flight.
 */
#include "pages/encoder/magnum_script.h"

#include <cstdio>

namespace nms {
namespace {

constexpr size_t kPairByte = 2;
constexpr size_t kFirstByte = 3;
constexpr size_t kCountByte = 4;
constexpr size_t kLinesAt = 5;

}  // namespace

// Each run of CR and LF ends one line, so blank lines vanish: "a\r\n\r\nb" gives {"a", "b"}. A
// leading line end gives an empty first line, and an empty text gives no lines.
std::vector<std::string> ScriptExchange::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            break;
    }
    return lines;
}

PageStep ScriptExchange::Read(int pair, PageStep::Wait wait) {
    m_pair = pair;
    m_next = 0;
    m_lines.clear();
    m_state = State::kReading;
    return PageStep::Request(kCmdScriptRead, {0, 0, uint8_t(pair), 0}, wait);
}

ReplyNaming ScriptExchange::ReadNaming() const {
    return {kCmdScriptRead, NameField::Payload(int(kPairByte), 0, kMagnumPairs - 1),
            NameField::Payload(int(kFirstByte)), 0, NameGuard::PayloadAbove(int(kCountByte), m_maxLines)};
}

PageStep ScriptExchange::OnReadReply(const ReplyView& reply, bool* done) {
    *done = false;
    if (m_state != State::kReading)
        return {};
    uint8_t pair = 0, first = 0, count = 0;
    if (!reply.U8(kPairByte, &pair) || !reply.U8(kFirstByte, &first) || !reply.U8(kCountByte, &count))
        return {};
    if (pair >= kMagnumPairs || count > m_maxLines) {
        // No store holds that: the chain ends here, nothing shown.
        m_state = State::kIdle;
        return PageStep::End(PageStep::kRefreshNone);
    }
    // The device answers a request past the last line with first >= count: 12 lines come in
    // packets at 0, 5 and 10, and the reply to the request for 15 ends the read. A count of 0 ends
    // it at once with no lines.
    if (first >= count) {
        m_lines.resize(count);
        m_state = State::kIdle;
        *done = true;
        return {};
    }
    if (!reply.Has(int(kLinesAt), kScriptLinesPerPacket * kScriptLineSize))
        return {};
    if (m_lines.size() < count)
        m_lines.resize(count);
    const ByteReader r = reply.Reader();
    for (int k = 0; k < kScriptLinesPerPacket && first + k < count; ++k)
        m_lines[size_t(first + k)] = r.Text(kLinesAt + size_t(k * kScriptLineSize), kScriptLineSize - 1);
    m_next = first + kScriptLinesPerPacket;
    PageStep step =
        PageStep::Request(kCmdScriptRead, {0, 0, uint8_t(m_pair), uint8_t(m_next)}, PageStep::Wait::kNone);
    // Follow-up requests neither start a wait nor check that the device is online.
    step.checkOnline = false;
    return step;
}

std::string ScriptExchange::Text() const {
    std::string text;
    for (const std::string& line : m_lines)
        text += m_keepLineEnds ? line : line + "\r\n";
    return text;
}

bool ScriptExchange::SetText(const std::string& text, std::string* message) {
    std::vector<std::string> lines = SplitLines(text);
    char buffer[96];
    if (int(lines.size()) > m_maxLines) {
        std::snprintf(buffer, sizeof buffer, "The script has %d lines; at most %d fit.", int(lines.size()),
                      m_maxLines);
        *message = buffer;
        return false;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // MaxLineBytes leaves a byte for the zero, plus two for "\r\n" when ends are kept: 177 + 2
        // + 1 = 180. On any failure m_lines stays as it was.
        if (int(lines[i].size()) > MaxLineBytes()) {
            std::snprintf(buffer, sizeof buffer, "Line %d is longer than %d characters.", int(i + 1),
                          MaxLineBytes());
            *message = buffer;
            return false;
        }
        if (m_keepLineEnds)
            lines[i] += "\r\n";
    }
    m_lines = std::move(lines);
    return true;
}

PageStep ScriptExchange::WritePacket(int first, PageStep::Wait wait) {
    std::vector<uint8_t> payload = {0, 0, uint8_t(m_pair), uint8_t(first), uint8_t(m_lines.size())};
    // The zero fill pads every slot, so each line ends in a zero and slots past the last line go
    // out empty.
    payload.resize(payload.size() + kScriptLinesPerPacket * kScriptLineSize, 0);
    for (int k = 0; k < kScriptLinesPerPacket && first + k < int(m_lines.size()); ++k) {
        const std::string& line = m_lines[size_t(first + k)];
        std::copy(line.begin(), line.end(), payload.begin() + long(kLinesAt + size_t(k * kScriptLineSize)));
    }
    m_next = first + kScriptLinesPerPacket;
    PageStep step = PageStep::Request(kCmdScriptWrite, std::move(payload), wait);
    step.checkOnline = wait != PageStep::Wait::kNone;
    return step;
}

PageStep ScriptExchange::Write(int pair, PageStep::Wait wait) {
    m_pair = pair;
    m_state = State::kWriting;
    return WritePacket(0, wait);
}

PageStep ScriptExchange::OnWriteReply(bool* done) {
    *done = false;
    if (m_state != State::kWriting)
        return {};
    // Each acknowledgement sends the next packet: 12 lines end on the third reply, and an empty
    // list sends one packet of count 0 that ends on its reply.
    if (m_next < int(m_lines.size()))
        return WritePacket(m_next, PageStep::Wait::kNone);
    m_state = State::kIdle;
    *done = true;
    return {};
}

}  // namespace nms
