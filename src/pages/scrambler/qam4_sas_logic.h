// The "Scrambler" page of the QAM modulators with a built-in scrambler, without windows: the CAS block
// with its four slots, the four AC tables (the modulators' form), and per QAM channel the programs with
// their scrambling choice, AC index and ECM PID per CAS slot; the Get and Set chains, the AC table
// transfer, the probe of the encoder-modulators and the status poll. One variant table from PageParam.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"
#include "pages/mux/output_program_record.h"
#include "pages/scrambler/ac_table.h"
#include "pages/scrambler/scrambler_records.h"

namespace nms {

enum : uint8_t {
    kCmdSasParse = 0x20,
    kCmdSasProgram = 0x21,
    kCmdSasAcIndexes = 0x22,
    kCmdSasWriteProgram = 0x23,
    kCmdSasCas = 0x24,
    kCmdSasWriteCas = 0x25,
    kCmdSasStatus = 0x26,
    kCmdSasAcRead = 0x50,
    kCmdSasAcWrite = 0x51,
};

constexpr int kSasChannels = 4;
constexpr int kSasPrograms = 64;
constexpr int kSasMaxStreams = 32;
constexpr int kSasEntrySize = 322;       // variant 0's program entry
constexpr int kSasOutputRecords = 256;   // variant 102
constexpr int kSasAcIndexPrograms = 16;  // variant 88
constexpr int kSasStatusTimerId = 2;
constexpr int kSasStatusMs = 1000;
constexpr uint16_t kSasProbeType = 0x4208;

struct Qam4SasVariant {
    enum Family { kEntries, kRecords, kAcIndexes, kOutputs };
    Family family = kRecords;
    int pageParam = 17;
    bool singleRoot = false;  // one root ("Output-program" or "Channel A")
    const char* rootName = nullptr;
    bool modeCombo = false;    // the mode list of the CAS block (35)
    bool parseButton = false;  // variant 0
};
const Qam4SasVariant& Qam4SasVariantOf(int pageParam);

// The CAS block: 4 slots of 44 bytes, 176 encrypt period (LE), 178 mode, then bytes kept as read, and the
// trailing word: the layout of the multiplexers' output settings.
using SasCasBlock = MuxOutputSettings;

// The CAS slot fields and the block fields as typed.
struct SasCasForm : CasSlotText {
    int mode = 0;
};

// One program of a channel table (variants 0 and the record variants) or of the output list (102).
struct SasProgram {
    std::vector<uint8_t> bytes;    // the record or entry, as read
    uint8_t head1 = 0, head2 = 0;  // the record variants' two bytes that travel with it
};

struct SasProgramView {
    std::string name;
    uint16_t serviceId = 0, pmtPid = 0, pcrPid = 0;
    std::vector<uint8_t> streamTypes;
    std::vector<uint16_t> pids;
};

class Qam4SasLogic : public AwaitedReplies {
public:
    enum : unsigned {
        kRefreshTree = PageStep::kRefreshPageBits,
        kRefreshStatus = PageStep::kRefreshPageBits << 1,
        kRefreshLayout = PageStep::kRefreshPageBits << 2,  // the variant changed: lay the page out again
    };

    explicit Qam4SasLogic(int pageParam = 17);
    void SetVariant(int pageParam);
    const Qam4SasVariant& Variant() const { return *m_variant; }
    bool Is(Qam4SasVariant::Family f) const { return m_variant->family == f; }

    // Showing the page: the probe of an encoder-modulator (once), else Get.
    PageStep Show(uint16_t deviceType);
    bool Probing() const { return m_probe; }
    bool LaidOut() const { return m_laidOut; }
    void SetLaidOut() {
        m_laidOut = true;
        m_probe = false;
    }

    PageStep Get();
    PageStep Set(const SasCasForm& form);
    // Parse of one channel (variant 0): channel -1 when no channel root is selected.
    PageStep Parse(int channel);
    // The AC table of the selected tab was edited and confirmed (edited: the table as the dialog closed):
    // its two halves go to the device, one after the other, under the page's wait, like every chain. The
    // transfer sends the table as confirmed; the page holds it once the first half went out (the view makes
    // it the tab's table then).
    PageStep WriteAcTable(const SasAcTableImage& edited);
    // A reply of the bound device: the status, the AC transfer's, or the next step of the running chain.
    // Only a reply to the chain's request moves it; a reply naming an AC page or a program this read took
    // already, while it waits for another, changes nothing; one naming a page or program it did not take
    // is stored where it belongs, and the read still waits for its own.
    PageStep HandleReply(const ReplyView& reply) override;
    // The AC table transfer awaits the device's answer to the half it sent (under the page's wait).
    bool Transferring() const;
    // The transfer's wait ran out: the device may hold the new first half with its old second half. The
    // message that says so, unless the operator was told already during this transfer. Should the accept
    // still come, it is taken late and the transfer goes on (to a device listed online).
    PageStep AcTransferTimedOut();
    // The transfer ends where the page is left (another device or tab): the operator was told at its
    // time-out already, in the transfer's own words.
    bool EndWrite() override { return AwaitedReplies::EndWrite() && !m_acTold; }
    // A half could not be sent (the device is listed offline, or gone): the transfer ends. After the first
    // half went out the operator is told that the table did not go out whole; a first half refused changed
    // nothing on the device.
    PageStep AcTransferRefused(const PageStep& step);
    // What the operator is told when a transfer ends part-way (time-out, refusal, a reply that is not the
    // accept, a half that could not be sent).
    static constexpr const char* kAcPartWayMessage =
        "The AC table transfer did not finish: the device may hold part of the new table.";
    // Shown when that transfer, told not finished at its time-out, then finished with a late accept.
    static constexpr const char* kAcFinishedMessage =
        "The AC table transfer finished: the device holds the new table.";
    // The last read stopped part-way: Set asks for a Get.
    bool ReadIncomplete() const { return Read().Incomplete(); }

    // CAS tabs and the form.
    int Tab() const { return m_tab; }
    SasCasForm Form() const;
    // The form into the selected tab's slot; the message of the first failing field, or empty.
    std::string StoreForm(const SasCasForm& form);
    std::string ChangeTab(int tab, const SasCasForm& form);
    const SasCasBlock& Block() const { return m_block; }

    SasAcTableImage& AcImage(int tab) { return m_ac[size_t(tab & 3)]; }
    const SasAcTableImage& AcImage(int tab) const { return m_ac[size_t(tab & 3)]; }
    std::vector<std::string> AcNames() const { return SasAcIndexNames(AcImage(m_tab)); }

    // Channel tables: roots are channels 0..3 (variant 102: outputs of the group 0..3).
    int RootCount() const;
    // Programs shown under a root (indexes into the channel table or the output list).
    std::vector<int> ProgramsOf(int root) const;
    SasProgramView Describe(int root, int program) const;
    int ChannelCount(int channel) const;
    const SasProgram& Program(int root, int program) const;
    // Tree values (0 no check image).
    int StreamValue(int root, int program, int stream) const;
    int ProgramValue(int root, int program) const;
    void ClickProgram(int root, int program);
    void ClickStream(int root, int program, int stream);

    // Per-program fields of the selected tab.
    int AcIndexOf(int root, int program) const;
    void SetAcIndex(int root, int program, int index);
    uint16_t EcmPidOf(int root, int program) const;
    // Stores a typed ECM PID; the message when it is refused.
    std::string SetEcmPid(int root, int program, const std::string& text);
    // Variant 0's program "Set": name, service id, AC index and ECM PID.
    std::string SetProgramFields(int root, int program, const std::string& name, const std::string& serviceId,
                                 int acIndex, const std::string& ecmPid);

    uint8_t Links() const { return m_links; }
    bool HasRead() const { return m_readOnce; }
    int OutputGroup() const { return m_group; }
    void SetOutputGroup(int group) { m_group = group >= 0 && group < 4 ? group : 0; }
    int ModuleCount() const { return m_modules; }
    int OutputProgramCount() const { return int(m_outputs.size()); }

private:
    struct Channel {
        int count = 0;
        std::array<uint8_t, 4> pairs{};
        std::vector<SasProgram> programs;
        std::array<std::array<uint8_t, kSasMaxStreams>, kSasPrograms> marks{};
    };
    PageStep Step(const ReplyView& reply);
    PageStep AcWriteReply(const ReplyView& reply);
    // The transfer ends part-way: the message, once per half sent.
    PageStep AcPartWay(PageStep step);
    // A reply naming a page or program other than the one awaited, not taken yet: stored where it belongs
    // (an AC page of the four tables; a program below its channel's known count). Whether it was.
    bool StoreOther(const ReplyView& reply);
    // The name of an AC page (table 0..3, half 0..1), as asked for and as its replies carry it.
    static int PageName(int table, int half) { return ReplyNames::ScopeItem(table, half); }
    // The program or entry of a channel table arrived (a table may hold gaps while a read runs).
    bool Held(int channel, int index) const;
    // A program reply of the record variants and variant 0 stored at what it names.
    bool StoreProgram(const ReplyView& reply, int channel, int index);
    // The channel table and index of a program of a root (the record variants number their programs
    // across the tables, so that a record shows under every channel it is carried on).
    bool Locate(int root, int program, int* table, int* index) const;
    int Shift() const { return Is(Qam4SasVariant::kOutputs) ? 3 : 0; }
    int StreamCount(const std::vector<uint8_t>& r) const;
    int Code(const std::vector<uint8_t>& r, int stream) const;
    void SetCode(std::vector<uint8_t>& r, int stream, int code) const;
    SasProgram* Find(int root, int program);
    const SasProgram* Find(int root, int program) const;
    void LoadMarks(int channel);
    void TreeToTables();
    // The AC read's request for page m_page (0..7: table m_page / 2, half m_page % 2).
    PageStep AcPageRequest();
    PageStep ProgramRequest();
    PageStep NextProgramOrEnd();
    // The program writes of a Set (0x23), one request a program, as the tables hold them now.
    void AddProgramWrites(std::vector<WriteRequest>* write) const;
    PageStep EndChain(unsigned refresh = PageStep::kRefreshAll);
    PageStep Finish();
    std::vector<uint8_t> CasPrefix() const;

    const Qam4SasVariant* m_variant;
    SasCasBlock m_block;
    std::array<SasAcTableImage, 4> m_ac{};
    std::array<Channel, kSasChannels> m_channels;
    std::vector<SasProgram> m_outputs;                           // variant 102
    std::array<uint8_t, kSasAcIndexPrograms * 4> m_acIndexes{};  // variant 88
    int m_acIndexCount = 0;
    int m_modules = 1;
    int m_group = 0;
    int m_tab = 0;
    bool m_probe = true;
    bool m_laidOut = false;
    bool m_getAll = false;
    bool m_readOnce = false;  // a read completed once (variant 102 names its roots after it)
    // The chain's step (0: none ran yet or the last ended). Once a wait ran out the chain stays at its
    // step, so that a late reply is read in it, but it no longer runs (Running).
    int m_stage = 0;
    int m_channel = 0;
    int m_index = 0;
    int m_page = 0;
    // The AC transfer (stage kAcWrite): its table (the halves it sends are the holder's write, as the
    // operator confirmed them).
    int m_acTable = 0;
    // The operator was told that the transfer under way did not finish.
    bool m_acTold = false;
    uint8_t m_links = 0;
};

}  // namespace nms
