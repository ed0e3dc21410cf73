/*
 * Reads and writes the 13-byte head at the start of a tuner channel record in a byte image. It
 * turns the head's numbers into thousandths texts for a grid row, and it takes an edited row back
 * into the image. It also reads the IP, port and MAC values of the DVB-S/S2 page. A row goes out
 * through ShowTunerRow, which fills TunerRowInputs from the image, and comes back through
 * TakeTunerRow or TakeDvbsRow, which parse the texts, refuse or accept them and write the head
 * plus the optional byte at offset 17. MacTextFromNow reads a file-wide clock pointer that
 * SetMacClock swaps.
 */
#include "pages/receiver/tuner_records.h"

#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {

const std::vector<std::string> kPolarizationList = {"Hor.(18V)", "Ver.(13V)", "Close"};
const std::vector<std::string> kTunerConstellationList = {"16QAM",  "32QAM",  "64QAM",
                                                          "128QAM", "256QAM", "1024QAM"};
const std::vector<std::string> kDvbsConstellationList = {"16QAM",  "32QAM",  "64QAM",
                                                         "128QAM", "256QAM", "1024QAN"};
const std::vector<std::string> kModulationModeList = {"DVB-T", "DVB-T2", "DVB-C", "AUTO"};
const std::vector<std::string> kToneList = {"Close", "Open"};
const std::vector<std::string> kBandwidthList = {"6M", "7M", "8M", "5M", "1.7M"};
const std::vector<std::string> kDiseqcList = {"Close", "A", "B", "C", "D"};
const std::vector<std::string> kDisableList = {"Open", "Close"};

// Layout is little-endian: LNB at bytes 0..3, frequency at 4..7, symbol rate at 8..9, then the
// three selector bytes at 10, 11 and 12. The size check comes first, so a short record leaves
// *head untouched.
bool ReadTunerHead(const std::vector<uint8_t>& image, size_t at, TunerChannelHead* head) {
    const ByteReader r(image);
    if (!r.Has(at, kTunerHeadSize))
        return false;
    head->lnb = r.U32LEOr(at);
    head->frequency = r.U32LEOr(at + 4);
    head->symbolRate = r.U16LEOr(at + 8);
    head->first = r.U8Or(at + 10);
    head->second = r.U8Or(at + 11);
    head->diseqc = r.U8Or(at + 12);
    return true;
}

// Uses the same offsets as ReadTunerHead, so a head that is read and written back gives the same
// 13 bytes.
bool WriteTunerHead(std::vector<uint8_t>& image, size_t at, const TunerChannelHead& head) {
    ByteWriter w(image);
    if (!w.Has(at, kTunerHeadSize))
        return false;
    w.U32LE(at, head.lnb);
    w.U32LE(at + 4, head.frequency);
    w.U16LE(at + 8, head.symbolRate);
    w.U8(at + 10, head.first);
    w.U8(at + 11, head.second);
    w.U8(at + 12, head.diseqc);
    return true;
}

// A record too short to hold a head also counts as empty.
bool IsEmptyTunerRecord(const std::vector<uint8_t>& image, size_t at) {
    TunerChannelHead h;
    if (!ReadTunerHead(image, at, &h))
        return true;
    return h.lnb == 0 || h.frequency == 0 || h.symbolRate == 0;
}

// The buffer holds the largest uint32_t text, 4294967.295, with room to spare.
std::string FormatThousandthsText(uint32_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%03u", value / 1000, value % 1000);
    return text;
}

// Any result of the checked parse other than 1 refuses the text, as does a negative value. max is
// in thousandths, so UINT16_MAX allows up to 65.535.
bool ParseTunerThousandths(const std::string& text, uint32_t max, uint32_t* value) {
    int32_t v = 0;
    if (ParseDecimalTimes1000Checked(text, &v) != 1 || v < 0 || uint32_t(v) > max)
        return false;
    *value = uint32_t(v);
    return true;
}

// A record without a full head gives the default row: empty texts and every selection -1.
TunerRowInputs ShowTunerRow(const std::vector<uint8_t>& image, size_t at, bool hasDisable) {
    TunerRowInputs row;
    TunerChannelHead h;
    if (!ReadTunerHead(image, at, &h))
        return row;
    row.frequency = FormatThousandthsText(h.frequency);
    row.lnb = FormatThousandthsText(h.lnb);
    row.symbol = FormatThousandthsText(h.symbolRate);
    row.selection = {h.first, h.second, h.diseqc, -1};
    // The byte at offset 17 is read only when it lies inside the image; otherwise the fourth
    // selection stays -1.
    if (hasDisable && at + kDvbsDisableOffset < image.size())
        row.selection[3] = image[at + kDvbsDisableOffset];
    return row;
}

namespace {

// overMaximum null: a number text that does not fit refuses the row. Otherwise a text with more than 5
// integer characters is reported there and taken as 0; only a symbol rate above the record's 16 bits
// still refuses the row.
std::string TakeRow(const TunerRowInputs& row, std::vector<uint8_t>& image, size_t at, bool takeDisable,
                    std::vector<std::string>* overMaximum) {
    TunerChannelHead h;
    if (!ReadTunerHead(image, at, &h))
        return {};
    // A text that still shows the received value keeps it, whatever its length.
    auto take = [overMaximum](const std::string& text, uint32_t max, uint32_t* value) {
        if (text == FormatThousandthsText(*value) || ParseTunerThousandths(text, max, value))
            return true;
        int32_t v = 0;
        // A parse result of 1 means the text parsed but was negative or above max, and that
        // refuses the row even when overMaximum is given. Only other results, such as an integer
        // part that is too long, are reported and taken as 0.
        if (!overMaximum || ParseDecimalTimes1000Checked(text, &v) == 1)
            return false;
        overMaximum->push_back(kFrequencyOverMaximumText);
        *value = 0;
        return true;
    };
    // The symbol rate is parsed into a 32-bit copy, so a value above 16 bits is seen and refused
    // before the narrowing cast below.
    uint32_t symbol = h.symbolRate;
    const bool frequency = take(row.frequency, UINT32_MAX, &h.frequency);
    // Both failures, the LNB one included, return the frequency message. The image is still
    // untouched at this point, because the head is written only at the end.
    if (!frequency || !take(row.lnb, UINT32_MAX, &h.lnb))
        return kFrequencyOverMaximumText;
    // 65.535 Msym/s is the most the record holds: a larger rate is refused, not cut.
    if (!take(row.symbol, UINT16_MAX, &symbol))
        return kSymbolOverMaximumText;
    h.symbolRate = uint16_t(symbol);
    // A selector left without a selection writes back the byte it was shown.
    if (row.selection[0] >= 0)
        h.first = uint8_t(row.selection[0]);
    if (row.selection[1] >= 0)
        h.second = uint8_t(row.selection[1]);
    if (row.selection[2] >= 0)
        h.diseqc = uint8_t(row.selection[2]);
    // Its size check cannot fail here: ReadTunerHead already passed the same check at the same
    // offset.
    WriteTunerHead(image, at, h);
    // Example: selection {2, 1, -1, 0} with takeDisable writes first=2 and second=1, keeps diseqc,
    // and sets byte at+17 to 0.
    if (takeDisable && row.selection[3] >= 0 && at + kDvbsDisableOffset < image.size())
        image[at + kDvbsDisableOffset] = uint8_t(row.selection[3]);
    return {};
}

}  // namespace

std::string TakeTunerRow(const TunerRowInputs& row, std::vector<uint8_t>& image, size_t at,
                         bool takeDisable) {
    return TakeRow(row, image, at, takeDisable, nullptr);
}

std::string TakeDvbsRow(const TunerRowInputs& row, std::vector<uint8_t>& image, size_t at, bool takeDisable,
                        std::vector<std::string>* overMaximum) {
    return TakeRow(row, image, at, takeDisable, overMaximum);
}

// The octets come from bytes 0 to 3 in order, first octet first.
std::array<uint8_t, 4> DvbsIpAddress(const std::vector<uint8_t>& block) {
    const ByteReader r(block);
    return {r.U8Or(0), r.U8Or(1), r.U8Or(2), r.U8Or(3)};
}

// The port is bytes 4 and 5, high byte first.
uint16_t DvbsIpPort(const std::vector<uint8_t>& block) {
    return ByteReader(block).U16BEOr(4);
}

// mac must point to six bytes; bytes 00 1A 2B 3C 4D 5E give "00-1a-2b-3c-4d-5e".
std::string FormatMacDashes(const uint8_t* mac) {
    char text[24];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

// Only the character pairs at 0-1, 3-4, 6-7, 9-10, 12-13 and 15-16 are read; whatever stands
// between them is not looked at.
bool ParseMacDashes(const std::string& text, uint8_t* mac) {
    if (text.size() < 17)
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = HexDigitsToByte(text[size_t(3 * i)], text[size_t(3 * i + 1)]);
    return true;
}

// The month gets +1 because tm_mon counts from 0. For example, tm_mon 2, tm_mday 9 and 14:05:07
// give "00-03-09-14-05-07", which ParseMacDashes reads back as bytes 0x00 0x03 0x09 0x14 0x05
// 0x07.
std::string MacTextFromTime(const std::tm& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d-%02d-%02d-%02d", 0, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

namespace {
MacClock g_macClock = nullptr;
}  // namespace

void SetMacClock(MacClock clock) {
    g_macClock = clock;
}

// With no clock set, the current system time is used; localtime_r then converts it to local time.
std::string MacTextFromNow() {
    const std::time_t now = g_macClock ? g_macClock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return MacTextFromTime(local);
}

// Either separator may appear anywhere and any number of times. At least 12 characters must
// remain, and only the first 12 are checked and used, so any text after them is ignored.
bool ParseMacText(const std::string& text, uint8_t* mac) {
    std::string digits;
    for (char c : text)
        if (c != ':' && c != '-')
            digits.push_back(c);
    if (digits.size() < 12 || !IsHexText(std::string_view(digits).substr(0, 12)))
        return false;
    for (int i = 0; i < 6; ++i)
        mac[i] = HexDigitsToByte(digits[size_t(2 * i)], digits[size_t(2 * i + 1)]);
    return true;
}

}  // namespace nms
