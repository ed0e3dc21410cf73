/*
 * Tracks whether the last read completed. A refused read restores the state from before it.
 */
#include "pagebase/read_state.h"

namespace nms {

void ReadState::Begin() {
    m_before = m_state;
    m_state = State::kReading;
}

void ReadState::Refused() {
    if (m_state == State::kReading)
        m_state = m_before;
}

}  // namespace nms
