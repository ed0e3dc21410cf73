/*
 * Describes and drives the output form of ASI encoders: a field table covering identifiers, mux
 * boxes, bitrate and every model's RF blocks, a per-model Layout that picks which of those keys
 * are in use, and the read and write of the device's output settings. All fields live in one byte
 * image, m_image: a common block at 0, a QAM block at kEncoderImageQam and an RF block at
 * kEncoderImageRf, so fields of different standards may share offsets as long as Layout never uses
 * them together. Bind sets the kind, channel count and standard first; a Get reply is checked by
 * Whole, may change the kind through KindOf, and is copied piece by piece into the image by
 * TakeGetReply. Set collects the inputs into that image and SetPayload cuts a model-sized payload
 * from it, while status replies fill lamps and bitrate extremes that Get and Bind reset.
 */
#include "pages/encoder/encoder_output_logic.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"
#include "pages/modulator/qam_mod_block.h"

namespace nms {

// Set compares a failed field's message with this text to show identifier errors in a box
// captioned "Warning".
const char* const kTsOnidMessage = "TS and Original Network ID should be 0-9,a-f or A-F!";
const char* const kOutputBitrateMessage = "Output bitrate error!";
const char* const kWrongFrequencyMessage = "wrong frequency !";
const char* const kMacMessage = "MAC error,please input correct MAC address!";

namespace {

using K = EncoderOutputKind;

// Maps each page parameter to the model kind whose form and payload rules the logic applies;
// FindVariant does the lookup.
constexpr EncoderOutputVariant kVariants[] = {
    {2, K::kPlain}, {80, K::kMagnum4}, {81, K::kMagnum8}, {82, K::kCount82}, {87, K::kCount87},
    {88, K::kRf88}, {89, K::kDual89},  {24, K::kRf24},    {85, K::kRf85},
};

// Image offsets of the QAM and RF blocks; field offsets inside those blocks are added to them.
constexpr int kQ = kEncoderImageQam;
constexpr int kR = kEncoderImageRf;

// Formats kbps as Mbps with three decimals: 12345 gives "12.345", 500 gives "0.500".
std::string Thousandths(uint32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u", v / 1000, v % 1000);
    return text;
}

// A refusal carries the field's own message, which the form shows for that field.
FieldResult Refused(const std::string& message) {
    FieldResult r;
    r.ok = false;
    r.message = message;
    return r;
}

// The identifiers: hexadecimal text of at most four digits (empty is 0).
FieldResult ParseId(const FieldDef& f, const FieldInput& in) {
    // "1A2F" gives 0x1A2F; "12345" is refused for length and "12G" for its character.
    if (!IsHexText(in.text) || in.text.size() > 4)
        return Refused(f.message);
    FieldResult r;
    r.value = HexTextToUInt32(in.text);
    return r;
}

// Accepts only digits with at most one point, so "12.5" passes while "1.2.3" and "-1" fail; empty
// text passes this check.
bool DigitsAndOnePoint(const std::string& text) {
    int points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    return points <= 1;
}

// Power and the DVB-C attenuation of the counted modulator: dB with one decimal, carried in tenths.
FieldResult ParseTenths(const FieldDef& f, const FieldInput& in) {
    // The checked conversion must report 1 and the value, in tenths, must not exceed the field's
    // maximum: "12.5" becomes 12500 thousandths and then 125, and "12.57" also gives 125 because
    // the division truncates.
    int32_t thousandths = 0;
    if (!DigitsAndOnePoint(in.text) || ParseDecimalTimes1000Checked(in.text, &thousandths) != 1 ||
        thousandths / 100 > f.Max())
        return Refused(f.message);
    FieldResult r;
    r.value = thousandths / 100;
    return r;
}

// The inverse of ParseTenths for display: 125 gives "12.5", 7 gives "0.7".
std::string FormatTenths(const FieldDef&, int64_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", int(v / 10), int(v % 10));
    return text;
}

// The MAC of the IP output: six hexadecimal pairs at 0, 3, .. 15, whatever stands between them. The
// device takes whatever the operator typed: a character that is missing counts as "0", one that is not a
// hexadecimal digit as the digit 0.
FieldResult ParseMacPairs(const FieldDef&, const FieldInput& in) {
    const std::string& t = in.text;
    // Positions past the end of the text read as '0', so "12:34" yields the bytes 0x12, 0x34 and
    // then four zero bytes.
    auto at = [&t](size_t i) { return i < t.size() ? t[i] : '0'; };
    FieldResult r;
    for (size_t i = 0; i < 6; ++i)
        r.bytes.push_back(HexPairToByte(at(3 * i), at(3 * i + 1)));
    return r;
}

using fields::Decimal;

// A checkbox stored as the bits of mask in the byte at offset.
FieldDef Check(std::string key, std::string label, int offset, uint32_t mask) {
    return fields::Flag(std::move(key), std::move(label), offset, mask);
}

FieldDef List(const char* key, const char* label, int offset, std::vector<Choice> choices) {
    return fields::ListData(key, label, offset, std::move(choices));
}

// Values run from 0 in listed order, so in kFec "1/2" is 0 and "7/8" is 4; the device's codes are
// these positions.
std::vector<Choice> Indexed(std::initializer_list<const char*> texts) {
    std::vector<Choice> out;
    uint32_t i = 0;
    for (const char* t : texts)
        out.push_back({t, i++});
    return out;
}

// A two-byte little-endian identifier shown and parsed as hexadecimal through ParseId.
FieldDef Id(const char* key, const char* label, int offset) {
    FieldDef f = Decimal(key, label, offset, Wire::kU16LE);
    f.codec = Codec::kHex;
    f.message = kTsOnidMessage;
    f.parse = ParseId;
    return f;
}

// A four-byte little-endian frequency kept in kHz and shown in MHz; the caller picks the refusal
// message.
FieldDef Frequency(const char* key, const char* label, int offset, const char* message) {
    FieldDef f = Decimal(key, label, offset, Wire::kU32LE);
    f.codec = Codec::kKhzAsMhz;
    f.message = message;
    return f;
}

// Two bytes of tenths of a dB; the message's 6553 is the largest whole dB that 65535 tenths can
// hold.
FieldDef Tenths(const char* key, const char* label, int offset) {
    FieldDef f = Decimal(key, label, offset, Wire::kU16LE);
    f.message = IntegerRangeMessage(0, 6553);
    f.parse = ParseTenths;
    f.format = FormatTenths;
    return f;
}

// A two-byte symbol rate under the shared symbol-rate codec and its character message.
FieldDef SymbolRate(const char* key, int offset) {
    FieldDef f = Decimal(key, "Symbol:", offset, Wire::kU16LE);
    f.codec = Codec::kSymbolRate;
    f.message = kSymbolRateCharacters;
    return f;
}

// An attenuation entered in half-dB steps, with one message for bad characters and one for a value
// off the step.
FieldDef HalfStep(const char* key, const char* label, int offset) {
    FieldDef f = Decimal(key, label, offset);
    f.codec = Codec::kHalfStepDb;
    f.message = kAttCharacters;
    f.stepMessage = kAttStep;
    return f;
}

const std::vector<Choice> kDvbtConstellations = Indexed({"QPSK", "16QAM", "64QAM"});
const std::vector<Choice> kFec = Indexed({"1/2", "2/3", "3/4", "5/6", "7/8"});
const std::vector<Choice> kGuard = Indexed({"1/32", "1/16", "1/8", "1/4"});
const std::vector<Choice> kBandwidth = Indexed({"8M", "7M", "6M"});
const std::vector<Choice> kTransmode = Indexed({"2K", "8K"});
const std::vector<Choice> kCloseOpen = Indexed({"Close", "Open"});
const std::vector<Choice> kDtmbModes = Indexed(
    {"4QAM-NR,LDPC0.8", "4QAM,LDPC0.4", "4QAM,LDPC0.6", "4QAM,LDPC0.8", "16QAM,LDPC0.4", "16QAM,LDPC0.6",
     "16QAM,LDPC0.8", "32QAM,LDPC0.8", "64QAM,LDPC0.4", "64QAM,LDPC0.6", "64QAM,LDPC0.8"});
const std::vector<Choice> kCarrier = Indexed({"Single-carrier", "Multi-carrier"});
const std::vector<Choice> kInterleave = Indexed({"240", "720"});
const std::vector<Choice> kFrame =
    Indexed({"420 Fixed", "595 Fixed", "945 Fixed", "420 Variational", "945 Variational"});
const std::vector<Choice> kSingleFreq = Indexed({"MFN", "SFN"});
const std::vector<Choice> kPilot = Indexed({"Non-Frequency", "Frequency"});

// Collect checks fields in this order, so the first failing one is the one reported; key prefixes
// group the blocks: "q." the QAM block of 24 and 85, "t." DVB-T, "c." DVB-C of 88, "d." DTMB, "x."
// the dual-output 89.
FieldTable BuildTable() {
    FieldTable t;
    // The identifiers are checked first, then the boxes, the bitrate and the RF fields of the model.
    t.push_back(Id("tsId", "TS ID:0X", 2));
    t.push_back(Id("netId", "NET. ID:0X", 4));
    t.push_back(Id("x.tsId1", "TS ID-1:0X", kR + 38));
    t.push_back(Id("x.netId1", "NET. ID-1:0X", kR + 46));
    t.push_back(Check("sdt", "SDT", 0, 0x01));
    t.push_back(Check("nit", "NIT", 0, 0x02));
    t.push_back(Check("cat", "CAT", 0, 0x04));
    for (int n = 1; n <= kEncoderChannels; ++n) {
        char caption[16];
        // Channels 1 to 9 read "1 MUX" to "9 MUX", from 10 on the space is dropped, as in "10MUX".
        std::snprintf(caption, sizeof caption, n <= 9 ? "%d MUX" : "%dMUX", n);
        // Channels 1 to 8 are the bits of byte 1 and channels 9 on those of byte 17, bit (n-1)%8:
        // channel 10 is byte 17, mask 0x02.
        t.push_back(Check("mux" + std::to_string(n), caption, n <= 8 ? 1 : 17, 1u << ((n - 1) % 8)));
    }
    // The total output bitrate at offset 9, held in kbps and shown in Mbps.
    FieldDef bitrate = Decimal("bitrate", "Total Bitrate:", 9, Wire::kU32LE);
    bitrate.codec = Codec::kKbpsAsMbps;
    bitrate.message = kOutputBitrateMessage;
    t.push_back(bitrate);

    // DVB-C of 24 and 85: the QamModBlock.
    FieldDef qAtt = QamAttField(kQ);
    // The shared QAM field builders supply offsets and codecs at kQ; only the key and label are
    // replaced with this page's names.
    qAtt.key = "q.att";
    qAtt.label = "ATT:";
    t.push_back(qAtt);
    FieldDef qFreq = QamFrequencyField(kQ);
    qFreq.key = "q.freq";
    qFreq.label = "Frequency:";
    t.push_back(qFreq);
    t.push_back(SymbolRate("q.symbol", kQ + 6));
    FieldDef qConst = QamConstellationField(kQ, FiveConstellations());
    qConst.key = "q.constellation";
    qConst.label = "Modulation Mode";
    t.push_back(qConst);
    // The IP output of 85 in DVB-C, in the output block.
    FieldDef ip = Decimal("ip", "IP Address", 18, Wire::kBytes);
    ip.length = 4;
    ip.control = Control::kIpAddress;
    ip.codec = Codec::kDottedIp;
    t.push_back(ip);
    FieldDef port = Decimal("port", "Port:", 22, Wire::kU16BE);
    t.push_back(port);
    FieldDef mac = Decimal("mac", "MAC Adress:", 24, Wire::kBytes);
    mac.length = 6;
    mac.codec = Codec::kMac;
    mac.parse = ParseMacPairs;
    mac.macSeparator = '-';
    t.push_back(mac);

    // DVB-T of 24, 85 and 88.
    t.push_back(List("t.rfOutput", "RF Output:", kR + 4, kCloseOpen));
    t.push_back(List("t.constellation", "Constellation:", kR + 7, kDvbtConstellations));
    t.push_back(List("t.guard", "Guard Interval", kR + 8, kGuard));
    t.push_back(List("t.transmode", "Transmode:", kR + 13, kTransmode));
    t.push_back(List("t.bandwidth", "Bandwith:", kR + 15, kBandwidth));
    t.push_back(List("t.fec", "FEC", kR + 16, kFec));
    t.push_back(Frequency("t.freq", "Frequency:", kR, kFrequencyOverMaximum));
    t.push_back(Tenths("t.power", "Power:", kR + 5));

    // DVB-C of 88.
    t.push_back(List("c.constellation", "Constellation:", kR + 8, FiveConstellations()));
    // A single-choice list whose value is 8; Set also writes this entry for DVB-C whether or not
    // it is selected.
    t.push_back(List("c.bandwidth", "Bandwith:", kR + 11, {{"8M", 8}}));
    t.push_back(Frequency("c.freq", "Frequency:", kR, kFrequencyOverMaximum));
    t.push_back(SymbolRate("c.symbol", kR + 6));
    t.push_back(Tenths("c.att", "ATT(Db):", kR + 4));

    // DTMB of 24 and 88.
    t.push_back(Frequency("d.freq", "Frequency:", kR, kFrequencyOverMaximum));
    t.push_back(Tenths("d.power", "Power:", kR + 5));
    t.push_back(List("d.mode", "Constellation:", kR + 7, kDtmbModes));
    t.push_back(List("d.frame", "Frame Mode:", kR + 8, kFrame));
    t.push_back(List("d.inverse", "Inverse Freq.", kR + 12, kCloseOpen));
    t.push_back(List("d.interleave", "Interleav:", kR + 13, kInterleave));
    t.push_back(List("d.pilot", "Single-Carrier Pilot:", kR + 14, kPilot));
    t.push_back(List("d.carrier", "Carrier Mode:", kR + 15, kCarrier));
    t.push_back(List("d.single", "Single Freq.:", kR + 16, kSingleFreq));

    // The two RF outputs of 89.
    t.push_back(Frequency("x.freq1", "Frequency-1:", kR + 14, kWrongFrequencyMessage));
    t.push_back(HalfStep("x.att1", "ATT-1(Db):", kR + 30));
    t.push_back(Check("x.nit1", "NIT 1", kR + 34, 0x04));
    t.push_back(Check("x.rf1", "RF 1", kR + 2, 0x01));
    t.push_back(Frequency("x.freq2", "Frequency-2:", kR + 18, kWrongFrequencyMessage));
    t.push_back(HalfStep("x.att2", "ATT-2(Db):", kR + 31));
    t.push_back(Id("x.tsId2", "TS ID-2:0X", kR + 40));
    t.push_back(Id("x.netId2", "NET. ID-2:0X", kR + 48));
    t.push_back(Check("x.nit2", "NIT 2", kR + 35, 0x04));
    t.push_back(Check("x.rf2", "RF 2", kR + 2, 0x02));
    // The x.t, x.c and x.d fields overlap from kR + 3 on, like the single-output ones, and Layout
    // uses only one of these groups at a time.
    t.push_back(List("x.t.constellation", "Constellation:", kR + 3, kDvbtConstellations));
    t.push_back(List("x.t.guard", "Guard Interval", kR + 4, kGuard));
    t.push_back(List("x.t.transmode", "Transmode:", kR + 9, kTransmode));
    t.push_back(List("x.t.bandwidth", "Bandwith:", kR + 11, kBandwidth));
    t.push_back(List("x.t.fec", "FEC", kR + 12, kFec));
    t.push_back(List("x.c.constellation", "Constellation:", kR + 3, FiveConstellations()));
    t.push_back(SymbolRate("x.c.symbol", kR + 6));
    t.push_back(List("x.d.mode", "Constellation:", kR + 3, kDtmbModes));
    t.push_back(List("x.d.inverse", "Inverse Freq.", kR + 6, kCloseOpen));
    t.push_back(List("x.d.carrier", "Carrier Mode:", kR + 9, kCarrier));
    t.push_back(List("x.d.interleave", "Interleav:", kR + 7, kInterleave));
    t.push_back(List("x.d.frame", "Frame Mode:", kR + 4, kFrame));
    t.push_back(List("x.d.pilot", "Single-Carrier Pilot:", kR + 8, kPilot));
    t.push_back(Tenths("x.d.power", "Power:", kR));
    return t;
}

// Callers pass keys that BuildTable defines; the index FindField returns is used as it is.
const FieldDef& Def(const char* key) {
    const FieldTable& t = EncoderOutputTable();
    return t[size_t(FindField(t, key))];
}

bool IsRfKind(K k) {
    // Only these kinds offer a standard, and only for them does Layout report one.
    return k == K::kRf24 || k == K::kRf85 || k == K::kRf88 || k == K::kDual89;
}

// Where the pieces of the image lie in a model's payload.
struct Piece {
    // Byte offset in the reply payload where the piece starts.
    int payload;
    // Image offset where the piece is copied to.
    int image;
    // Number of bytes copied.
    int size;
};

}  // namespace

const EncoderOutputVariant& EncoderOutputVariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

const FieldTable& EncoderOutputTable() {
    // Built once on first use and shared by every logic instance.
    static const FieldTable table = BuildTable();
    return table;
}

std::string WorkingTimeText(uint32_t seconds) {
    char text[96];
    // Days wrap at 999; 90061 seconds gives "Working:001Day01Hour01Min.01Sec.".
    std::snprintf(text, sizeof text, "Working:%03uDay%02uHour%02uMin.%02uSec.", (seconds / 86400) % 999,
                  seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string GeneratedMacText(int month, int day, int hour, int minute, int second) {
    char text[32];
    // The first pair is always 00 and the rest are the time parts: (3, 7, 9, 5, 2) gives
    // "00-03-07-09-05-02".
    std::snprintf(text, sizeof text, "%02d-%02d-%02d-%02d-%02d-%02d", 0, month, day, hour, minute, second);
    return text;
}

std::string SecondFrequencyText(const std::string& first, std::optional<EncoderStandard> standard,
                                int bandwidthIndex) {
    // The second frequency is the first plus one channel width, 8 unless DVB-T uses bandwidth
    // index 1 (7M) or 2 (6M) as in kBandwidth: "474" with DVB-T and index 1 gives "481".
    int step = 8;
    if (standard == EncoderStandard::kDvbt && bandwidthIndex == 1)
        step = 7;
    else if (standard == EncoderStandard::kDvbt && bandwidthIndex == 2)
        step = 6;
    return std::to_string(int64_t(ParseFirstNumber(first)) + step);
}

EncoderOutputLogic::EncoderOutputLogic() {
    // Until a page binds its own parameter, the logic acts as the plain kind with type code 0.
    Bind(2, 0);
}

// Resets everything tied to a model: the bitrate extremes, the status display, the default channel
// count and the default standard.
void EncoderOutputLogic::Bind(int pageParam, uint16_t typeCode) {
    m_kind = EncoderOutputVariantOf(pageParam).kind;
    m_type = typeCode;
    m_extremesKnown = false;
    m_status = EncoderStatusDisplay();
    switch (m_kind) {
        case K::kMagnum8:
        case K::kCount82:
        case K::kCount87:
        case K::kRf85:
        case K::kDual89:
            m_channels = 8;
            break;
        case K::kRf88:
            m_channels = 12;
            break;
        default:
            m_channels = 4;
    }
    // Kinds without a standard keep -1, which Standard turns into no standard; 24 and 85 start on
    // DVB-T, 88 and 89 on DTMB.
    m_standard = -1;
    if (m_kind == K::kRf24 || m_kind == K::kRf85)
        m_standard = int(EncoderStandard::kDvbt);
    if (m_kind == K::kRf88 || m_kind == K::kDual89)
        m_standard = int(EncoderStandard::kDtmb);
    // A missing standard (-1) is written as 0 in the image's standard byte.
    m_image.Bytes()[kEncoderImageStandard] = uint8_t(std::max(m_standard, 0));
}

std::optional<EncoderStandard> EncoderOutputLogic::Standard() const {
    // Only 0 to 2 name a standard, so -1 or an unknown byte from a reply means none.
    if (m_standard < 0 || m_standard > 2)
        return std::nullopt;
    if (m_kind == K::kRf85 && m_standard == int(EncoderStandard::kDtmb))
        return EncoderStandard::kDtmb;  // shown, but the model has no DTMB fields
    return EncoderStandard(m_standard);
}

// Only 24 and 85 write the standard into the image, since SetSize and SetPayload read that byte to
// decide which block they send; other kinds keep it in m_standard alone.
void EncoderOutputLogic::SelectStandard(EncoderStandard standard) {
    m_standard = int(standard);
    if (m_kind == K::kRf24 || m_kind == K::kRf85)
        m_image.Bytes()[kEncoderImageStandard] = uint8_t(standard);
}

// Builds captions, visible channels, input lamp and caption, and the ordered list of field keys in
// use, all from the kind, channel count and standard.
EncoderOutputLayout EncoderOutputLogic::Layout() const {
    EncoderOutputLayout l;
    for (int n = 1; n <= kEncoderChannels; ++n)
        l.channelCaption[size_t(n - 1)] = "CH" + std::to_string(n);
    auto showChannels = [&l](int from, int to) {
        for (int n = from; n <= to; ++n)
            l.channel[size_t(n - 1)] = true;
    };
    l.inputCaption = "ASI 1";
    const std::optional<EncoderStandard> standard = Standard();
    switch (m_kind) {
        case K::kPlain:
            showChannels(1, 4);
            l.inputLamp = true;
            break;
        case K::kMagnum4:
            showChannels(1, 4);
            break;
        case K::kMagnum8:
            showChannels(1, 8);
            break;
        case K::kCount82:
            if (m_channels == 4) {
                // Four channels use the places (and bits) of channels 5 to 8 under the captions 1 to 4.
                showChannels(5, 8);
                for (int n = 5; n <= 8; ++n)
                    l.channelCaption[size_t(n - 1)] = "CH" + std::to_string(n - 4);
            } else {
                showChannels(1, m_channels);
            }
            // The 82 shows an input lamp except with 12 channels, when the lamps of its channels 9
            // to 12 use that status byte.
            l.inputLamp = m_channels != 12;
            break;
        case K::kCount87:
            // Rounds the channel count up to a multiple of four, capped at kEncoderChannels: 5
            // channels show 8 places, 3 show 4.
            showChannels(1, std::min(kEncoderChannels, (m_channels + 3) / 4 * 4));
            l.inputCaption = "ASI IN";
            l.inputLamp = m_channels == 8;
            break;
        case K::kRf88:
            showChannels(1, m_channels);
            l.inputCaption = "ASI IN";
            l.inputLamp = m_channels < 9;
            break;
        case K::kDual89:
            showChannels(1, m_channels);
            break;
        case K::kRf24:
            showChannels(1, 4);
            l.inputLamp = true;
            break;
        case K::kRf85:
            showChannels(1, 8);
            // Only the 85 in DVB-C takes an IP input, which also brings in the IP, port and MAC
            // fields below.
            if (standard == EncoderStandard::kDvbc) {
                l.inputLamp = true;
                l.inputCaption = "IP IN";
                l.ipGroup = true;
            }
            break;
    }
    if (IsRfKind(m_kind))
        l.standard = standard;

    auto use = [&l](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            l.used.push_back(k);
    };
    // The 89 edits its identifiers as those of output 1; Set copies them into the common block's
    // tsId and netId.
    if (m_kind == K::kDual89)
        use({"x.tsId1", "x.netId1"});
    else
        use({"tsId", "netId"});
    const bool dvbt = standard == EncoderStandard::kDvbt;
    const bool dtmb = standard == EncoderStandard::kDtmb;
    // The 89 in DVB-T or DTMB uses none of the three table boxes, and 24 and 88 in DVB-T drop CAT.
    if (!(m_kind == K::kDual89 && (dvbt || dtmb))) {
        use({"sdt", "nit"});
        if (!(dvbt && (m_kind == K::kRf24 || m_kind == K::kRf88)))
            use({"cat"});
    }
    // Mux boxes follow the visible channels, so the 82 with four channels uses mux5 to mux8.
    for (int n = 1; n <= kEncoderChannels; ++n)
        if (l.channel[size_t(n - 1)])
            l.used.push_back("mux" + std::to_string(n));
    if (m_kind != K::kRf88 && m_kind != K::kDual89)
        use({"bitrate"});
    // Without a standard no RF fields are in use.
    if (!standard)
        return l;

    // The single-output RF kinds; the 85 in DTMB gets no RF fields because only 24 and 88 have the
    // d. group.
    const bool single = m_kind == K::kRf24 || m_kind == K::kRf85 || m_kind == K::kRf88;
    if (single && dvbt)
        use({"t.rfOutput", "t.constellation", "t.guard", "t.transmode", "t.bandwidth", "t.fec", "t.freq",
             "t.power"});
    if ((m_kind == K::kRf24 || m_kind == K::kRf85) && standard == EncoderStandard::kDvbc)
        use({"q.att", "q.freq", "q.symbol", "q.constellation"});
    if (l.ipGroup)
        use({"ip", "port", "mac"});
    if (m_kind == K::kRf88 && standard == EncoderStandard::kDvbc)
        use({"c.constellation", "c.bandwidth", "c.freq", "c.symbol", "c.att"});
    if ((m_kind == K::kRf24 || m_kind == K::kRf88) && dtmb)
        use({"d.freq", "d.power", "d.mode", "d.frame", "d.inverse", "d.interleave", "d.pilot", "d.carrier",
             "d.single"});
    // In DVB-C the 89 sends a second frequency without a second attenuation or identifiers; in the
    // other standards the whole second output appears only with 8 channels.
    if (m_kind == K::kDual89) {
        use({"x.freq1", "x.att1"});
        if (standard == EncoderStandard::kDvbc) {
            use({"x.freq2", "x.c.constellation", "x.c.symbol"});
        } else {
            use({"x.nit1", "x.rf1"});
            if (m_channels == 8)
                use({"x.freq2", "x.att2", "x.tsId2", "x.netId2", "x.nit2", "x.rf2"});
            if (dvbt)
                use({"x.t.constellation", "x.t.guard", "x.t.transmode", "x.t.bandwidth", "x.t.fec"});
            else
                use({"x.d.mode", "x.d.inverse", "x.d.carrier", "x.d.interleave", "x.d.frame", "x.d.pilot",
                     "x.d.power"});
        }
    }
    return l;
}

PageStep EncoderOutputLogic::Get(std::optional<int>) {
    // Each read restarts the bitrate extremes that status replies track.
    m_extremesKnown = false;
    return ReadRequest(kCmdEncoderOutputGet, std::vector<uint8_t>(8, 0), PageStep::Wait::kBeginShort);
}

int EncoderOutputLogic::SetSize() const {
    // Payload sizes in bytes for each kind; for 24 and 85 the image's standard byte decides: 1
    // gives 69, 0 or 2 give 101, anything else 46.
    switch (m_kind) {
        case K::kCount87:
            return 53;
        case K::kRf88:
            return 108;
        case K::kDual89:
            return 100;
        case K::kRf24:
        case K::kRf85: {
            const uint8_t s = m_image.Bytes()[kEncoderImageStandard];
            return s == 1 ? 69 : (s == 0 || s == 2) ? 101 : 46;
        }
        default:
            return 45;
    }
}

std::vector<uint8_t> EncoderOutputLogic::SetPayload() const {
    // Bytes not copied from the image stay 0, such as the 8 leading bytes of the 87 and 88.
    std::vector<uint8_t> out(size_t(SetSize()), 0);
    const std::vector<uint8_t>& img = m_image.Bytes();
    // Copies size image bytes starting at from into the payload at at.
    auto put = [&](int at, int from, int size) { std::copy_n(img.begin() + from, size, out.begin() + at); };
    switch (m_kind) {
        case K::kCount87:
        case K::kRf88:
            // The 87 and 88 place the 45-byte common block after 8 leading bytes, so the 88's RF
            // block starts at 8 + 45 = 53.
            put(8, 0, 45);
            if (m_kind == K::kRf88)
                put(53, kR, kEncoderRfSize);
            break;
        case K::kDual89:
            put(0, 0, 45);
            put(45, kR, kEncoderRfSize);
            break;
        case K::kRf24:
        case K::kRf85:
            put(0, 0, 46);
            // The block follows from the size SetSize chose, that is from the standard byte.
            if (out.size() == 69)
                put(46, kQ, kEncoderQamSize);
            else if (out.size() == 101)
                put(46, kR, kEncoderRfSize);
            break;
        default:
            put(0, 0, 45);
    }
    return out;
}

PageStep EncoderOutputLogic::Set(const FormInputs& inputs, std::optional<int>) {
    // The warning flag is cleared first, so it reflects only this attempt.
    m_warningBox = false;
    const FieldTable& table = EncoderOutputTable();
    PageStep refused;
    // Collect validates inputs in table order and writes them into the image; on failure
    // m_failedField indexes the refused field.
    if (!Collect(table, inputs, m_image, &refused)) {
        m_warningBox = table[size_t(m_failedField)].message == kTsOnidMessage;
        if (m_warningBox)
            refused.caption = "Warning";
        return refused;
    }
    const std::optional<EncoderStandard> standard = Standard();
    if ((m_kind == K::kRf24 || m_kind == K::kRf85) && standard == EncoderStandard::kDvbc)
        m_image.Bytes()[size_t(kQ + 9)] = 0;  // the encoders modulate Annex-A only
    if (m_kind == K::kRf88 && standard == EncoderStandard::kDvbc) {
        // The bandwidth list's only entry, selected or not: index 0, 8 MHz.
        m_image.Bytes()[size_t(kR + 10)] = 0;
        m_image.Bytes()[size_t(kR + 11)] = 8;
    }
    if (m_kind == K::kDual89) {
        // The first output's identifiers, as the form shows them, are the output block's too.
        m_image.SetValue(Def("tsId"), m_image.Value(Def("x.tsId1")));
        m_image.SetValue(Def("netId"), m_image.Value(Def("x.netId1")));
    }
    // Whatever passed and the forced bytes above go out as one payload cut to the model's size.
    return Request(kCmdEncoderOutputSet, SetPayload(), PageStep::Wait::kBeginShort);
}

EncoderOutputKind EncoderOutputLogic::KindOf(const ReplyView& reply) const {
    // The 12-channel model answers on the RF-85 model's page.
    if (m_kind == K::kRf85 && reply.Reader().U8Or(0, 0xff) == 8)
        return K::kRf88;
    return m_kind;
}

// Checks that the reply holds every byte TakeGetReply copies: the 88 needs 8 + 45 + kEncoderRfSize
// bytes, the plain kinds 45.
bool EncoderOutputLogic::Whole(const ReplyView& reply) const {
    const ByteReader p = reply.Reader();
    size_t need = 45;
    switch (KindOf(reply)) {
        case K::kCount87:
            need = 8 + 45;
            break;
        case K::kRf88:
            need = 8 + 45 + kEncoderRfSize;
            break;
        case K::kDual89:
            need = 45 + kEncoderRfSize;
            break;
        case K::kRf24:
        case K::kRf85: {
            // The standard byte says which block follows, and Set writes that block back.
            uint8_t standard = 0;
            if (!p.U8(45, &standard))
                return false;
            // 1 brings the QAM block, 0 the RF block, 2 the RF block only on the 24; any other
            // value, including 2 on the 85, needs just the 46 common bytes.
            need = standard == 1                                              ? 46 + kEncoderQamSize
                   : (standard == 0 || (standard == 2 && m_kind == K::kRf24)) ? 46 + kEncoderRfSize
                                                                              : 46;
            break;
        }
        default:
            break;
    }
    return p.Has(0, need);
}

void EncoderOutputLogic::TakeGetReply(const ReplyView& reply) {
    const ByteReader p = reply.Reader();
    std::vector<Piece> pieces;
    // A reply can switch the bound kind from 85 to 88 here, and all later layout, status and
    // payload rules follow the new kind.
    m_kind = KindOf(reply);
    switch (m_kind) {
        case K::kCount87:
        case K::kRf88: {
            // A count outside the kind's accepted values (1 to kEncoderChannels for the 87, 4, 8
            // or 12 for the 88) leaves the current channel count.
            const int count = p.U8Or(0, 0);
            if (m_kind == K::kCount87 && count >= 1 && count <= kEncoderChannels)
                m_channels = count;
            if (m_kind == K::kRf88 && (count == 4 || count == 8 || count == 12))
                m_channels = count;
            if (m_kind == K::kRf88 && p.Has(1, 1))
                m_standard = p.U8Or(1);
            pieces = {{8, 0, 45}};
            if (m_kind == K::kRf88)
                pieces.push_back({53, kR, kEncoderRfSize});
            break;
        }
        case K::kDual89:
            // A B() of 12 gives 12 channels, any other value 8; C() becomes the standard.
            m_channels = reply.B() == 12 ? 12 : 8;
            m_standard = reply.C();
            pieces = {{0, 0, 45}, {45, kR, kEncoderRfSize}};
            break;
        case K::kRf24:
        case K::kRf85: {
            pieces = {{0, 0, 46}};
            if (p.Has(45, 1)) {
                const uint8_t s = p.U8Or(45);
                // Any byte is stored, and Standard treats values above 2 as no standard.
                m_standard = s;
                if (s == 1)
                    pieces.push_back({46, kQ, kEncoderQamSize});
                else if (s == 0 || (s == 2 && m_kind == K::kRf24))
                    pieces.push_back({46, kR, kEncoderRfSize});
            }
            break;
        }
        case K::kCount82:
            // A B() of 4 or 12 is taken as the channel count, anything else gives 8.
            m_channels = (reply.B() == 4 || reply.B() == 12) ? reply.B() : 8;
            pieces = {{0, 0, 45}};
            break;
        default:
            pieces = {{0, 0, 45}};
    }
    // Whole only (Whole): every piece arrived.
    for (const Piece& piece : pieces)
        m_image.Load(p.Sub(size_t(piece.payload), size_t(piece.size)), size_t(piece.image));
}

PageStep EncoderOutputLogic::HandleReply(const ReplyView& reply) {
    const int command = reply.Command();
    if (command == kCmdEncoderStatus) {
        TakeStatus(reply);
        PageStep s;
        s.refresh = kRefreshStatus;
        return s;
    }
    // Only a reply that Take reports as awaited goes further; others return an empty step.
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (command == kCmdEncoderOutputGet) {
        // A reply without everything Set writes back takes nothing: the read ends unfinished, as with an
        // empty one.
        if (Whole(reply)) {
            TakeGetReply(reply);
            // The running time is read from image bytes 13 to 16 after the reply was loaded.
            m_status.working = WorkingTimeText(m_image.Reader().U32LEOr(13));
        } else {
            Missed();
        }
        // The read ends either way, and the form redraws everything including layout and status
        // and asks for the version.
        EndRead();
        PageStep s = PageStep::End(unsigned(PageStep::kRefreshAll) | kRefreshLayout | kRefreshStatus);
        s.sendVersion = true;
        return s;
    }
    // Any other awaited reply, such as the answer to Set, ends the step without redrawing.
    Clear();
    return PageStep::End(PageStep::kRefreshNone);
}

void EncoderOutputLogic::TakeStatus(const ReplyView& reply) {
    const ByteReader p = reply.Reader();
    EncoderStatusDisplay& d = m_status;
    // Lamps not set by this status stay at -1.
    d.lamps.fill(-1);
    uint32_t kbps = 0;
    // The current rate at byte 1 is in kbps; rates of 5000, 7000 and then 6000 leave max "7.000"
    // and min "5.000".
    if (p.U32LE(1, &kbps)) {
        d.bitrate = Thousandths(kbps);
        if (!m_extremesKnown || m_max < kbps)
            m_max = kbps;
        if (!m_extremesKnown || kbps < m_min)
            m_min = kbps;
        m_extremesKnown = true;
        d.max = Thousandths(m_max);
        d.min = Thousandths(m_min);
    }
    // Lamps from a status byte: bit set shows `setShows` (1 green, 0 red).
    auto lamps = [&](int at, int firstLamp, int count, int firstBit, int setShows) {
        // A missing byte leaves those lamps at -1; lamps(5, 0, 4, 0, 1) maps bits 0 to 3 of byte 5
        // to lamps 0 to 3, a set bit giving 1.
        uint8_t bits = 0;
        if (!p.U8(size_t(at), &bits))
            return;
        for (int i = 0; i < count; ++i)
            d.lamps[size_t(firstLamp + i)] = (bits >> (firstBit + i) & 1) ? setShows : 1 - setShows;
    };
    // The input lamp sits right after the channel lamps.
    constexpr int kInput = kEncoderChannels;
    switch (m_kind) {
        case K::kPlain:
        case K::kMagnum4:
            lamps(5, 0, 4, 0, 1);
            lamps(5, kInput, 1, 4, 1);
            break;
        case K::kMagnum8:
        case K::kRf24:
            // Here a set channel bit shows 0, while bit 0 of byte 6 lights the input lamp with 1
            // and bit 1 lamp 8.
            lamps(5, 0, 8, 0, 0);
            lamps(6, kInput, 1, 0, 1);
            lamps(6, 8, 1, 1, 1);
            break;
        case K::kCount82:
            lamps(5, 0, 8, 0, 0);
            if (m_channels == 12)
                lamps(6, 8, 4, 4, 0);
            else
                lamps(6, kInput, 1, 0, 0);
            break;
        case K::kRf85:
        case K::kDual89:
            lamps(5, 0, 8, 0, 0);
            lamps(6, kInput, 1, 0, 0);
            lamps(6, 8, 1, 1, 0);
            break;
        case K::kCount87:
        case K::kRf88: {
            lamps(18, 0, 8, 0, 0);
            if (m_channels >= 9)
                lamps(19, 8, 8, 0, 0);
            else
                lamps(7, kInput, 1, 0, 1);
            uint32_t seconds = 0;
            uint8_t code = 0, code2 = 0;
            // The working line is prefixed with byte 5 in hex, or with byte 7 and then byte 5 for
            // 9 channels or more: 0x1a gives "1a,Working:...", replacing the text HandleReply
            // wrote.
            if (p.U32LE(13, &seconds) && p.U8(5, &code) && (m_channels < 9 || p.U8(7, &code2))) {
                char prefix[16];
                if (m_channels < 9)
                    std::snprintf(prefix, sizeof prefix, "%02x,", code);
                else
                    std::snprintf(prefix, sizeof prefix, "%02x%02x,", code2, code);
                d.working = prefix + WorkingTimeText(seconds);
            }
            break;
        }
    }
    // Joins count four-byte rates starting at at with "+", each as Mbps, such as "1.000+2.500".
    auto rates = [&p](int at, int count) {
        std::string line;
        for (int i = 0; i < count; ++i) {
            if (i)
                line += "+";
            line += Thousandths(p.U32LEOr(size_t(at + 4 * i)));
        }
        return line;
    };
    // The 89 shows output 2's rate at byte 49 in place of the tracked maximum, and a line of 8
    // rates from byte 9.
    if (m_kind == K::kDual89) {
        d.maxCaption = "BitRate2:";
        if (p.Has(49, 4))
            d.max = Thousandths(p.U32LEOr(49));
        if (p.Has(9, 32))
            d.statusLine = rates(9, 8);
    }
    // A type code of 0x1855 with 48 bytes at 22 gives a 12-rate line, which replaces the 89's line
    // if both apply.
    if (m_type == 0x1855 && p.Has(22, 48))
        d.statusLine = rates(22, 12);
}

}  // namespace nms
