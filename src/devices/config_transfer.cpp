/*
 * Runs a device's configuration export, erase and import as a small state machine. Start chooses
 * StartExport or StartImport by mode. Each sends block 1 and enters its state with a wait running.
 * OnReply passes a reply to the handler for that state and command; the handler checks the block
 * number, writes or reads one 1024-byte block, sends the next request and calls Resume. The last
 * block finishes the transfer, and Fail ends one that cannot go on. BeginWait and EndWait keep the
 * device's busy flag and the view's wait in step through m_waiting. After a time-out the transfer
 * counts as Stalled, and a late reply can still carry it on.
 */
#include "devices/config_transfer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "devices/atomic_file.h"
#include "devices/device_events.h"
#include "devices/device_list_file.h"
#include "devices/device_packet.h"
#include "devices/device_record.h"
#include "devices/reply_view.h"
#include "platform/chosen_file.h"
#include "platform/prompt.h"

namespace nms {
namespace {

// The command codes put in each request and compared with the reply's command in OnReply.
constexpr uint8_t kExportCommand = 23;
constexpr uint8_t kEraseCommand = 24;
constexpr uint8_t kImportCommand = 25;

struct ExtensionRow {
    uint16_t type;
    const char* extension;
};

// Searched in order by ConfigFileExtension; a type code not listed here gets "config".
constexpr ExtensionRow kExtensions[] = {
    {0x1101, "encoder"},   {0x1102, "4encoder"},  {0x1105, "hd"},         {0x1115, "4hd"},
    {0x2101, "mux"},       {0x2102, "2mux"},      {0x2103, "7ird"},       {0x2105, "ird8mpts"},
    {0x2115, "ird8spts"},  {0x3101, "sas"},       {0x3102, "sas_qam"},    {0x4101, "qam"},
    {0x4102, "qpsk"},      {0x4104, "asi4qam"},   {0x4107, "DTMB"},       {0x4111, "mux_qam"},
    {0x4114, "ird4_4qam"}, {0x4124, "ird6_4qam"}, {0x4131, "ird6sasqam"}, {0x4144, "sas4qam"},
    {0x5101, "ds3"},       {0x5103, "4ird"},      {0x5104, "ip_asi"},     {0x5106, "ird"},
    {0x5109, "4e1"},       {0x5124, "asi8_ip"},   {0x5176, "mux_ird"},    {0x5217, "ci4ird"},
};

// snprintf cuts off anything longer than 31 characters instead of overflowing the buffer.
std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// An empty vector counts as erased; its only caller passes blocks that ReadBlock reported as
// non-empty.
bool AllErased(const std::vector<uint8_t>& block) {
    for (uint8_t byte : block) {
        if (byte != 0xFF)
            return false;
    }
    return true;
}

}  // namespace

const char* ConfigFileExtension(uint16_t typeCode) {
    for (const ExtensionRow& row : kExtensions) {
        if (row.type == typeCode)
            return row.extension;
    }
    return "config";
}

// Export starts enabled. Import stays disabled until OnEraseReply enables it.
ConfigTransfer::ConfigTransfer(DeviceRecord* device, bool import, IConfigTransferView& view)
    : m_device(device), m_import(import), m_view(view), m_startEnabled(!import) {}

ConfigTransfer::~ConfigTransfer() {
    Cancel();
}

// IsDeviceOnline must return exactly 1; a null device counts as offline.
bool ConfigTransfer::Online() const {
    return m_device && IsDeviceOnline(m_device) == 1;
}

// The m_waiting guard keeps the busy flag and the view's wait paired, so the view never gets
// BeginWait twice in a row.
void ConfigTransfer::BeginWait() {
    if (m_waiting)
        return;
    m_waiting = true;
    m_device->busy = 1;
    m_view.BeginWait();
}

void ConfigTransfer::EndWait() {
    if (!m_waiting)
        return;
    m_waiting = false;
    m_device->busy = 0;
    m_view.EndWait();
}

void ConfigTransfer::EnableStart(bool enable) {
    m_startEnabled = enable;
    m_view.EnableStart(enable);
}

void ConfigTransfer::Start(const std::string& path) {
    // A stalled transfer does not block a new start, but one still waiting does; the button must
    // also be enabled, so each import needs its own erase.
    if ((m_state != State::Idle && !Stalled()) || !m_startEnabled || !Online() || path.empty())
        return;
    // A new transfer: the one whose reply did not come is given up (its reply no longer counts).
    if (Stalled())
        Fail(std::string());
    if (m_import) {
        StartImport(path);
    } else {
        StartExport(path);
    }
}

// ---- Export ----------------------------------------------------------------------------------------------

void ConfigTransfer::StartExport(const std::string& path) {
    // The image goes to a temporary file beside the target, which replaces the target only when the last
    // block arrived and every write succeeded: an unfinished export never looks like a config file.
    std::string temp = path + ".XXXXXX";
    // mkstemp fills in the XXXXXX suffix in place and creates the file exclusively; temp.data() is
    // writable since C++17.
    const int fd = ::mkstemp(temp.data());
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        // fdopen failed: the descriptor and the empty temporary file are removed so that nothing
        // is left beside the target.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        ShowMessageBox("Create config file failed!");
        return;
    }
    m_file = file;
    m_path = path;
    m_tempPath = temp;
    m_writeFailed = false;
    // The header is the device's own device-list record, which is what StartImport later checks
    // the type code against.
    const auto header = EncodeDeviceRecord(*m_device);
    // A short write is only noted here; OnExportReply fails the transfer once block 1 arrives.
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size())
        m_writeFailed = true;

    m_block = 1;
    // 250 until the first reply shows whether the device uses the long format; OnExportReply then
    // switches to 175.
    m_total = kExportBlocks;
    m_view.SetProgressRange(m_total);
    m_view.SetProgress(0);
    m_view.SetPercentText(Format("%d%%", 0));
    m_view.SetBlockCountText(std::to_string(m_total));
    PostDeviceEvent(m_device, "Start export ...");
    // C is the long-format mark if an earlier reply set it; otherwise it is the block count plus
    // one, e.g. 251.
    const uint8_t c = m_longFormat ? kLongFormatMark : uint8_t(kExportBlocks + 1);
    if (SendCommand(kExportCommand, 1, c, m_device, nullptr, 0) == kSendQueued) {
        m_state = State::Exporting;
        EnableStart(false);
        BeginWait();
    } else {
        // Nothing went out, so the temporary file is removed, and the state stays Idle with Start
        // still enabled.
        DropExportFile();
    }
}

void ConfigTransfer::OnExportReply(const ReplyView& reply) {
    // Only the block asked for (in time or late): a repeated block would shift the image in the file.
    if (reply.B() != uint8_t(m_block))
        return;
    // Each reply sets the format again, but m_total is fixed from block 1's reply.
    m_longFormat = reply.C() == kLongFormatMark;
    if (m_block == 1) {
        m_total = m_longFormat ? kExportBlocksLong : kExportBlocks;
        m_view.SetProgressRange(m_total);
    }
    // In long format the count shown is doubled, e.g. block 3 shows 6.
    m_view.SetBlockCountText(std::to_string(m_longFormat ? m_block * 2 : m_block));
    m_view.SetProgress(m_block);
    // Integer division rounds down, e.g. block 50 of 250 shows 20%, and block 1 of 175 shows 0%.
    m_view.SetPercentText(Format("%d%%", m_block * 100 / m_total));
    const int n = reply.PayloadLength();
    if (n > 0 && std::fwrite(reply.Payload(), 1, size_t(n), m_file) != size_t(n))
        m_writeFailed = true;
    if (m_writeFailed) {
        Fail("Write config file failed!");
        return;
    }

    // One block at a time: the next request goes out only after this block has been written.
    if (m_block < m_total) {
        ++m_block;
        // Later requests carry the total itself rather than the total plus one that block 1
        // carried.
        const uint8_t c = m_longFormat ? kLongFormatMark : uint8_t(m_total);
        if (SendCommand(kExportCommand, uint8_t(m_block), c, m_device, nullptr, 0) != kSendQueued) {
            Fail("Export config form device failed!");
            return;
        }
        // Resume restarts the 240 s wait, or begins a new one if this reply came after a time-out.
        Resume();
        return;
    }

    // The last block: the file is complete only once it is flushed, closed and in place.
    std::FILE* file = m_file;
    m_file = nullptr;
    // fclose runs whatever the flush returned, so the stream is always released, and rename runs
    // only after both succeeded.
    bool ok = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && std::rename(m_tempPath.c_str(), m_path.c_str()) == 0;
    if (ok)
        SyncFolderOf(m_path);
    if (!ok) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        Fail("Write config file failed!");
        return;
    }
    // Cleared so that a later Fail or Cancel does not unlink the old temporary name.
    m_tempPath.clear();
    m_view.SetProgress(m_total);
    m_view.SetPercentText(Format("%d%%", 100));
    m_block = 1;
    m_total = 1;
    m_state = State::Idle;
    PostDeviceEvent(m_device, "Export config form device succeed!");
    EndWait();
    m_view.ShowFinished();
    ShowMessageBox("Export config form device succeed!");
}

// Does nothing in import mode, where m_file is the import file and belongs to CloseImportFile.
void ConfigTransfer::DropExportFile() {
    if (m_import)
        return;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

// ---- Import ----------------------------------------------------------------------------------------------

void ConfigTransfer::StartImport(const std::string& path) {
    ChosenFileError error = ChosenFileError::kNone;
    std::FILE* file = OpenChosenFile(path, &error);
    if (!file) {
        // A file that is not a regular one was refused with its own box already.
        if (error == ChosenFileError::kCannotOpen)
            ShowMessageBox("Open config file failed!");
        return;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    // The image is the file minus the 114-byte header, e.g. a 204914-byte file gives 204800, the
    // smallest accepted.
    const long image = length - kConfigHeaderSize;
    if (length < 0 || image < kConfigMinImage || image > kConfigMaxImage) {
        std::fclose(file);
        ShowMessageBox("Invalid config file2!");
        return;
    }
    uint8_t header[kConfigHeaderSize];
    std::rewind(file);
    if (std::fread(header, 1, sizeof header, file) != sizeof header) {
        std::fclose(file);
        ShowMessageBox("Invalid config file2!");
        return;
    }
    // The type code is little-endian at bytes 96 and 97, where EncodeDeviceRecord writes it.
    const uint16_t fileType = uint16_t(header[96] | header[97] << 8);
    if (fileType != m_device->typeCode) {
        std::fclose(file);
        char text[64];
        std::snprintf(text, sizeof text, "%s:type:%x=%x", "Invalid config file!", fileType,
                      m_device->typeCode);
        ShowMessageBox(text);
        return;
    }

    m_file = file;
    // Whole blocks only, e.g. 204800 bytes give 200; ReadBlock still returns a trailing partial
    // block.
    m_total = int(image / kConfigBlockSize);
    m_block = 1;
    m_view.SetBlockCountText(std::to_string(m_total));
    std::vector<uint8_t> data;
    // The read position is just past the header, so block 1 is the first 1024 bytes of the image.
    ReadBlock(&data);
    m_view.SetProgressRange(m_total);
    m_view.SetProgress(0);
    m_view.SetPercentText(Format("%d%%", 0));
    PostDeviceEvent(m_device, "Start import ...");
    const uint8_t c = m_longFormat ? kLongFormatMark : uint8_t(m_total + 1);
    if (SendImportBlock(data, c)) {
        m_state = State::Importing;
        EnableStart(false);
        BeginWait();
    } else {
        CloseImportFile();
    }
}

bool ConfigTransfer::ReadBlock(std::vector<uint8_t>* block) {
    block->resize(kConfigBlockSize);
    const size_t n = m_file ? std::fread(block->data(), 1, kConfigBlockSize, m_file) : 0;
    block->resize(n);
    return n > 0;
}

bool ConfigTransfer::SendImportBlock(const std::vector<uint8_t>& data, uint8_t c) {
    std::vector<uint8_t> payload;
    // In long format the payload starts with the block number big-endian, because B holds only its
    // low 8 bits, e.g. block 300 sends 0x01 0x2C with B = 44.
    if (m_longFormat) {
        payload.push_back(uint8_t(m_block >> 8));
        payload.push_back(uint8_t(m_block));
    }
    payload.insert(payload.end(), data.begin(), data.end());
    return SendCommand(kImportCommand, uint8_t(m_block), c, m_device, payload.data(), int(payload.size())) ==
           kSendQueued;
}

void ConfigTransfer::OnImportReply(const ReplyView& reply) {
    // Only the block sent last: a repeated acknowledgement of an earlier block would skip the next one.
    if (reply.B() != uint8_t(m_block))
        return;
    m_view.SetProgress(m_block);
    m_view.SetPercentText(Format("%d%%#1", m_block * 100 / m_total));
    m_view.SetBlockCountText(std::to_string(m_block));
    std::vector<uint8_t> data;
    // End of file right after the acknowledged block means the import is complete.
    if (!ReadBlock(&data)) {
        FinishImportOrFail("%d%%#3");
        return;
    }
    ++m_block;
    // Erased flash (all 0xFF) is not sent, but its blocks count.
    while (AllErased(data)) {
        if (!ReadBlock(&data)) {
            FinishImportOrFail("%d%%#2");
            return;
        }
        ++m_block;
    }
    const uint8_t c = m_longFormat ? kLongFormatMark : uint8_t(m_total);
    if (!SendImportBlock(data, c)) {
        CloseImportFile();
        Fail("Import config to device failed!");
        return;
    }
    Resume();
}

void ConfigTransfer::FinishImportOrFail(const char* percentFormat) {
    // A read error is not the end of the file: the device did not get all of it.
    if (m_file && std::ferror(m_file)) {
        Fail("Read config file failed!");
        return;
    }
    FinishImport(percentFormat);
}

void ConfigTransfer::FinishImport(const char* percentFormat) {
    m_view.SetProgress(m_total);
    m_view.SetPercentText(Format(percentFormat, 100));
    m_block = 1;
    m_total = 0;
    CloseImportFile();
    m_state = State::Idle;
    PostDeviceEvent(m_device, "Import config to device succeed!");
    // Start stays disabled after an import, so a second import needs another erase.
    EnableStart(false);
    EndWait();
    m_view.ShowFinished();
    ShowMessageBox("Import config to device succeed!");
}

void ConfigTransfer::CloseImportFile() {
    // m_file is the import file only in import mode; in export mode DropExportFile deals with it.
    if (!m_import || !m_file)
        return;
    std::fclose(m_file);
    m_file = nullptr;
}

// ---- Erase -----------------------------------------------------------------------------------------------

void ConfigTransfer::Erase() {
    // Erase exists only in import mode; like Start, it can replace a stalled transfer.
    if (!m_import || (m_state != State::Idle && !Stalled()) || !Online())
        return;
    if (Stalled())
        Fail(std::string());
    // Reset before the erase; the reply tells whether this device uses the long format.
    m_longFormat = false;
    // If the request was not queued, the state, wait and button all stay as they were.
    if (SendCommand(kEraseCommand, 1, 1, m_device, nullptr, 0) != kSendQueued)
        return;
    m_view.SetProgressRange(100);
    m_view.SetProgress(0);
    PostDeviceEvent(m_device, "Start erase config ...");
    m_state = State::Erasing;
    BeginWait();
}

void ConfigTransfer::OnEraseReply(const ReplyView& reply) {
    uint8_t first = 0;
    // If the reply does not hold byte 0, m_longFormat stays false.
    if (reply.U8(0, &first))
        m_longFormat = first == kLongFormatMark;
    m_view.SetProgress(100);
    m_view.SetPercentText(Format("%d%%", 100));
    PostDeviceEvent(m_device, "Erase config flash succeed!");
    // Only a completed erase enables Start for an import.
    EnableStart(true);
    m_block = 1;
    m_total = 1;
    m_state = State::Idle;
    EndWait();
}

// ---- Replies, time-out, cancel ---------------------------------------------------------------------------

void ConfigTransfer::OnReply(const ReplyView& reply) {
    if (!reply.IsValid())
        return;
    const uint8_t command = reply.Command();
    // A reply to another command, or one that arrives in Idle after a Fail or Cancel, is ignored.
    if (m_state == State::Exporting && command == kExportCommand) {
        OnExportReply(reply);
    } else if (m_state == State::Importing && command == kImportCommand) {
        OnImportReply(reply);
    } else if (m_state == State::Erasing && command == kEraseCommand) {
        OnEraseReply(reply);
    }
}

void ConfigTransfer::Fail(const std::string& message) {
    // Captured first because the state is reset below.
    const bool export_ = m_state == State::Exporting;
    DropExportFile();
    CloseImportFile();
    m_state = State::Idle;
    m_block = 1;
    m_total = 1;
    EndWait();
    // An export can be tried again at once; an import needs a new erase first.
    if (export_)
        EnableStart(true);
    // An empty message ends silently, as Cancel does and as a new start does when it replaces a
    // stalled transfer.
    if (!message.empty())
        ShowMessageBox(message);
}

void ConfigTransfer::OnTimeout() {
    // Only a running wait times out; a tick after the wait has ended does nothing.
    if (m_state == State::Idle || !m_waiting)
        return;
    PostDeviceEvent(m_device, "Operation timeout");
    // The device is free again, but the transfer is not given up: should the reply still come, it is
    // taken as in time and the transfer goes on from it, until another transfer starts or the dialog
    // closes. An export may be started again at once.
    EndWait();
    if (m_state == State::Exporting)
        EnableStart(true);
}

// The reply came in time, so the running wait only restarts its 240 s.
void ConfigTransfer::Resume() {
    if (m_waiting) {
        m_view.RestartWait();
        return;
    }
    // A reply came after the time-out and the next block went out: a new wait for it.
    if (m_state == State::Exporting)
        EnableStart(false);
    BeginWait();
}

void ConfigTransfer::Cancel() {
    // Nothing to undo when idle; otherwise Fail silently closes the files and frees the device.
    // The destructor runs this too.
    if (m_state == State::Idle && !m_waiting)
        return;
    Fail(std::string());
}

}  // namespace nms
