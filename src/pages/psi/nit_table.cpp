/*
 * Converts a NitTable's members to NIT sections and back, checks received sections, and loads or
 * saves the five-slot image. Build clears the image and calls BuildNitSections, which fills one
 * 1024-byte slot per call and recurses into the next slot when a row no longer fits, then patches
 * its own last-section byte. ParseNitSections reads the header and network descriptors of slot 0,
 * then hands each slot's transport-stream loop to ParseLoop. ParseLoop stores each row's
 * descriptors and passes delivery descriptors to FormatDeliveryDescriptor for the display columns.
 * ReadNitFile and WriteNitFile move the whole 5120-byte image, whatever imageLength says.
 */
#include "pages/psi/nit_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices/atomic_file.h"
#include "devices/byte_io.h"
#include "devices/device_packet.h"
#include "pagebase/text_conversion.h"
#include "platform/chosen_file.h"

namespace nms {

namespace {

// Low 12 bits of a big-endian pair, as in section and loop length fields: {0xF1, 0x23} gives 0x123
// = 291.
int Length12(const uint8_t* at) {
    return ((at[0] & 0x0F) << 8) | at[1];
}

std::string Printf(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Prints count BCD digits, high nibble first, with '.' before digit pointAfter: bytes 03 46 00 00,
// count 8, pointAfter 4 give "0346.0000".
std::string Nibbles(const uint8_t* d, int count, int pointAfter) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i == pointAfter)
            text += '.';
        const int nibble = (i % 2 == 0) ? d[i / 2] >> 4 : d[i / 2] & 0x0F;
        text += std::to_string(nibble);
    }
    return text;
}

void SetLabel(std::string& column, const std::vector<std::string>& table, int code) {
    if (const std::string* label = DeliveryValueLabels::Label(table, code))
        column = *label;
}

// The longest run of whole descriptors from the start of data that fits into limit bytes.
int WholeDescriptorsWithin(const uint8_t* data, int length, int limit) {
    // Example: 600 bytes against a 510 limit keep advancing while the next descriptor's end stays
    // within 510, so a descriptor that would cross the limit is dropped whole.
    if (length <= limit)
        return length;
    int q = 0;
    while (length - q >= 2 && q + 2 + data[q + 1] <= limit)
        q += 2 + data[q + 1];
    return q;
}

// Where the section in slot ends before its CRC: never past the slot.
int SectionBodyEnd(const uint8_t* slot) {
    // 3 + section_length is the total size and the CRC takes the last 4: a length field of 101
    // gives 100. The clamp keeps a damaged length field inside the slot.
    return std::clamp(3 + Length12(slot + 1) - 4, 0, kNitSlotSize);
}

// Whether the descriptors in [from, to) of the reader tile their loop exactly.
bool DescriptorsTile(const ByteReader& r, size_t from, size_t to) {
    size_t q = from;
    while (q < to) {
        uint8_t length = 0;
        // A failed read of the length byte or a descriptor crossing to counts as not tiling, so a
        // loop that ends mid-descriptor is rejected.
        if (q + 2 > to || !r.U8(q + 1, &length) || q + 2 + length > to)
            return false;
        q += 2 + length;
    }
    return true;
}

// Always returns false, so a caller can fail and report the cause in one return statement.
bool Problem(std::string* problem, const std::string& text) {
    if (problem)
        *problem = text;
    return false;
}

}  // namespace

// Each table is indexed by the raw field value decoded in FormatDeliveryDescriptor, so the order
// of its labels matters.
const std::vector<std::string> DeliveryValueLabels::kCableModulation = {"Undefine", "16QAM",  "32QAM",
                                                                        "64QAM",    "128QAM", "256QAM"};
const std::vector<std::string> DeliveryValueLabels::kSatelliteModulation = {"Undefine", "QPSK"};
const std::vector<std::string> DeliveryValueLabels::kTerrestrialConstellation = {"QPSK", "16QAM", "64QAM"};
const std::vector<std::string> DeliveryValueLabels::kPolarization = {
    "Horizontal", "Linear Vertical", "Circular Left Orb", "Circular Right Orb"};
const std::vector<std::string> DeliveryValueLabels::kDeliverySystem = {"Cable", "Satellite", "Terrestrial"};
const std::vector<std::string> DeliveryValueLabels::kBandwidth = {"8MHz", "7MHz", "6MHz"};
const std::vector<std::string> DeliveryValueLabels::kTransmissionMode = {"2k Mode", "8k Mode"};
const std::vector<std::string> DeliveryValueLabels::kGuardInterval = {"1/32", "1/16", "1/8", "1/4"};
const std::vector<std::string> DeliveryValueLabels::kFecRate = {"1/2", "2/3", "3/4", "5/6", "7/8"};

const std::string* DeliveryValueLabels::Label(const std::vector<std::string>& table, int code) {
    if (code < 0 || code >= static_cast<int>(table.size()))
        return nullptr;
    return &table[static_cast<size_t>(code)];
}

int NitTsEntry::DescriptorsLength() const {
    // The cap holds even when the stored length bytes say more, so a caller never copies past the
    // 512-byte array.
    return std::min(Length12(bytes.data()), kNitMaxEntryDescriptors);
}

int NitTsEntry::SetDescriptors(const uint8_t* data, int length) {
    // Clearing first leaves zeros after the new descriptors instead of stale bytes; a negative
    // length stores nothing.
    Clear();
    const int n = std::clamp(length, 0, kNitMaxEntryDescriptors);
    if (n > 0)
        std::memcpy(bytes.data() + 2, data, static_cast<size_t>(n));
    // n is at most 510, so the high byte is 0 or 1 and fits the 12-bit field.
    bytes[0] = static_cast<uint8_t>(n >> 8);
    bytes[1] = static_cast<uint8_t>(n);
    return n;
}

bool NitTable::AddRow(NitTsRow row) {
    if (static_cast<int>(rows.size()) >= kNitMaxTsRows)
        return false;
    rows.push_back(std::move(row));
    return true;
}

bool NitTable::Build() {
    // Starts from a cleared image so slots not reached by this build hold no old section.
    image.Clear();
    imageLength = 0;
    sectionCount = 0;
    if (networkId.empty())
        return false;
    // On failure some slots may already be written, so the whole image is cleared again.
    if (BuildNitSections(0, 0, 0) < 0) {
        image.Clear();
        imageLength = 0;
        sectionCount = 0;
        return false;
    }
    return true;
}

int NitTable::BuildNitSections(int slotIndex, int sectionNumber, int firstRow) {
    // Stops the recursion before Slot would point past the image.
    if (slotIndex >= kNitSlotCount)
        return -1;
    imageLength = 0;
    uint8_t* slot = image.Slot(slotIndex);
    std::memset(slot, 0, kNitSlotSize);
    // table_id 0x40; the 0xF0 high nibble of byte 1 later gets the top bits of section_length ORed
    // in.
    slot[0] = 0x40;
    slot[1] = 0xF0;

    const uint32_t id = HexTextToUInt32(networkId);
    slot[3] = static_cast<uint8_t>(id >> 8);
    slot[4] = static_cast<uint8_t>(id);
    // Version in bits 1-5, reserved bits set and current_next_indicator 1: version 3 gives 0xC7.
    slot[5] = static_cast<uint8_t>(((version & 0x1F) << 1) | 0xC1);
    // slotIndex and sectionNumber advance together, so byte 6 is this section's number; byte 7
    // starts as the last section number and is patched if more sections follow.
    slot[6] = static_cast<uint8_t>(slotIndex);
    slot[7] = static_cast<uint8_t>(sectionNumber);
    slot[8] = 0xF0;
    slot[9] = 0;

    const int nameLength = std::min(static_cast<int>(networkName.size()), kNitMaxNameLength);
    // Every section starts with the network name descriptor, tag 0x40, truncated to 128 bytes.
    slot[10] = 0x40;
    slot[11] = static_cast<uint8_t>(nameLength);
    std::memcpy(slot + 12, networkName.data(), static_cast<size_t>(nameLength));
    int p = 12 + nameLength;

    if (networkDescriptorsOn) {
        const int count = std::min(static_cast<int>(networkDescriptors.size()), kNitMaxNetworkDescriptors);
        for (int k = 0; k < count; ++k) {
            uint8_t data[kNitMaxNetworkDescriptorHex / 2];
            const int length = HexTextToBytes(networkDescriptors[static_cast<size_t>(k)].text, data);
            // Room for this descriptor, the loop length and the CRC.
            if (p + 2 + length + 2 + 4 > kNitSlotSize)
                return -1;
            slot[p++] = networkDescriptors[static_cast<size_t>(k)].tag;
            slot[p++] = static_cast<uint8_t>(length);
            std::memcpy(slot + p, data, static_cast<size_t>(length));
            p += length;
        }
    }
    // The network loop length counts the name descriptor and all descriptors after byte 10.
    const int descriptorsLength = p - 10;
    slot[8] = static_cast<uint8_t>(0xF0 | (descriptorsLength >> 8));
    slot[9] = static_cast<uint8_t>(descriptorsLength);

    const int loopAt = p;
    slot[p++] = 0xF0;
    slot[p++] = 0x00;

    int last = sectionNumber;
    for (int i = firstRow; i < static_cast<int>(rows.size()); ++i) {
        const NitTsRow& row = rows[static_cast<size_t>(i)];
        const int d = row.entry.DescriptorsLength();
        // Six bytes of entry header, the descriptors and the CRC must all still fit in this slot.
        if (p + 6 + d + 4 > kNitSlotSize) {
            // Rows are never split: the rest goes into the next section, and five sections are all.
            if (sectionNumber >= kNitSlotCount - 1)
                return -1;
            last = BuildNitSections(slotIndex + 1, sectionNumber + 1, i);
            if (last < 0)
                return -1;
            // last comes back from the deepest section, so every earlier section records the same
            // last section number.
            slot[7] = static_cast<uint8_t>(last);
            break;
        }
        const uint32_t tsId = HexTextToUInt32(row.columns[0]);
        const uint32_t onId = HexTextToUInt32(row.columns[1]);
        slot[p++] = static_cast<uint8_t>(tsId >> 8);
        slot[p++] = static_cast<uint8_t>(tsId);
        slot[p++] = static_cast<uint8_t>(onId >> 8);
        slot[p++] = static_cast<uint8_t>(onId);
        slot[p++] = static_cast<uint8_t>(0xF0 | (d >> 8));
        slot[p++] = static_cast<uint8_t>(d);
        std::memcpy(slot + p, row.entry.Descriptors(), static_cast<size_t>(d));
        p += d;
    }
    const int loopLength = p - loopAt - 2;
    slot[loopAt] = static_cast<uint8_t>(0xF0 | (loopLength >> 8));
    slot[loopAt + 1] = static_cast<uint8_t>(loopLength);

    // The section length counts everything after byte 2 up to the CRC's end: with p = 100 it is
    // 101, and the section is 104 bytes.
    slot[1] = static_cast<uint8_t>(slot[1] | ((p + 1) >> 8));
    slot[2] = static_cast<uint8_t>(p + 1);
    AppendCrc32(slot, p);
    // Each call resets imageLength, but the outermost call finishes last, so it ends as section
    // 0's size.
    imageLength = p + 4;
    ++sectionCount;
    return last;
}

bool NitTable::SectionFits(const uint8_t* data, int received, std::string* problem) {
    // A negative received count is read as no bytes at all.
    const ByteReader r(data, received > 0 ? size_t(received) : 0);
    uint8_t tableId = 0;
    uint16_t lengthField = 0;
    if (!r.U8(0, &tableId) || !r.U16BE(1, &lengthField))
        return Problem(problem, Printf("only %d bytes arrived", static_cast<int>(r.Size())));
    if (tableId != 0x40)
        return Problem(problem, Printf("it is not a NIT section (table_id 0x%02X)", tableId));
    // The declared total is checked against the received bytes and the slot size before any loop
    // is walked.
    const size_t total = 3 + (lengthField & 0x0FFF);
    if (!r.Has(0, total)) {
        return Problem(problem, Printf("it declares %d bytes but %d arrived", static_cast<int>(total),
                                       static_cast<int>(r.Size())));
    }
    if (total > size_t(kNitSlotSize))
        return Problem(problem, Printf("it is longer than %d bytes", kNitSlotSize));
    // Header, both loop lengths and the CRC.
    if (total < 16)
        return Problem(problem, "it is too short for a NIT section");
    const size_t end = total - 4;
    const size_t descriptorsEnd = 10 + (r.U16BEOr(8) & 0x0FFF);
    // The two-byte transport-stream loop length must also fit before the CRC.
    if (descriptorsEnd + 2 > end || !DescriptorsTile(r, 10, descriptorsEnd))
        return Problem(problem, "its network descriptors run past their loop");
    const size_t loopEnd = descriptorsEnd + 2 + (r.U16BEOr(descriptorsEnd) & 0x0FFF);
    if (loopEnd > end)
        return Problem(problem, "its transport stream loop runs past the section");
    for (size_t pos = descriptorsEnd + 2; pos < loopEnd;) {
        const size_t entryEnd = pos + 6 + (r.U16BEOr(pos + 4) & 0x0FFF);
        // pos + 6 > loopEnd catches a trailing entry too short for its six-byte header.
        if (pos + 6 > loopEnd || entryEnd > loopEnd)
            return Problem(problem, "a transport stream entry runs past its loop");
        if (!DescriptorsTile(r, pos + 6, entryEnd))
            return Problem(problem, "a transport stream descriptor runs past its entry");
        pos = entryEnd;
    }
    return true;
}

void NitTable::ParseNitSections() {
    if (!image.HasSection(0))
        return;
    const uint8_t* slot = image.Slot(0);
    const int bodyEnd = SectionBodyEnd(slot);
    // The id comes back as four lower-case hex digits, whatever form networkId had before.
    networkId = Printf("%04x", (slot[3] << 8) | slot[4]);
    version = (slot[5] >> 1) & 0x1F;
    networkDescriptors.clear();
    rows.clear();

    // The network loop is cut at the CRC so a wrong loop length cannot read past the section.
    const int end = std::min(10 + Length12(slot + 8), bodyEnd);
    int pos = 10;
    while (end - pos >= 2) {
        const int tag = slot[pos];
        const int length = slot[pos + 1];
        if (pos + 2 + length > end)
            break;
        const uint8_t* data = slot + pos + 2;
        // The name descriptor replaces networkName; any other tag becomes a hexadecimal row, with
        // at most 8 rows and 127 data bytes each.
        if (tag == 0x40) {
            networkName.assign(reinterpret_cast<const char*>(data),
                               static_cast<size_t>(std::min(length, kNitMaxNameLength)));
        } else if (static_cast<int>(networkDescriptors.size()) < kNitMaxNetworkDescriptors) {
            NetworkDescriptorRow row;
            row.tag = static_cast<uint8_t>(tag);
            for (int k = 0; k < std::min(length, kNitMaxNetworkDescriptorHex / 2); ++k)
                row.text += Printf("%02X", data[k]);
            networkDescriptors.push_back(std::move(row));
            // The flag is set only when a descriptor is stored; otherwise it keeps its previous
            // value.
            networkDescriptorsOn = true;
        }
        pos += 2 + length;
    }
    // The transport-stream loop length sits right after the network loop.
    ParseLoop(slot, 10 + Length12(slot + 8), bodyEnd);

    // Later sections add their rows only; a fifth section is never read back.
    for (int k = 1; k < kNitSlotCount - 1 && image.HasSection(k); ++k) {
        const uint8_t* next = image.Slot(k);
        ParseLoop(next, 10 + Length12(next + 8), SectionBodyEnd(next));
    }
}

void NitTable::ParseLoop(const uint8_t* slot, int loopAt, int bodyEnd) {
    if (loopAt + 2 > bodyEnd)
        return;
    const int end = std::min(loopAt + 2 + Length12(slot + loopAt), bodyEnd);
    int pos = loopAt + 2;
    // end - pos > 5 requires a full six-byte entry header; rows stop at 100 across all sections.
    while (end - pos > 5 && static_cast<int>(rows.size()) < kNitMaxTsRows) {
        NitTsRow row;
        row.columns[0] = Printf("%04x", (slot[pos] << 8) | slot[pos + 1]);
        row.columns[1] = Printf("%04x", (slot[pos + 2] << 8) | slot[pos + 3]);
        // The entry's declared length is clamped to what remains of the loop.
        const int d = std::min(Length12(slot + pos + 4), end - pos - 6);
        const uint8_t* descriptors = slot + pos + 6;
        row.entry.SetDescriptors(descriptors,
                                 WholeDescriptorsWithin(descriptors, d, kNitMaxEntryDescriptors));
        int q = 0;
        // The scan covers all d bytes, including any descriptors too long to be stored; a later
        // delivery descriptor overwrites the columns of an earlier one.
        while (d - q >= 2) {
            const int length = descriptors[q + 1];
            if (q + 2 + length > d)
                break;
            const uint8_t tag = descriptors[q];
            if (tag == 0x44 || tag == 0x43 || tag == 0x5A)
                FormatDeliveryDescriptor(descriptors + q, d - q, row);
            q += 2 + length;
        }
        rows.push_back(std::move(row));
        pos += 6 + d;
    }
}

int NitTable::FormatDeliveryDescriptor(const uint8_t* d, int available, NitTsRow& row) {
    // Too short to hold a length byte: returns what is left and fills nothing.
    if (available < 2)
        return available;
    const int size = d[1] + 2;
    const int usable = std::min(size, available);
    auto& c = row.columns;
    // 13 bytes are the 2-byte header plus the 11 bytes of fields read below.
    if ((d[0] == 0x44 || d[0] == 0x43) && usable >= 13) {
        if (d[0] == 0x44) {
            c[6] = "Cable";
            // Codes above 5 leave the modulation column as it was.
            if (d[8] <= 5)
                SetLabel(c[4], DeliveryValueLabels::kCableModulation, d[8]);
            c[2] = Nibbles(d + 2, 8, 4) + "(MHz)";
        } else {
            c[6] = "Satellite";
            SetLabel(c[4], DeliveryValueLabels::kSatelliteModulation, d[8] & 0x1F);
            SetLabel(c[5], DeliveryValueLabels::kPolarization, (d[8] >> 5) & 3);
            c[2] = Nibbles(d + 2, 8, 3) + "(GHz)";
        }
        // Symbol rate: seven BCD digits with the point after the third.
        c[3] = Nibbles(d + 9, 7, 3);
    } else if (d[0] == 0x5A && usable >= 9) {
        c[6] = "Terrestrial";
        const uint32_t f = (uint32_t(d[2]) << 24) | (uint32_t(d[3]) << 16) | (uint32_t(d[4]) << 8) | d[5];
        // f counts 10 Hz units; 47400000 prints as "00474000000(Hz)", that is 474,000,000 Hz.
        c[2] = Printf("%05d%05d0(Hz)", static_cast<int>(f / 100000), static_cast<int>(f % 100000));
        // Only codes 0-2 have labels; other codes leave the column unchanged.
        SetLabel(c[7], DeliveryValueLabels::kBandwidth, d[6] >> 5);
        SetLabel(c[10], DeliveryValueLabels::kFecRate, d[7] & 7);
        SetLabel(c[4], DeliveryValueLabels::kTerrestrialConstellation, d[7] >> 6);
        SetLabel(c[9], DeliveryValueLabels::kGuardInterval, (d[8] >> 3) & 3);
        SetLabel(c[8], DeliveryValueLabels::kTransmissionMode, (d[8] >> 1) & 3);
    }
    return size;
}

NitFileRead ReadNitFile(const std::string& path, NitImage* image, int* length) {
    std::vector<uint8_t> data;
    // Asking for one byte more than the image lets an oversized file be told apart from a full
    // one.
    if (!ReadChosenFile(path, kNitImageSize + 1, &data))
        return NitFileRead::kCannotOpen;
    const size_t n = data.size();
    // On both failures the image is left untouched.
    if (n > static_cast<size_t>(kNitImageSize))
        return NitFileRead::kTooLong;
    image->Clear();
    std::copy(data.begin(), data.end(), image->bytes.begin());  // an empty file copies nothing
    *length = static_cast<int>(n);
    return NitFileRead::kOk;
}

bool WriteNitFile(const std::string& path, const NitImage& image) {
    return WriteFileAtomically(path, image.bytes.data(), image.bytes.size(), nullptr);
}

}  // namespace nms
