// The logic of the PID filter page (CMuxPidFilterView) without any window: the list of filter PIDs, the
// Get and Set exchanges of the filter table(s) and the list edits. Actions and replies return the step the
// page takes; each request records the command it expects and the table it asks for (the selector or
// channel its reply echoes). A reply too short for its bitmap, of another command or echoing a table
// already taken changes nothing; one that comes after its wait ran out is handled as in time
// (awaited_replies.h). Set writes nothing after a Get that did not reach its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/page_step.h"
#include "pages/mux/pid_bitmap.h"

namespace nms {

enum : uint8_t {
    kCmdGetPidFilter = 0x37,
    kCmdSetPidFilter = 0x38,
};

// The list is refused by Set from this many rows on.
constexpr int kMaxPidFilterRows = 1024;

struct PidFilterRow {
    int index = 0;        // "Index"
    std::string pidText;  // "Filter PID": "%x" after a Get, the typed text after Add or Edit
    uint16_t pid = 0;     // item data
    bool outA = true;     // "Out ASI" of the two-output multiplexer: "A" or "B"
};

// The check of a typed filter PID: empty when the text is usable, else the message to show.
std::string CheckFilterPidText(const std::string& text);

class MuxPidFilterLogic : public AwaitedReplies {
public:
    explicit MuxPidFilterLogic(int pageParam);

    int PageParam() const { return m_pageParam; }
    bool IsTwoOutput() const { return m_pageParam == 1; }
    bool HasChannels() const { return m_pageParam == 15; }
    // Whether the list holds what a complete Get read (or nothing was read yet).
    bool MayWrite() const { return Read().MayWrite(); }
    const std::vector<PidFilterRow>& Rows() const { return m_rows; }
    const PidBitmap& SecondBitmap() const { return m_second; }
    int GetPhase() const { return m_getPhase; }
    // The channel of the last Get that went out (the 4-in-1 modulator's list belongs to it; 0 elsewhere).
    int ReadChannel() const { return m_readChannel; }
    int SetPhase() const { return m_setPhase; }

    // channel: the channel combo's selection (-1 none), used on the 4-in-1 modulator only. While a read or
    // write is awaited both change nothing and send nothing.
    PageStep Get(int channel);
    PageStep Set(int channel);
    PageStep HandleReply(const ReplyView& reply) override;
    // The page shows another device: nothing of it was read, nothing is awaited.
    void NewDevice() {
        Clear();
        Reset();
        m_getPhase = m_setPhase = 1;
        m_readChannel = 0;
    }

    // List edits (nothing is sent). outputSelection: the dialog's output combo (0 "A", else "B").
    void Add(const std::string& text, int outputSelection);
    bool Edit(int row, const std::string& text, int outputSelection);
    bool Delete(int row);
    void Empty() { m_rows.clear(); }

private:
    void AppendRows(const PidBitmap& bitmap, bool outA);

    int m_pageParam;
    std::vector<PidFilterRow> m_rows;
    PidBitmap m_second;  // output B's table of the last Set
    int m_setPhase = 1;
    int m_getPhase = 1;
    int m_readChannel = 0;
};

}  // namespace nms
