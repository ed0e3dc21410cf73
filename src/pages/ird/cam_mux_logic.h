// The program page of the one-channel CI/CAM receiver with multiplexer, without windows: per input (RF,
// ASI) the CA table, CAT, output configuration and programs read in a chain; each program's choice, ECM
// selection and edited fields; the configuration written with the choices and the records the device
// asks for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/field_table.h"
#include "pagebase/page_step.h"
#include "pages/ird/cam_ird_program_logic.h"
#include "pages/mux/edit_program_fields.h"

namespace nms {

enum : uint8_t {
    kCmdCamMuxCat = 0x25,
    kCmdCamMuxWriteConfig = 0x34,
    kCmdCamMuxEcm = 0x39,
    kCmdCamMuxNextRecord = 0x63,
};

constexpr int kCamMuxRecordSize = 2013;
constexpr int kCamMuxInputs = 2;
constexpr int kCamMuxEcmEntries = 20;

struct CamMuxProgram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kCamMuxRecordSize, 0);

    uint8_t Operation() const { return bytes[0]; }
    std::string InputName() const;
    std::string OutputName() const;
    uint16_t ServiceId() const;
    uint16_t PmtPid() const;
    uint16_t PcrPid() const;
    int StreamCount() const;
    uint8_t StreamType(int stream) const;
    uint16_t StreamPid(int stream) const;
    int StreamEcmCount(int stream) const;
    int StreamFirstIndex(int stream) const;
    uint16_t StreamEcmPid(int stream, int entry) const;
    uint32_t StreamMask(int stream) const;
    int EcmCount() const;
    int FirstIndex() const;
    uint16_t EcmPid(int entry) const;
    uint32_t Mask() const;
    bool Red() const { return bytes[1757] == 1; }
    bool HasEcm() const;
};

struct CamMuxCat {
    int emmCount = 0;
    int firstIndex = 0;
    std::array<uint16_t, kCamMuxEcmEntries> emmPids{};
};

// The output configuration fields of the page ("bitrate", "tsId", "netId", "ipInsert") are those of the
// one-channel receiver; bytes 10-13 hold the two CI slots' CA system ids, byte 14 the pass flags.
constexpr int kCamMuxPassFlags = 14;
constexpr int kCamMuxPassBoxes = 5;

// The element list's label of a stream type ("MPEG2 VIDEO:02").
std::string CamMuxStreamLabel(uint8_t streamType);
// The program edit dialog's element label ("02 MPEG-2 Video", "81 A52 Audio(aka AC3)").
std::string CamMuxEditLabel(uint8_t streamType);

class CamMuxLogic : public CamProgramChainLogic {
public:
    enum : unsigned {
        kRefreshPrograms = PageStep::kRefreshPageBits,
    };

    CamMuxLogic();

    int Input() const { return m_scope; }
    int Count(int input) const { return m_counts[size_t(input)]; }
    const CamMuxProgram& Program(int input, int index) const {
        return m_programs[size_t(input)][size_t(index)];
    }
    // The CA system id of CA-table entry index of the input (0 at or beyond the count).
    uint16_t CaSystemId(int input, int index) const;
    const CamMuxCat& Cat(int input) const { return m_cats[size_t(input)]; }

    // The device's version word, read before each operation's first reply.
    void SetVersion(uint32_t versionWord) { m_version = versionWord; }

    PageStep Parse(int input);
    PageStep Refresh(int input);
    // passBoxes: the five boxes (checked = passed).
    PageStep WriteConfig(int input, const std::vector<std::optional<FieldInput>>& config,
                         const std::array<bool, kCamMuxPassBoxes>& passBoxes);
    PageStep WriteEcm(int row);
    void SetOperation(int row, uint8_t operation);
    // A double click on an ECM entry: stream -1 is the program's own list.
    void ToggleEcm(int row, int stream, int entry);
    // The program edit dialog's fields for a row, and the record changed from them after OK.
    EditProgramFields EditFields(int row) const;
    PageStep ApplyEdit(int row, const EditProgramFields& fields);
    // The reply of the request under way, or of the one whose wait ran out (taken late by the page base):
    // handled as in time, so a late reply of a chain carries the chain on with its next request. The
    // records the device asks for while the configuration is written are still sent after the wait ran out
    // (its chain may still go on).
    PageStep HandleReply(const ReplyView& reply) override;
    // Nothing went out (a refused send): nothing can come late, and a read that was refused changed
    // nothing.
    void Refused() override {
        AwaitedReplies::Refused();
        m_writing = false;
    }

private:
    // An operation of the page begins: its first reply may warn about the software again.
    void BeginOperation();
    // The awaited reply of a write (configuration, operations, program, ECM selection).
    PageStep WriteReply(const ReplyView& reply);
    CamMuxProgram* Row(int row);
    std::string NoInputMessage(uint8_t count) const override;
    bool TakeTable(uint8_t command, const ByteReader& r, uint8_t number, unsigned* refresh) override;
    void StartPrograms() override;
    bool TakeProgram(uint8_t program, uint8_t count, const ByteReader& r) override;
    unsigned FinishRefresh() const override { return kRefreshPrograms; }

    std::array<std::vector<CamMuxProgram>, kCamMuxInputs> m_programs;
    std::array<int, kCamMuxInputs> m_counts{};
    std::array<std::vector<uint32_t>, kCamMuxInputs> m_caTables;  // system id << 16 | PID
    std::array<CamMuxCat, kCamMuxInputs> m_cats{};
    int m_record = 0;  // the record the device asks for next while the configuration is written
    bool m_writing = false;
    // The write under way owns its content: the input's program records as the configuration write took
    // them (an operation chosen or an ECM toggled since goes with the next write).
    std::vector<std::vector<uint8_t>> m_writeRecords;
    bool m_warned = false;
    std::vector<std::string> m_pendingWarning;
    uint32_t m_version = 0;
};

}  // namespace nms
