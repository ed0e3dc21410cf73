// The read and write chains of the PSI/SI editor page as plain logic: each decoded reply yields the
// next request (or the end of the wait), the tables are parsed into the model as they arrive, and before
// writing every section is packed from the tree and checked. Every table reply of a multi-channel variant
// names the channel its request asked for (payload byte 0: the device echoes it), and every table reply
// of variant 16 its source (local or input); PMT replies name their program slot too, and the segmented
// NIT and SDT replies their segment: a reply naming another channel, source, slot or segment than the one
// awaited answers another request and changes nothing, in time or late. A read that did not reach its end
// keeps Set from writing. A write owns what the operator confirmed: its requests are
// packed before the confirmation into tables of their own, become the write's when it goes out, and every
// later step sends from them, whatever the tree holds by then; a Set that is not confirmed changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"
#include "pages/psi/psi_model.h"

namespace nms {

constexpr int kPsiTableBuffer = 2048;
constexpr int kPsiSegmentSize = 1024;
constexpr int kPsiChannels = 8;
constexpr int kPsiPrograms = 128;

class CMuxPsiChain : public AwaitedReplies {
public:
    // What a step asks the page to refresh besides its members.
    enum : unsigned {
        kRefreshTree = PageStep::kRefreshPageBits,           // the chain is done: mirror the tree
        kRefreshChannels = PageStep::kRefreshPageBits << 1,  // the module count changed: refill the channels
    };

    explicit CMuxPsiChain(CMuxPsiModel& model);

    void SetPageParam(int pageParam) {
        m_pageParam = pageParam;
        DeclareNames();
    }
    int PageParam() const { return m_pageParam; }
    static bool IsMultiChannel(int pageParam);
    // Variants whose writes carry a channel byte before the section.
    static bool WritesChannelByte(int pageParam);
    // Variants whose table replies carry a channel (or source) byte before the section.
    static bool ReadsChannelByte(int pageParam);

    // Entries of the channel list: 4, 3 or 2 on the multi-channel variants, 4 per module on 102.
    int ChannelCount() const;
    int ModuleCount() const { return m_moduleCount; }
    void SetModuleCount(int count) {
        m_moduleCount = count;
        DeclareNames();
    }

    // Buffers zeroed, PMT slots freed, lengths 0; the chain stops and nothing counts as read.
    void ClearTables();

    // Starts a read with the given channel (or source) byte; the source flag is 1 after "Get From Input"
    // or "Parse". Empties the subtrees the variant re-reads.
    PageStep BeginRead(uint8_t channel, int sourceFlag);
    PageStep BeginParse();
    // Packs every table from the tree and checks each section; a section that fails is dropped with a
    // message naming its table. True when there is a PAT to write. The packed tables are kept apart: the
    // write under way and the buffers stay as they are until ConfirmWrite.
    bool PackForWrite(std::vector<std::string>* messages);
    // The operator confirmed the tables PackForWrite packed: they become the buffers and the content of
    // this write, whose every request is made now; the PAT goes out.
    PageStep ConfirmWrite(uint8_t channel);

    PageStep OnReply(const ReplyView& reply);
    PageStep HandleReply(const ReplyView& reply) override { return OnReply(reply); }
    // The chain stops; nothing is awaited and nothing is late.
    void Abort() { Clear(); }
    // After a time-out the reply the wait was for, should it still come, is handled as in time and the
    // chain goes on from it (awaited_replies.h).
    // Whether the tables shown came from a read that reached its end (or were never read): only then
    // may Set write them.
    bool MayWrite() const { return Read().MayWrite(); }
    // The page starts over with a device: nothing awaited, nothing read.
    void Reset() {
        Clear();
        AwaitedReplies::Reset();
    }
    int SourceFlag() const { return m_sourceFlag; }

    // Buffers, for the page and the tests.
    const std::vector<uint8_t>& PmtSlot(int channel, int program) const;  // channel 1..8, program 1..128
    int PatLength() const { return m_patLength; }
    const uint8_t* Pat() const { return m_pat.data(); }
    int CatLength() const { return m_catLength; }
    int NitLength() const { return m_nitLength[0]; }
    int SdtLength() const { return m_sdtLength; }

private:
    PageStep ReplyMulti(const ReplyView& reply);
    PageStep ReplySingle(const ReplyView& reply);
    // The write's step as the holder made it (its request, or its end after the last), as the page
    // carries it: the end mirrors the tree.
    PageStep ReplyWrite(PageStep step);
    // The chain ends; complete: the read reached its last table.
    PageStep Finish(PageStep step, bool complete = false);
    // What the replies of the variant name, declared for the variant and, on variant 102, for the module
    // count the device reported (the channels in range follow it).
    void DeclareNames();
    // name: what the reply to this request names (a channel, a PMT slot, a segment), kNoName when it
    // names nothing.
    PageStep Request(PageStep step, uint8_t command, std::vector<uint8_t> payload, uint8_t b = 1,
                     uint8_t c = 1, int name = kNoName);
    // What the reply of a PMT request names: the channel (variant 0 and the multi-channel variants) or
    // source (16) it asked for, and the program or slot.
    int PmtName(uint8_t channel, uint8_t slot) const;
    // What the reply of a table request of the read under way names: its channel on the multi-channel
    // variants, its source on variant 16 (1 input, 2 local), nothing on the others; segment: the NIT or
    // SDT segment asked for (0: none).
    int TableName(int segment = 0) const;
    // Whether a PMT reply's channel and slot are ones this variant's buffers hold.
    bool PmtInRange(uint8_t channel, uint8_t slot) const;
    std::vector<uint8_t> TablePayload() const;  // 45/47/43 payload of the single-channel variants
    int SectionOffset() const;                  // where a single-channel variant's table reply begins
    std::optional<PageStep> PmtRequestSingle(PageStep step);
    // The next PMT of a single-channel read, or, after the last, the CAT.
    PageStep NextPmtOrCat(PageStep step);
    void ClearPmtSlots();
    std::vector<uint8_t>& Slot(int channel, int program) { return m_pmt[channel - 1][program - 1]; }

    CMuxPsiModel& m_model;
    int m_pageParam = 0;
    int m_moduleCount = 1;
    int m_sourceFlag = 0;
    uint8_t m_channel = 0;       // channel or source byte of the running read / write
    uint8_t m_replyChannel = 0;  // variant 19: the channel the PAT reply named
    int m_pmtIndex = 0;
    int m_pmtCount = 0;

    std::array<uint8_t, kPsiTableBuffer> m_pat{};
    std::array<uint8_t, kPsiTableBuffer> m_cat{};
    std::array<uint8_t, kPsiTableBuffer> m_nit{};
    std::array<uint8_t, kPsiTableBuffer> m_sdt{};
    int m_patLength = 0;
    int m_catLength = 0;
    int m_nitLength[2] = {0, 0};
    int m_sdtLength = 0;
    int m_sdtSegment[2] = {0, 0};
    std::array<std::array<std::vector<uint8_t>, kPsiPrograms>, kPsiChannels> m_pmt;

    // Tables packed for a write, not yet confirmed: the sections and the PMTs in the order they go out.
    struct PackedPmt {
        int channel;
        int program;
        std::vector<uint8_t> section;
    };
    struct PackedTables {
        std::vector<uint8_t> pat, cat, nit, sdt;
        std::vector<PackedPmt> packedSlots;  // the buffers' slots the tree's PMT nodes packed into
        std::vector<PackedPmt> sends;        // the PMTs the write sends, in order
    };
    PackedTables m_packed;
};

}  // namespace nms
