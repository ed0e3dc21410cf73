// The program page of the one-channel CI/CAM receiver without windows: the source parse and the chain
// that reads the CAT, the output configuration and every program; each program's CAM choice and service
// id; the output configuration written with the choices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/field_table.h"
#include "pagebase/page_step.h"
#include "pages/ird/cam_program_chain.h"

namespace nms {

constexpr int kCamIrdProgramSize = 2089;
constexpr int kCamIrdPrograms = kCamChainPrograms;
constexpr int kCamIrdSources = 5;

struct CaEntry {
    uint16_t caSystemId = 0;
    uint16_t pid = 0;
};

// One program record as the page reads it; counts are kept inside the record.
struct CamIrdProgram {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kCamIrdProgramSize, 0);

    uint8_t Operation() const { return bytes[0]; }
    std::string Name() const;
    uint16_t ServiceId() const;
    uint16_t PmtPid() const;
    uint16_t PcrPid() const;
    int StreamCount() const;
    uint8_t StreamType(int stream) const;
    uint16_t StreamPid(int stream) const;
    std::vector<CaEntry> StreamCa(int stream) const;
    std::vector<CaEntry> ProgramCa() const;
    bool Red() const { return bytes[1833] == 1; }
    bool HasCa() const;
};

// "Bypass", "CI-1", "CI-2", "Delete"; other values "Bypass".
const char* CamOperationText(uint8_t operation);
// The element list's label of a stream type ("MPEG2 VIDEO(02)", "Unknow(7F)").
std::string CamIrdStreamLabel(uint8_t streamType);
// The source names of the messages ("DVB-ASI", "DVB-S/S2", ...; "UNKNOW" from index 5 on).
std::string CamIrdSourceName(int index);

class CamIrdProgramLogic : public CamProgramChainLogic {
public:
    enum : unsigned {
        kRefreshPrograms = PageStep::kRefreshPageBits,
        kRefreshCat = PageStep::kRefreshPageBits << 1,
        kRefreshSource = PageStep::kRefreshPageBits << 2,
        kRefreshEmptied = PageStep::kRefreshPageBits << 3,  // the lists emptied (another source chosen)
    };

    CamIrdProgramLogic();

    int Source() const { return m_scope; }
    int Count() const { return m_count; }
    const CamIrdProgram& Program(int index) const { return m_programs[size_t(index)]; }
    const std::vector<CaEntry>& Cat() const { return m_cat; }

    PageStep Parse(int source);
    PageStep Refresh(int source);
    PageStep SelectSource(int source);
    PageStep SendSelection(const std::vector<std::optional<FieldInput>>& config);
    PageStep SetServiceId(int row, const std::string& text);
    void SetOperation(int row, uint8_t operation);
    // The reply of the request under way, or of the one whose wait ran out (taken late by the page base):
    // handled as in time, so a late reply of the reading chain carries the chain on with its next request.
    PageStep HandleReply(const ReplyView& reply) override;

private:
    std::string NoInputMessage(uint8_t count) const override;
    bool TakeTable(uint8_t command, const ByteReader& r, uint8_t number, unsigned* refresh) override;
    void StartPrograms() override;
    bool TakeProgram(uint8_t program, uint8_t count, const ByteReader& r) override;
    unsigned FinishRefresh() const override { return kRefreshPrograms | kRefreshSource; }

    int m_count = 0;
    int m_choosing = 0;  // the source the select request under way asks the device for
    std::vector<CamIrdProgram> m_programs;
    std::vector<CaEntry> m_cat;
};

}  // namespace nms
