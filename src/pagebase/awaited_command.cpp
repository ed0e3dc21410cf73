/*
 * Moves between three states: a request awaited, nothing, and a late request held. Expect sets the
 * awaited command and drops any late one, Ended turns the awaited command into the late one, and
 * TakeLate turns it back.
 */
#include "pagebase/awaited_command.h"

#include "devices/reply_view.h"

namespace nms {

void AwaitedCommand::Expect(int command, int name) {
    m_awaited = command;
    m_name = name;
    m_late = -1;
}

void AwaitedCommand::Ended() {
    // Ending with nothing awaited keeps any late command already held.
    if (m_awaited >= 0)
        m_late = m_awaited;
    m_awaited = -1;
}

void AwaitedCommand::Clear() {
    m_awaited = m_late = -1;
    m_name = kNoName;
}

bool AwaitedCommand::NameFits(int name) const {
    return ReplyNames::Fits(m_name, name);
}

bool AwaitedCommand::InTime(const ReplyView& reply, int name) const {
    return m_awaited >= 0 && reply.Command() == m_awaited && NameFits(name);
}

bool AwaitedCommand::Late(const ReplyView& reply, int name) const {
    return m_awaited < 0 && m_late >= 0 && reply.Command() == m_late && NameFits(name);
}

bool AwaitedCommand::TakeLate(const ReplyView& reply, int name) {
    if (!Late(reply, name))
        return false;
    m_awaited = m_late;
    m_late = -1;
    return true;
}

}  // namespace nms
