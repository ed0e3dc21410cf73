// Whether what a page shows of its device came from a complete read, so that Set may write it back.
#pragma once

namespace nms {

// A page never read may write (its lists show their "not chosen" values); a read that went out and did not
// reach its end (a time-out and no late reply, a reply that could not be used) keeps Set from writing until
// a read completes.
class ReadState {
public:
    // A read went out.
    void Begin();
    // The read's first request could not be sent: nothing changed on the page (a read that stopped
    // part-way before it stays so).
    void Refused();
    // The read reached its end.
    void Complete() { m_state = State::kComplete; }
    // The page starts over with another device: nothing of it was read.
    void Reset() { m_state = m_before = State::kNeverRead; }

    bool Reading() const { return m_state == State::kReading; }
    bool NeverRead() const { return m_state == State::kNeverRead; }
    // A read went out and did not complete (its wait may still run: a late reply can complete it).
    bool Incomplete() const { return m_state == State::kReading; }
    bool MayWrite() const { return m_state != State::kReading; }

private:
    enum class State { kNeverRead, kReading, kComplete };
    State m_state = State::kNeverRead;
    State m_before = State::kNeverRead;
};

}  // namespace nms
