/*
 * Decodes and encodes the AC table of a CAS slot in two image forms. The plain image starts with a
 * big-endian 16-bit entry count, followed by entries that each hold a length byte, the name, a
 * length byte and the data. A separate ECM block holds its own 16-bit count and one big-endian
 * 16-bit id per entry. The SAS image instead stores the packed length in bytes 0 and 1 and the
 * count in byte 2, with entries from byte 3. Both forms share ReadEntry and WriteEntries, the file
 * helpers convert images to and from file bytes, and CheckAcEntry turns typed texts into a record.
 */
#include "pages/scrambler/ac_table.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"
#include "platform/chosen_file.h"

namespace nms {
namespace {

// Reads one entry at *pos; false when it would run past the image.
bool ReadEntry(const ByteReader& r, size_t* pos, AcRecord* out) {
    uint8_t l1 = 0, l2 = 0;
    // Each part is bounds-checked before the next length is used, so a length byte pointing past
    // the image stops the read. Example: bytes 03 'a' 'b' 'c' 02 11 22 give name "abc" and data 11
    // 22, and *pos moves on by 7.
    if (!r.U8(*pos, &l1) || !r.Has(*pos + 1, l1) || !r.U8(*pos + 1 + l1, &l2) || !r.Has(*pos + 2 + l1, l2))
        return false;
    out->name.assign(reinterpret_cast<const char*>(r.Data() + *pos + 1), l1);
    out->data.assign(r.Data() + *pos + 2 + l1, r.Data() + *pos + 2 + l1 + l2);
    *pos += 2 + size_t(l1) + l2;
    return true;
}

// Each length is stored in one byte, so 255 is the limit for both name and data.
bool EntriesFitLengthBytes(const std::vector<AcRecord>& entries) {
    return std::all_of(entries.begin(), entries.end(),
                       [](const AcRecord& e) { return e.name.size() <= 255 && e.data.size() <= 255; });
}

// Writes the entries from pos on; the caller checked that they fit.
void WriteEntries(const std::vector<AcRecord>& entries, uint8_t* image, size_t pos) {
    for (const AcRecord& e : entries) {
        image[pos++] = uint8_t(e.name.size());
        std::copy(e.name.begin(), e.name.end(), image + pos);
        pos += e.name.size();
        image[pos++] = uint8_t(e.data.size());
        std::copy(e.data.begin(), e.data.end(), image + pos);
        pos += e.data.size();
    }
}

// Used with std::all_of to check typed AC data and ECM id texts.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// Writes two hex digits per byte with no separators: {0x0a, 0xff} gives "0aff", or "0AFF" with
// upper.
std::string AcDataText(const std::vector<uint8_t>& data, bool upper) {
    std::string text;
    char pair[3];
    for (uint8_t b : data) {
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", unsigned(b));
        text += pair;
    }
    return text;
}

std::vector<AcRecord> ReadAcEntries(const AcTableImage& image, const AcEcmBlock& ecm) {
    const ByteReader r(image.data(), image.size());
    const ByteReader ids(ecm.data(), ecm.size());
    const int count = r.U16BEOr(0);
    const int idCount = ids.U16BEOr(0);
    std::vector<AcRecord> out;
    size_t pos = 2, idPos = 2;
    // The loop stops after count entries, at the image's end, or at the first entry that does not
    // fit.
    while (int(out.size()) < count && pos < image.size()) {
        AcRecord e;
        if (!ReadEntry(r, &pos, &e))
            break;
        // An id past the block (possible only with skipped empty entries) counts as the default.
        e.ecmId = idCount == 0 ? 1 : ids.U16BEOr(idPos, 1);
        // The id position also moves on for skipped entries, so each id stays with the entry at
        // its own place in the image.
        idPos += 2;
        if (e.name.empty() || e.data.empty())
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

int AcPackedLength(const std::vector<AcRecord>& entries) {
    // Starts at 2 for the count bytes, so an empty list packs to 2.
    int n = 2;
    for (const AcRecord& e : entries)
        n += e.PackedSize();
    return n;
}

bool PackAcEntries(const std::vector<AcRecord>& entries, AcTableImage* image, AcEcmBlock* ecm) {
    // Only the count is cleared; old entry bytes and the ECM block stay as they were.
    if (entries.empty()) {
        (*image)[0] = (*image)[1] = 0;
        return true;
    }
    // Any failed check returns false before a single byte of either image is written.
    if (AcPackedLength(entries) > kAcImageSize || !EntriesFitLengthBytes(entries) ||
        2 + 2 * entries.size() > ecm->size())
        return false;
    ByteWriter w(image->data(), image->size());
    ByteWriter ids(ecm->data(), ecm->size());
    // The same count goes into both the image and the ECM block.
    w.U16BE(0, uint16_t(entries.size()));
    ids.U16BE(0, uint16_t(entries.size()));
    WriteEntries(entries, image->data(), 2);
    for (size_t k = 0; k < entries.size(); ++k)
        ids.U16BE(2 + 2 * k, entries[k].ecmId);
    return true;
}

// Unlike ReadAcEntries, entries with an empty name or data are kept, so name k is that of the k-th
// stored entry.
std::vector<std::string> AcIndexNames(const AcTableImage& image) {
    const ByteReader r(image.data(), image.size());
    const int count = r.U16BEOr(0);
    std::vector<std::string> names;
    size_t pos = 2;
    for (int k = 0; k < count; ++k) {
        AcRecord e;
        if (!ReadEntry(r, &pos, &e))
            break;
        names.push_back(std::move(e.name));
    }
    return names;
}

void LoadAcFile(const std::vector<uint8_t>& file, AcTableImage* image, AcEcmBlock* ecm) {
    // The first image-size bytes of the file fill the image, and the rest, up to the ECM block's
    // size, fills the block. A shorter file leaves the remaining bytes of both as they were.
    const size_t toImage = std::min(file.size(), image->size());
    std::copy(file.begin(), file.begin() + long(toImage), image->begin());
    if (file.size() > image->size()) {
        const size_t toEcm = std::min(file.size() - image->size(), ecm->size());
        std::copy(file.begin() + long(image->size()), file.begin() + long(image->size() + toEcm),
                  ecm->begin());
    }
}

std::vector<uint8_t> AcFileBytes(const AcTableImage& image, const AcEcmBlock& ecm) {
    // The reverse of LoadAcFile: the image bytes, then the ECM block bytes.
    std::vector<uint8_t> out(image.begin(), image.end());
    out.insert(out.end(), ecm.begin(), ecm.end());
    return out;
}

std::vector<AcRecord> ReadSasAcEntries(const SasAcTableImage& image) {
    const ByteReader r(image.data(), image.size());
    // Byte 2 holds the count; bytes 0 and 1 hold the packed length.
    const int count = r.U8Or(2);
    std::vector<AcRecord> out;
    size_t pos = 3;
    for (int k = 0; k < count; ++k) {
        AcRecord e;
        if (!ReadEntry(r, &pos, &e))
            break;
        out.push_back(std::move(e));
    }
    return out;
}

int SasAcPackedLength(const std::vector<AcRecord>& entries) {
    // Adds one byte for the count at byte 2; the 2 that AcPackedLength starts from covers the
    // length field itself.
    return AcPackedLength(entries) + 1;
}

bool PackSasAcEntries(const std::vector<AcRecord>& entries, SasAcTableImage* image) {
    const int length = SasAcPackedLength(entries);
    // A count above kSasAcMaxEntries is refused as well, and nothing is written on refusal.
    if (entries.size() > size_t(kSasAcMaxEntries) || length > kAcImageSize || !EntriesFitLengthBytes(entries))
        return false;
    ByteWriter w(image->data(), image->size());
    // The stored length counts the length field, the count byte and all entries.
    w.U16BE(0, uint16_t(length));
    w.U8(2, uint8_t(entries.size()));
    WriteEntries(entries, image->data(), 3);
    return true;
}

std::vector<std::string> SasAcIndexNames(const SasAcTableImage& image) {
    const ByteReader all(image.data(), image.size());
    // Reading is limited to the stored length, clamped to the image size, so bytes after it are
    // not taken as entries.
    const size_t used = std::min<size_t>(all.U16BEOr(0), image.size());
    const ByteReader r = all.Sub(0, used);
    const int count = all.U8Or(2);
    std::vector<std::string> names;
    size_t pos = 3;
    for (int k = 0; k < count && pos < used; ++k) {
        AcRecord e;
        if (!ReadEntry(r, &pos, &e))
            break;
        names.push_back(std::move(e.name));
    }
    return names;
}

std::vector<uint8_t> SasAcFileBytes(const SasAcTableImage& image) {
    std::vector<uint8_t> out;
    out.reserve(kAcFileSize - 1);
    // The file gets a leading 0, then the count and entries from image byte 2 on, then an ECM
    // block whose ids are all 1. LoadSasAcFile then puts file byte 1 back at image byte 2 as the
    // count.
    out.push_back(0);
    out.insert(out.end(), image.begin() + 2, image.end());
    // kAcEcmBlockSize / 2 pairs of bytes 00 01 fill the whole block.
    for (int k = 0; k < kAcEcmBlockSize / 2; ++k) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

void LoadSasAcFile(const std::vector<uint8_t>& file, SasAcTableImage* image) {
    if (file.empty())
        return;
    (*image)[2] = file[0];
    // File bytes 1..2046 land at image bytes 2..2047: byte 0 is dropped, byte 1 becomes the count.
    const size_t n = std::min(file.size() - 1, size_t(kAcImageSize - 2));
    std::copy(file.begin() + 1, file.begin() + 1 + long(n), image->begin() + 2);
}

std::string CheckAcEntry(const std::string& name, const std::string& dataText, const std::string& ecmText,
                         AcRecord* out) {
    // The checks run in this order and the first failure's message is returned; *out changes only
    // on success.
    if (name.empty() || name.size() > size_t(kAcNameMax))
        return "AC name error!(length should between 1-128)";
    // The data length travels in one byte: at most 255 bytes, 510 characters.
    if (dataText.empty() || dataText.size() > 510)
        return "AC value error!(length should be 0-512 Hex characters)";
    // Example: "abc" is refused here, while "0abc" passes and gives bytes 0a bc.
    if (dataText.size() % 2)
        return "AC value's length should be even number!";
    if (!std::all_of(dataText.begin(), dataText.end(), IsHexDigit))
        return "AC value error,should be hex data:'0-9','a-f' or 'A-F'!";
    if (!std::all_of(ecmText.begin(), ecmText.end(), IsHexDigit))
        return "ECM ID should be 0-9,a-f or A-F!";
    AcRecord e;
    e.name = name;
    e.data.resize(dataText.size() / 2);
    HexTextToBytes(dataText, e.data.data(), int(e.data.size()));
    // The cast keeps only the low 16 bits of the parsed id.
    e.ecmId = uint16_t(HexTextToUInt32(ecmText));
    *out = std::move(e);
    return {};
}

bool ReadAcFileBytes(const std::string& path, std::vector<uint8_t>* bytes, size_t maxBytes) {
    return ReadChosenFile(path, maxBytes + 1, bytes);
}

}  // namespace nms
