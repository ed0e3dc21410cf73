// Pages whose replies place their fields by packet byte (the 7 header bytes first, so packet byte n is
// payload byte n - 7). Each case is a small device that builds its reply byte by byte: every field the page
// reads put at its packet byte with a value of its own, and every byte that carries no field set to 0xEE. The
// page is shown against it (and polled where the reply is a poll's) and must show every field's value. A page
// that reads a field one header further on, or one header short, shows 0xEE-made values or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/page_registry.h"
#include "page_fixture.h"
#include "pagebase/form_template_view.h"
#include "pages/mux/mux_ip_view.h"

namespace nms {
namespace reply_layout_test {

using Bytes = std::vector<uint8_t>;
using test::PageFixture;
using test::SimPacket;
using test::SimReply;

// A reply packet of length bytes (header, payload; no CRC): the header's type, b, c, command and payload
// length, and 0xEE in every other byte.
struct Packet {
    Bytes p;
    Packet(uint8_t command, size_t length, uint8_t b = 1, uint8_t c = 1) : p(length, 0xEE) {
        p[0] = 0, p[1] = 0, p[2] = b, p[3] = c, p[4] = command;
        p[5] = uint8_t((length - 7) >> 8), p[6] = uint8_t(length - 7);
    }
    uint8_t& operator[](size_t at) { return p[at]; }
    void Le16(size_t at, unsigned v) { p[at] = uint8_t(v), p[at + 1] = uint8_t(v >> 8); }
    void Le32(size_t at, unsigned v) { Le16(at, v & 0xFFFF), Le16(at + 2, v >> 16); }
    void Be16(size_t at, unsigned v) { p[at] = uint8_t(v >> 8), p[at + 1] = uint8_t(v); }
    void Be32(size_t at, unsigned v) { Be16(at, v >> 16), Be16(at + 2, v & 0xFFFF); }
    // A text with its terminating zero.
    void Text(size_t at, const std::string& s) {
        std::copy(s.begin(), s.end(), p.begin() + long(at));
        p[at + s.size()] = 0;
    }
    void Zero(size_t from, size_t to) { std::fill(p.begin() + long(from), p.begin() + long(to) + 1, 0); }
};

// The device of a case: the reply to a request (empty: no reply).
using Device = std::function<std::optional<Packet>(const SimPacket&)>;

struct Case {
    const char* what;
    uint16_t type;
    const char* pageClass;
    int pageParam;
    Device device;
    std::vector<std::string> shown;  // texts the page must show after its read
    int pollTimer = 0;               // a poll to fire after the read (its reply among the device's)
    // What the page keeps without showing it, as texts (beside what it shows).
    std::function<std::vector<std::string>(QWidget*)> kept = nullptr;
    const char* press = nullptr;  // the button whose read the case answers (none: the read on show)
};

// Every text the page shows: tree and list rows, edits, labels, combo entries and the current entry.
std::vector<std::string> Texts(QWidget* page) {
    std::vector<std::string> out;
    auto add = [&out](const QString& s) { out.push_back(s.toStdString()); };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                for (int col = 0; col < t->columnCount(); ++col)
                    add((*it)->text(col));
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < l->count(); ++i)
                add(l->item(i)->text());
        } else if (auto* tw = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < tw->rowCount(); ++r)
                for (int col = 0; col < tw->columnCount(); ++col)
                    if (QTableWidgetItem* item = tw->item(r, col))
                        add(item->text());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            add(e->text());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            add(label->text());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(c->itemText(i));
            add("current:" + c->currentText());
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
            add(pe->toPlainText());
        } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
            add(te->toPlainText());
        }
    }
    return out;
}

// ---- the devices, one per page family ----

// The input channel page: the output read (0x22) of channel 1 carries one routed program of two; header
// byte 2 says 16 channels. Other reads answer an empty channel.
std::optional<Packet> InputChannelDevice(const SimPacket& q) {
    if (q.command != 0x22 || q.payload.size() < 2)
        return std::nullopt;
    const uint8_t channel = q.payload[0], index = q.payload[1];
    if (channel != 1 || index != 1) {
        Packet r(0x22, 10, 16, 0);
        r[7] = channel, r[8] = index, r[9] = 0;
        return r;
    }
    // [7] channel, [8] index, [9] count, the record from [10] (263 bytes).
    Packet r(0x22, 10 + 263, 16, 3);
    r[7] = 1, r[8] = 1, r[9] = 2;
    r[10] = 1;  // in output
    r.Text(11, "In One"), r.Text(43, "Out One");
    r.Le16(75, 0x0101), r.Le16(77, 0x0202), r.Le16(79, 0x0303), r.Le16(81, 0x0404), r.Le16(83, 0x0505);
    r.Le16(85, 0x0606);
    r[87] = 1;
    r[88] = 0x1B, r.Le16(89, 0x0707), r.Le16(91, 0x0808);
    r[248] = 1;  // CA count
    r.Le16(249, 0x0B0B), r.Le16(257, 0x0909), r.Le16(265, 0x0A0A);
    r.Zero(251, 256), r.Zero(259, 264), r.Zero(267, 272);
    return r;
}

// The output settings of the multi-output pages at [23..224]: CAS 1 and 3 enabled with their CA system
// ids (big-endian), CAS 2 and 4 not.
void OutputSettings(Packet& r) {
    r[23] = 1, r.Be32(24, 0x0B01);
    r[67] = 0, r.Be32(68, 0x0C02);
    r[111] = 1, r.Be32(112, 0x0D03);
    r[155] = 0, r.Be32(156, 0x0E04);
}

// A multi-output program record from [10] (283 bytes) routed by mask.
void MultiOutputRecord(Packet& r, uint8_t mask) {
    r[10] = mask;
    r.Text(11, "In Two"), r.Text(43, "Out Two");
    r.Le16(75, 0x0111), r.Le16(77, 0x0222), r.Le16(79, 0x0133), r.Le16(81, 0x0244), r.Le16(83, 0x0155);
    r.Le16(85, 0x0266);
    r[87] = 1;
    r.Le16(92, 0x0301), r.Le16(94, 0x0302), r.Le16(96, 0x0303), r.Le16(98, 0x0304);
    r[108] = 0x02, r.Le16(109, 0x0177), r.Le16(111, 0x0288);
    r[265] = 0;  // language flag: default
}

// The multi-output pages (multi-output channel page, IP multiplexer page): the output settings (0x24),
// then channel 0 holds one program, the others none; the IP multiplexer's settings reply names 4 modules
// at [225], and its status (0x40) four bitrates at [8], [12], [16], [20].
std::optional<Packet> MultiOutputDevice(const SimPacket& q) {
    switch (q.command) {
        case 0x24: {
            Packet r(0x24, 226);
            OutputSettings(r);
            r[225] = 4;
            return r;
        }
        case 0x21: {
            const uint8_t channel = q.payload.size() > 0 ? q.payload[0] : 0;
            const uint8_t index = q.payload.size() > 1 ? q.payload[1] : 0;
            if (channel != 0 || index != 0) {
                Packet r(0x21, 10);
                r[7] = channel, r[8] = index, r[9] = 0;
                return r;
            }
            // [7] channel, [8] index, [9] count, the record [10..292].
            Packet r(0x21, 293);
            r[7] = 0, r[8] = 0, r[9] = 1;
            MultiOutputRecord(r, 0x04);  // output C
            return r;
        }
        case 0x40: {
            Packet r(0x40, 24);
            r.Le32(8, 12345), r.Le32(12, 23456), r.Le32(16, 34567), r.Le32(20, 45678);
            return r;
        }
        default:
            return std::nullopt;
    }
}

// The output parameters page, four IP outputs: [7] IP-outputs flag, [8..307] four 75-byte blocks
// {flags, TS ID, network id, bitrate, IP insert, enable, address, port}; the status (0x40) four bitrates.
std::optional<Packet> OutputParamsDevice(const SimPacket& q) {
    if (q.command == 0x40) {
        Packet r(0x40, 24);
        r.Le32(8, 12345), r.Le32(12, 23456), r.Le32(16, 34567), r.Le32(20, 45678);
        return r;
    }
    if (q.command != 0x33)
        return std::nullopt;
    Packet r(0x33, 308);
    r[7] = 1;
    for (unsigned o = 0; o < 4; ++o) {
        const size_t at = 8 + 75 * o;
        r[at] = uint8_t(0x01 << o);
        r.Le16(at + 1, 0x0A11 + 0x10 * o), r.Le16(at + 3, 0x0B12 + 0x10 * o);
        r.Le32(at + 5, 38123 + o), r.Le16(at + 9, 4660 + o);
        r[at + 11] = 1;
        r[at + 12] = 239, r[at + 13] = 1, r[at + 14] = 2, r[at + 15] = uint8_t(3 + o);
        r.Le16(at + 16, 5001 + o);
    }
    return r;
}

// The bitrate monitor of the transcoder: [7] program count, [8..11] bitrate, [12] lock, [13] status,
// channels 1..8 at [14] + 4n.
std::optional<Packet> MonitorDevice(const SimPacket& q) {
    if (q.command != 0x40)
        return std::nullopt;
    Packet r(0x40, 46);
    r[7] = 9, r.Le32(8, 23456), r[12] = 1, r[13] = 0x3C;
    for (unsigned n = 0; n < 8; ++n)
        r.Le16(14 + 4 * n, 1001 + 111 * n);
    return r;
}

// A PID bitmap from packet byte at: PIDs 0x11, 0x100 and 0x1FFF.
void Bitmap(Packet& r, size_t at) {
    r.Zero(at, at + 1023);
    r[at + 0x11 / 8] |= uint8_t(0x80 >> (0x11 % 8));
    r[at + 0x100 / 8] |= uint8_t(0x80 >> (0x100 % 8));
    r[at + 1023] |= 0x01;
}

// The PID filter of the four-channel modulator: [7] channel echo, the bitmap from [8].
std::optional<Packet> PidFilterDevice(const SimPacket& q) {
    if (q.command != 0x37 || q.payload.empty())
        return std::nullopt;
    Packet r(0x37, 8 + 1024);
    r[7] = q.payload[0];
    Bitmap(r, 8);
    return r;
}

// The PID monitor: the bitmap at [7..1030].
std::optional<Packet> PidMonitorDevice(const SimPacket& q) {
    if (q.command != 0x70)
        return std::nullopt;
    Packet r(0x70, 1031);
    Bitmap(r, 7);
    return r;
}

// The PID pass-through table of the four-output modulator: [7] selector echo, [8] count, entries of
// {input byte, old PID, new PID} (big-endian) from [9].
std::optional<Packet> PidForwardDevice(const SimPacket& q) {
    if (q.command != 0x35)
        return std::nullopt;
    Packet r(0x35, 9 + 10);
    r[7] = 0, r[8] = 2;
    r[9] = 0x05, r.Be16(10, 0x0123), r.Be16(12, 0x0456);
    r[14] = 0x0A, r.Be16(15, 0x1234), r.Be16(17, 0x0789);
    return r;
}

// The segmented pass-through table, 6-byte entries: [7] offset, [9] total, [11] segment length, the segment
// from [13]: count 2, entries {input - 1, mask, old PID, new PID}.
std::optional<Packet> SegmentDevice(const SimPacket& q) {
    if (q.command != 0x35)
        return std::nullopt;
    Packet r(0x35, 13 + 14);
    r.Be16(7, 0), r.Be16(9, 14), r.Be16(11, 14);
    r.Be16(13, 2);
    r[15] = 4, r[16] = 0x05, r.Be16(17, 0x0123), r.Be16(19, 0x0456);
    r[21] = 63, r[22] = 0x08, r.Be16(23, 0x1ABC), r.Be16(25, 0x0DEF);
    return r;
}

// The same table on the modular chassis, 8-byte entries: [8] module count, [15] offset, [17] total, [19]
// segment length, the segment from [21].
std::optional<Packet> ChassisSegmentDevice(const SimPacket& q) {
    if (q.command != 0x35)
        return std::nullopt;
    Packet r(0x35, 21 + 18);
    r[8] = 3;
    r.Be16(15, 0), r.Be16(17, 18), r.Be16(19, 18);
    r.Be16(21, 2);
    r.Be16(23, 4), r.Be16(25, 0x0A01), r.Be16(27, 0x0123), r.Be16(29, 0x0456);
    r.Be16(31, 63), r.Be16(33, 0x0800), r.Be16(35, 0x1ABC), r.Be16(37, 0x0DEF);
    return r;
}

// The 16-QAM routing page's chassis: the configuration (0x24: module count [8], settings [23..222], a word
// [223..224]) and channel 6 holding one program (0x21: channel [15..16], index [17], count [18], the
// record [19..304]); the other channels none.
std::optional<Packet> Qam16Device(const SimPacket& q) {
    if (q.command == 0x24) {
        Packet r(0x24, 225);
        r[8] = 3;
        r.Zero(23, 224);
        return r;
    }
    if (q.command != 0x21 || q.payload.size() < 11)
        return std::nullopt;
    const unsigned channel = unsigned(q.payload[8] << 8 | q.payload[9]);
    if (channel != 5) {
        Packet r(0x21, 19);
        r.Be16(15, channel), r[17] = q.payload[10], r[18] = 0;
        return r;
    }
    Packet r(0x21, 305);
    r.Be16(15, channel), r[17] = 0, r[18] = 1;
    r.Zero(19, 304);
    r.Le32(19, 0x00000004);  // QAM 3
    r.Text(23, "In Three"), r.Text(55, "Out Three");
    r.Le16(87, 0x0121), r.Le16(89, 0x0232), r.Le16(91, 0x0143), r.Le16(93, 0x0254), r.Le16(95, 0x0165);
    r.Le16(97, 0x0276);
    r[99] = 1;
    r.Le16(104, 0x0311), r.Le16(106, 0x0312), r.Le16(108, 0x0313), r.Le16(110, 0x0314);
    r[120] = 0x04, r.Le16(121, 0x0187), r.Le16(123, 0x0298);
    return r;
}

// A section with its CRC-32/MPEG-2 appended.
Bytes WithCrc(Bytes s) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : s) {
        crc ^= uint32_t(byte) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    s.insert(s.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return s;
}

// A PAT section: transport_stream_id 0x0ACE, programs 0x0101 (PMT PID 0x0100) and 0x0202 (PMT PID 0x0200).
Bytes PatSection() {
    return WithCrc(
        {0x00, 0xB0, 0x11, 0x0A, 0xCE, 0xC1, 0x00, 0x00, 0x01, 0x01, 0xE1, 0x00, 0x02, 0x02, 0xE2, 0x00});
}

// The PSI/SI editor of the modular chassis: the PAT reply (39) names the module count at [8] and carries the
// section from [16]; the other tables are not there (empty replies).
std::optional<Packet> ChassisPsiDevice(const SimPacket& q) {
    if (q.command == 39) {
        const Bytes pat = PatSection();
        // [7] the channel asked for (request byte 8), [8] the module count, the section from [16].
        Packet r(39, 16 + pat.size());
        r[7] = q.payload.size() > 8 ? q.payload[8] : 0;
        r[8] = 2;
        std::copy(pat.begin(), pat.end(), r.p.begin() + 16);
        return r;
    }
    if (q.command == 41) {
        // [7] channel, [8] slot, no section.
        Packet r(41, 12);
        r[7] = q.payload.size() > 0 ? q.payload[0] : 0;
        r[8] = q.payload.size() > 1 ? q.payload[1] : 0;
        return r;
    }
    if (q.command == 45 || q.command == 47 || q.command == 43)
        return Packet(q.command, 7);
    return std::nullopt;
}

// A NIT section of network 0x4321 named "Net Two" (network_name_descriptor), no transport streams.
Bytes NitSection() {
    return WithCrc({0x40, 0xF0, 0x16, 0x43, 0x21, 0xC1, 0x00, 0x00, 0xF0, 0x09, 0x40,
                    0x07, 'N',  'e',  't',  ' ',  'T',  'w',  'o',  0xF0, 0x00});
}

// The NIT editor of the modular chassis: [7] the channel asked for, the section from [8]; one section of one.
std::optional<Packet> ChassisNitDevice(const SimPacket& q) {
    if (q.command != 0x2F)
        return std::nullopt;
    const Bytes nit = NitSection();
    // [7] the channel asked for, the section from [8].
    Packet r(0x2F, 8 + nit.size(), 1, 1);
    r[7] = q.payload.empty() ? 0 : q.payload[0];
    std::copy(nit.begin(), nit.end(), r.p.begin() + 8);
    return r;
}

// The IP multiplexer page keeps the status bitrates off the form.
std::vector<std::string> KeptBitrates(QWidget* page) {
    std::vector<std::string> out;
    if (auto* ip = qobject_cast<Cmuxip*>(page))
        for (int n = 0; n < 4; ++n)
            out.push_back(ip->BitrateText(n).toStdString());
    return out;
}

// The script page of the Magnum encoders: 0x62 answers [9] pair, [10] first line, [11] line count, five
// lines of 180 bytes at [12..911]; the script has 7 lines.
std::optional<Packet> ScriptDevice(const SimPacket& q) {
    if (q.command != 0x62 || q.payload.size() < 4)
        return std::nullopt;
    const uint8_t first = q.payload[3];
    Packet r(0x62, 912);
    r[9] = q.payload[2], r[10] = first, r[11] = 7;
    r.Zero(12, 911);
    for (int k = 0; k < 5 && first + k < 7; ++k)
        r.Text(12 + 180 * size_t(k), "line-" + std::to_string(first + k) + "\r\n");
    return r;
}

// The lines of the script page's text.
std::vector<std::string> ScriptLines(QWidget* page) {
    std::vector<std::string> out;
    for (auto* edit : page->findChildren<QPlainTextEdit*>())
        for (const QString& line : edit->toPlainText().split('\n'))
            out.push_back(line.trimmed().toStdString());
    return out;
}

std::vector<Case> Cases() {
    return {
        {"input channel page, output read",
         0x2101,
         "CMuxChannelView",
         0,
         InputChannelDevice,
         {"Channel 16", "1 Out One", "Service ID:514", "PMT PID:0x404", "PCR PID:0x606", "PID:0x808",
          "CA system id: 0xb0b", "CA PID: 0xa0a"}},
        {"multi-output channel page, settings and program",
         0x2101,
         "Cmuxchannel2",
         33,
         MultiOutputDevice,
         {"1 In Two", "Service ID:273", "PMT PID:0x133", "PCR PID:0x155", "PID:0x177", "1 Out Two",
          "Service ID:546", "PMT PID:0x244", "PCR PID:0x266", "PID:0x288", "CA system id: 0xb01",
          "ECM PID: 0x301", "CA system id: 0xd03", "ECM PID: 0x303"}},
        {"IP multiplexer page, settings with module count, program, status",
         0x4117,
         "Cmuxip",
         98,
         MultiOutputDevice,
         {"Output Channel D", "1 In Two", "Service ID:273", "PMT PID:0x133", "PCR PID:0x155", "PID:0x177",
          "1 Out Two", "Service ID:546", "PMT PID:0x244", "PCR PID:0x266", "PID:0x288", "CA system id: 0XB01",
          "ECM PID: 0x301", "CA system id: 0XD03", "ECM PID: 0x303", "12.345", "23.456", "34.567", "45.678"},
         64,
         KeptBitrates},
        {"output parameters page, four IP outputs and status",
         0x2125,
         "CMuxMiscView",
         20,
         OutputParamsDevice,
         {"0a11", "0b12",    "038.123", "4660", "5001",    "0a21",   "0b22",   "038.124",
          "4661", "5002",    "0a31",    "0b32", "038.125", "4662",   "5003",   "0a41",
          "0b42", "038.126", "4663",    "5004", "12.345",  "23.456", "34.567", "45.678"},
         64},
        {"bitrate monitor of the transcoder",
         0x1401,
         "CMuxMonitorView",
         86,
         MonitorDevice,
         {"23.456", "Lock Bitrate(mbps)3c", "CH-1 1.001", "CH-8 1.778"},
         66},
        {"PID filter with a channel echo",
         0x4144,
         "CMuxPidFilterView",
         15,
         PidFilterDevice,
         {"11", "100", "1fff"}},
        {"PID monitor", 0x3101, "CpidMonitor", 0, PidMonitorDevice, {"11", "100", "1fff"}},
        {"PID pass-through with a selector echo",
         0x4144,
         "CMuxPidForwardView",
         66,
         PidForwardDevice,
         {"10", "123", "456", "1234", "789", "(1) (3) ", "(2) (4)"}},
        {"segmented pass-through, 6-byte entries",
         0x4154,
         "CMuxPidForwardView1",
         17,
         SegmentDevice,
         {"5", "64", "123", "456", "1ABC", "DEF", "1,3,", "4,"}},
        {"segmented pass-through of the chassis",
         0x4153,
         "CMuxPidForwardView1",
         102,
         ChassisSegmentDevice,
         {"5", "64", "123", "456", "1ABC", "DEF", "1,10,12,", "12,"}},
        {"16-QAM routing page",
         0x4153,
         "Cqam16",
         102,
         Qam16Device,
         {"QAM-12", "09-12", "Channel 6", "1 In Three", "Service ID:289", "PMT PID:0x143", "PCR PID:0x165",
          "Mpeg2 Audio:0x187", "1 Out Three", "Service ID:562", "PMT PID:0x254", "PCR PID:0x276",
          "Mpeg2 Audio:0x298", "CA-1 ECM PID:0x311", "CA-4 ECM PID:0x314"}},
        {"PSI/SI editor of the chassis, PAT",
         0x4153,
         "CMuxPsiView",
         102,
         ChassisPsiDevice,
         {"Channel-8", "transport_stream_id(16bits)0x:0ace", "program_number(16bits)0x:0101",
          "program_number(16bits)0x:0202"}},
        {"NIT editor of the chassis",
         0x4153,
         "CMuxNitEditView",
         102,
         ChassisNitDevice,
         {"4321", "Net Two", "current:Channel A"}},
        {"script page of the Magnum encoders",
         0x1808,
         "Cmagnum_cmd4",
         0,
         ScriptDevice,
         {"line-0", "line-4", "line-5", "line-6"},
         0,
         ScriptLines,
         "Get"},
    };
}

TEST(ReplyLayoutTest, EveryPageReadsItsReplyFieldsAtTheirPacketBytes) {
    RegisterBuiltPages();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        PageFixture fx(c.type);
        std::unique_ptr<CFormTemplateView> page(CreatePage(c.pageClass, nullptr));
        ASSERT_TRUE(page);
        const Device device = c.device;
        const auto answer = [&device](const SimPacket& q) -> std::optional<SimReply> {
            std::optional<Packet> r = device(q);
            if (!r)
                return std::nullopt;
            return SimReply{q.command, Bytes(r->p.begin() + 7, r->p.end()), r->p[2], r->p[3]};
        };
        fx.Bind(page.get(), c.pageParam);
        fx.Pump(answer);
        if (c.press) {
            for (auto* button : page->findChildren<QPushButton*>())
                if (button->text() == c.press)
                    button->click();
            fx.Pump(answer);
        }
        if (c.pollTimer) {
            EXPECT_TRUE(fx.FireTimer(page.get(), c.pollTimer));
            fx.Pump(answer);
        }
        EXPECT_EQ(fx.Events().Count("Operation timeout"), 0);
        std::vector<std::string> texts = Texts(page.get());
        if (c.kept) {
            const std::vector<std::string> kept = c.kept(page.get());
            texts.insert(texts.end(), kept.begin(), kept.end());
        }
        for (const std::string& want : c.shown)
            EXPECT_TRUE(std::find(texts.begin(), texts.end(), want) != texts.end()) << "not shown: " << want;
    }
}

}  // namespace reply_layout_test
}  // namespace nms
