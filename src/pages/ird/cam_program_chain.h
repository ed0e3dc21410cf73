// The reading chain both one-channel CAM receiver program pages run for the source or input they read
// (its number on the wire is its index + 1): the parse, the tables of the source or input (the CAT; the CA
// table and the CAT on the receiver with multiplexer), the output configuration, then program 1, 2, ...
// while the device's count lasts. The parse and table replies name the source or input (byte 0), a program
// reply names it and its program (bytes 0 and 1). The page keeps what the replies carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/byte_io.h"
#include "devices/reply_view.h"
#include "pagebase/awaited_replies.h"
#include "pagebase/field_table.h"
#include "pagebase/page_step.h"

namespace nms {

enum : uint8_t {
    kCmdCamIrdParse = 0x20,
    kCmdCamIrdProgram = 0x21,
    kCmdCamIrdSelection = 0x22,
    kCmdCamIrdWriteProgram = 0x23,
    kCmdCamIrdCat = 0x24,
    kCmdCamIrdConfig = 0x33,
    kCmdCamIrdSource = 0x35,
};

constexpr int kCamOutputConfigSize = 74;
// The programs a source or input holds (1-128).
constexpr int kCamChainPrograms = 128;

// The output configuration's fields: "bitrate", "tsId", "netId", "ipInsert".
const FieldTable& CamOutputConfigTable();

class CamProgramChainLogic : public AwaitedReplies {
public:
    // A parse or table reply names its source or input; a program reply names its source or input and
    // program (1-128), declared in the constructor. A reply naming another source or input than the one the
    // page reads is no request's of the page's, whatever program it carries; program 0, or one outside the
    // table, names only its source or input.

    const ParamBlock& Config() const { return m_config; }
    // The configuration field a refused write stopped at (-1: none).
    int FailedField() const { return m_failedField; }

protected:
    // tables: what the chain asks for between the parse and the configuration, in order.
    explicit CamProgramChainLogic(std::vector<uint8_t> tables);

    // A read of the source or input in m_scope begins (parse, refresh) with this request.
    PageStep ReadFrom(uint8_t command, std::vector<uint8_t> payload, PageStep::Wait wait);
    // A write is refused with a message while a read stopped part-way.
    bool MayWrite(PageStep* refused) const;
    // The form's configuration into the page's for a write: refused (with its message, and the failed
    // field kept) while a read stopped part-way or a field does not take its text.
    bool CollectConfig(const std::vector<std::optional<FieldInput>>& config, PageStep* refused);
    // Whether the awaited reply belongs to the chain; ChainReply then makes its step.
    bool ChainCommand(int command) const;
    PageStep ChainReply(const ReplyView& reply);

    // The parse found nothing to read (count 0 or 0xff): the page's message.
    virtual std::string NoInputMessage(uint8_t count) const = 0;
    // A table reply of the source or input it names (byte 0); false when it is too short to use (the wait
    // goes on). Returns the refresh bits of what it changed in *refresh.
    virtual bool TakeTable(uint8_t command, const ByteReader& r, uint8_t number, unsigned* refresh) = 0;
    // The configuration came: the program read starts from an empty table.
    virtual void StartPrograms() = 0;
    // A program reply naming its program and the device's count: true when it carried the record and the
    // page stored it.
    virtual bool TakeProgram(uint8_t program, uint8_t count, const ByteReader& r) = 0;
    // What the page refreshes when the read ends.
    virtual unsigned FinishRefresh() const = 0;

    int m_scope = 0;  // the source or input read (index)
    ParamBlock m_config;
    int m_failedField = -1;

private:
    PageStep ProgramReply(const ReplyView& reply);
    PageStep Finish();

    std::vector<uint8_t> m_tables;
    int m_counter = 1;   // the program asked for last
    int m_expected = 1;  // the device's count
};

}  // namespace nms
