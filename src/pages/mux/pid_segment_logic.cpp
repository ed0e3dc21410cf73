/*
 * Holds a PID forwarding table as rows and moves it to and from the device as one byte image sent
 * in segments of at most kPidSegmentMax bytes. Get clears the image and asks for offset 0. OnGet
 * copies each segment in at its offset and asks for the next one until the reported total is
 * reached, then ParseImage turns the image into rows. Set builds the image from the rows and sends
 * it from offset 0, and OnSet sends the next segment after each accept until m_total. Each request
 * is named by its offset, and the chassis page (parameter 102) puts eight zero bytes before every
 * payload and uses 8-byte entries.
 */
#include "pages/mux/pid_segment_logic.h"

#include <algorithm>
#include <cstdio>

#include "devices/byte_io.h"
#include "pagebase/text_conversion.h"

namespace nms {
namespace {

// Uppercase hex without leading zeros; callers mask to 13 bits, so 0x1FFF gives "1FFF" and fits
// the buffer.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Reads only the leading digits: "12a" gives 12, and empty text or a leading non-digit gives 0;
// the 20-bit mask keeps the running value from overflowing int.
int DecimalValue(const std::string& text) {
    int value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            break;
        value = (value * 10 + (ch - '0')) & 0xFFFFF;
    }
    return value;
}

}  // namespace

// Numbers are 1-based and each is followed by a comma, so mask 0b0101 with 4 bits gives "1,3,";
// the bit < 32 test keeps the shift defined.
std::string OutputListText(uint32_t mask, int bits) {
    std::string text;
    for (int bit = 0; bit < bits && bit < 32; ++bit) {
        if (mask & (1u << bit)) {
            text.append(std::to_string(bit + 1));
            text.push_back(',');
        }
    }
    return text;
}

// Two or three outputs take that many boxes, and four or more take all sixteen, so outputCount 3
// with boxes 0 and 2 checked gives 0b101.
uint32_t MaskFromBoxes(const bool boxes[16], int outputCount, uint32_t previous) {
    if (outputCount < 2)
        return previous;
    const int taken = outputCount >= 4 ? 16 : outputCount;
    uint32_t mask = 0;
    for (int bit = 0; bit < taken; ++bit)
        if (boxes[bit])
            mask |= 1u << bit;
    return mask;
}

PidSegmentLogic::PidSegmentLogic(int pageParam, uint16_t deviceType)
    : m_pageParam(pageParam), m_deviceType(deviceType), m_image(kPidImageCapacity, 0) {
    // Both replies name their segment by its offset (after the chassis' eight bytes): a Get reply the
    // segment it carries, a Set reply the segment it accepted. An older transfer's late answer for another
    // segment is then not this transfer's: a Set that timed out after its first segment must not have its
    // second segment's late accept end the next Set after that Set's first segment.
    const NameField segment = NameField::Payload(IsChassis() ? 8 : 0, 0, 0xFFFE, 2);
    DeclareReplyNames(
        {{kCmdGetPidForward, std::nullopt, segment}, {kCmdSetPidForward, std::nullopt, segment}});
}

int PidSegmentLogic::InputCount() const {
    switch (m_pageParam) {
        case 17:
        case 102:
            return 64;
        case 18:
        case 19:
            return 8;
        case 33:
        case 38:
            return 12;
        case 39:
            return 16;
        default:
            return 1;
    }
}

int PidSegmentLogic::OutputCount() const {
    switch (m_pageParam) {
        case 17:
        case 18:
        case 33:
            return 4;
        case 38:
            return 3;
        case 39:
            // Only this device type gets four outputs on page 39; every other type gets two.
            return m_deviceType == 0x2125 ? 4 : 2;
        case 102:
            // Follows the module count from the last chassis Get reply, and Reset sets it back to
            // 1.
            return 4 * m_moduleCount;
        default:
            return 1;
    }
}

std::vector<std::pair<std::string, int>> PidSegmentLogic::Columns() const {
    return {
        {"Index", 50}, {"Input", 60}, {"Old PID", 70}, {"New PID", 70}, {"Output", IsChassis() ? 280 : 60},
        {"Value", 80}};
}

void PidSegmentLogic::Reset() {
    m_rows.clear();
    m_moduleCount = 1;
}

// A Set segment carries the bytes from offset up to the smaller of the remainder and
// kPidSegmentMax: with m_total 2402 the segments start at 0, 1024 and 2048, and the last is 354
// bytes long. offset must not pass m_total.
std::vector<uint8_t> PidSegmentLogic::SegmentRequest(uint8_t command, int offset) const {
    std::vector<uint8_t> out;
    if (IsChassis())
        out.assign(8, 0);
    ByteAppender(out).U16BE(static_cast<uint16_t>(offset));
    if (command == kCmdSetPidForward) {
        const int length = std::min(m_total - offset, kPidSegmentMax);
        ByteAppender(out).U16BE(static_cast<uint16_t>(length));
        out.insert(out.end(), m_image.begin() + offset, m_image.begin() + offset + length);
    }
    return out;
}

PageStep PidSegmentLogic::Get() {
    if (Waiting())
        return {};
    m_rows.clear();
    m_total = 0;
    // A Set leaves the image the size of the list it sent: a Get starts again from the whole image.
    m_image.assign(kPidImageCapacity, 0);
    // The list is emptied: a refused request leaves a read that did not complete.
    BeginRead();
    return Request(kCmdGetPidForward, SegmentRequest(kCmdGetPidForward, 0), PageStep::Wait::kBeginShort,
                   ReplyNames::Item(0));
}

// Layout: a big-endian row count, then per row the 0-based input, the mask and the old and new
// PIDs masked to 13 bits. Input and mask take two bytes each on the chassis and one byte
// otherwise, which gives 8- or 6-byte entries. An empty input text becomes 0 - 1, so 0xFFFF or
// 0xFF.
std::vector<uint8_t> PidSegmentLogic::BuildImage() const {
    std::vector<uint8_t> image;
    ByteAppender(image).U16BE(static_cast<uint16_t>(m_rows.size()));
    for (const auto& row : m_rows) {
        const unsigned input = unsigned(DecimalValue(row.input) - 1) & 0xFFFFu;
        const unsigned oldPid = HexTextToUShort(row.oldPid) & 0x1FFFu;
        const unsigned newPid = HexTextToUShort(row.newPid) & 0x1FFFu;
        if (IsChassis()) {
            ByteAppender(image).U16BE(static_cast<uint16_t>(input));
            ByteAppender(image).U16BE(static_cast<uint16_t>(row.mask & 0xFFFFu));
        } else {
            image.push_back(static_cast<uint8_t>(input));
            image.push_back(static_cast<uint8_t>(row.mask));
        }
        ByteAppender(image).U16BE(static_cast<uint16_t>(oldPid));
        ByteAppender(image).U16BE(static_cast<uint16_t>(newPid));
    }
    return image;
}

PageStep PidSegmentLogic::Set() {
    if (Waiting())
        return {};
    // The rows of a Get that stopped part-way are not the device's table: its count would be written.
    if (!MayWrite())
        return PageStep::Message(ReadFirstMessage("Get"));
    m_image = BuildImage();
    // OnSet compares each accepted segment's end with this size to know when the last one is in.
    m_total = static_cast<int>(m_image.size());
    return Request(kCmdSetPidForward, SegmentRequest(kCmdSetPidForward, 0), PageStep::Wait::kBeginShort,
                   ReplyNames::Item(0));
}

PageStep PidSegmentLogic::HandleReply(const ReplyView& reply) {
    if (!reply.IsValid() || Take(reply) != Answer::kAwaited)
        return {};
    return reply.Command() == kCmdGetPidForward ? OnGet(reply) : OnSet(reply);
}

PageStep PidSegmentLogic::OnGet(const ReplyView& reply) {
    // Get reply layout after the base: offset, total, length (all big-endian), then length bytes
    // of image.
    const int base = IsChassis() ? 8 : 0;
    uint16_t offset = 0, total = 0, length = 0;
    if (!reply.U16BE(base, &offset) || !reply.U16BE(base + 2, &total) || !reply.U16BE(base + 4, &length))
        return {};
    PageStep step;
    if (IsChassis()) {
        uint8_t modules = 0;
        // The chassis reports its module count in payload byte 1; a count outside 1..4 ends the
        // transfer with a message instead of a table.
        reply.U8(1, &modules);
        if (modules == 0 || modules > 4) {
            Done();
            step.wait = PageStep::Wait::kEnd;
            step.messages.push_back("Module Error");
            return step;
        }
        m_moduleCount = modules;
    }
    // A segment that did not all arrive, or one beyond the image is not used; an empty segment short of
    // the total would ask for the same offset for ever.
    const size_t capacity = m_image.size();
    if (!reply.Has(base + 6, length) || size_t(offset) + length > capacity || total > capacity ||
        (length == 0 && offset < total))
        return {};
    // The total is taken from every reply, so the last one read decides where the transfer stops.
    m_total = total;
    reply.Bytes(base + 6, length, m_image.data() + offset);
    // With offset 1024, length 1024 and total 2402, next is 2048, so one more segment is asked for
    // without starting a new wait.
    const int next = offset + length;
    if (next < m_total)
        return Request(kCmdGetPidForward, SegmentRequest(kCmdGetPidForward, next), PageStep::Wait::kNone,
                       ReplyNames::Item(next));
    // Only a Get that reaches this point ends its read; Set refuses to write after one that
    // stopped part-way.
    ParseImage();
    EndRead();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

void PidSegmentLogic::ParseImage() {
    m_rows.clear();
    const int count = ByteReader(m_image).U16BEOr(0);
    const int size = EntrySize();
    // Only entries that lie inside the received image.
    const int fit = std::max(0, std::min(m_total, int(m_image.size())) - 2) / size;
    for (int i = 0; i < std::min(count, fit); ++i) {
        const uint8_t* e = m_image.data() + 2 + i * size;
        PidSegmentRow row;
        unsigned input, mask;
        if (IsChassis()) {
            input = unsigned(e[0] << 8 | e[1]);
            mask = unsigned(e[2] << 8 | e[3]);
            e += 4;
        } else {
            input = e[0];
            mask = e[1];
            e += 2;
        }
        row.index = std::to_string(i + 1);
        // The image holds 0-based inputs, and the rows show them 1-based.
        row.input = std::to_string(input + 1);
        row.oldPid = Hex(unsigned(e[0] << 8 | e[1]) & 0x1FFFu);
        row.newPid = Hex(unsigned(e[2] << 8 | e[3]) & 0x1FFFu);
        row.mask = mask;
        row.output = OutputListText(mask, OutputBits());
        m_rows.push_back(std::move(row));
    }
}

PageStep PidSegmentLogic::OnSet(const ReplyView& reply) {
    const int base = IsChassis() ? 8 : 0;
    uint16_t offset = 0, length = 0;
    if (!reply.U16BE(base, &offset) || !reply.U16BE(base + 2, &length))
        return {};
    // The awaited name is the offset last sent, so a reply whose end does not pass it repeats an
    // earlier accept.
    const int next = offset + length;
    // Only progress within the image moves the transfer on: the answer of a segment already sent (a
    // copy) changes nothing.
    if (next <= ReplyNames::ItemOf(Await().AwaitedName()) || next > m_total)
        return {};
    PageStep step;
    if (next < m_total)
        return Request(kCmdSetPidForward, SegmentRequest(kCmdSetPidForward, next), PageStep::Wait::kNone,
                       ReplyNames::Item(next));
    Done();
    step.wait = PageStep::Wait::kEnd;
    return step;
}

AddPidMultiFields PidSegmentLogic::AddFields() const {
    AddPidMultiFields f;
    // A new row defaults to input 1 and the first output only, with the page's input and output
    // counts.
    f.input = 1;
    f.outputMask = 1;
    f.inputFixed = 0;
    f.inputCount = InputCount();
    f.outputCount = OutputCount();
    return f;
}

bool PidSegmentLogic::EditFields(int row, AddPidMultiFields* fields) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !fields)
        return false;
    AddPidMultiFields f = AddFields();
    const PidSegmentRow& r = m_rows[size_t(row)];
    f.input = DecimalValue(r.input);
    f.oldPid = r.oldPid;
    f.newPid = r.newPid;
    f.outputMask = r.mask;
    *fields = f;
    return true;
}

// The index text is left alone: Add sets it, and Edit keeps the row's own.
void PidSegmentLogic::FillRow(PidSegmentRow* row, const AddPidMultiFields& f) const {
    row->input = std::to_string(f.input);
    row->oldPid = f.oldPid;
    row->newPid = f.newPid;
    row->mask = f.outputMask;
    row->output = OutputListText(f.outputMask, OutputBits());
}

void PidSegmentLogic::Add(const AddPidMultiFields& fields) {
    // A full table drops the new row without a message.
    if (TableFull())
        return;
    PidSegmentRow row;
    row.index = std::to_string(m_rows.size() + 1);
    FillRow(&row, fields);
    m_rows.push_back(std::move(row));
}

bool PidSegmentLogic::Edit(int row, const AddPidMultiFields& fields) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    FillRow(&m_rows[size_t(row)], fields);
    return true;
}

bool PidSegmentLogic::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    // Rows after the deleted one keep their old index text.
    m_rows.erase(m_rows.begin() + row);
    return true;
}

}  // namespace nms
