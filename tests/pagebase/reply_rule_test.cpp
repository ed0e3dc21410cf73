// Every page of every variant against the device devsim plays, its replies handed over one by one: the
// page's first read is run again with one reply late (after the wait ran out), one reply sent twice, or
// one reply missing, or one reply held back until a second read of the page is under way. A late reply and a
// copy end where the read in time ends (same form, same bytes written by an untouched Set); after a missing
// reply an untouched Set writes nothing it did not read: nothing at all, or a block read whole, exactly as
// after the read in time. An older read's reply that comes while the newer read waits completes nothing of
// the newer one: after it, Set writes what the read in time gives, or nothing.
//
// Then the crossings after a wait ran out, when the page is free again, found from the page itself (its
// lists, tabs and buttons): the scope moved with the old scope's reply late or another scope's reply in
// time, and every write's step timed out followed by edits, a file loaded, another device shown or the
// button pressed while the device is listed offline, or a stray reply in the middle of the write.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/page_registry.h"
#include "devsim_device.h"
#include "page_fixture.h"
#include "page_reply_driver.h"
#include "pagebase/form_template_view.h"
#include "pages/receiver/tuner_records.h"

namespace nms {
namespace reply_rule_test {

// kOlder: the reply of the exchange is held back and its wait runs out; the page reads again (shown anew),
// and the held reply comes while the new read waits for the reply of the exchange before it (the first),
// whose own reply comes last.
// kShortWhole: the reply comes cut short, then whole; kLateShortWhole: the same after the wait ran out.
// kOffline: the wait runs out, the program lists the device offline, then the reply comes.
// kPressed: while the page waits for the reply, every button of the page is pressed (as a keyboard or an
// accessibility tool can, past the swallowed mouse), then the reply comes.
enum class Fault {
    kNone,
    kLate,
    kCopy,
    kMissing,
    kEmpty,
    kShort,
    kOlder,
    kShortWhole,
    kLateShortWhole,
    kOffline,
    kPressed
};

struct Outcome {
    int exchanges = 0;               // requests of the first read that the device answered
    std::vector<bool> waited;        // per exchange: the wait ran while its reply was due
    std::vector<bool> setWaited;     // the same for the requests of the untouched Set
    std::vector<std::string> again;  // what a second Set sent after the first one's chain stopped
    std::string form;                // what the page shows after the read
    std::vector<std::string> sets;   // what an untouched Set sent (command and payload of each request)
    bool setFound = false;
    std::string after;                 // what the page shows once the button's chain ended
    std::vector<std::string> buttons;  // the page's buttons after the read (Buttons)
    std::vector<std::string> offline;  // requests that went out while the device was listed offline
};

// What the page shows: every edit, list choice, check box and row text, in widget order.
std::string Snapshot(QWidget* page) {
    std::string out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            out += "E" + e->text().toStdString() + "|";
        else if (auto* c = qobject_cast<QComboBox*>(w))
            out += "C" + std::to_string(c->currentIndex()) + "|";
        else if (auto* k = qobject_cast<QCheckBox*>(w))
            out += k->isChecked() ? "X|" : "O|";
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            out += "S" + std::to_string(s->value()) + "|";
        else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            out += "T";
            for (QTreeWidgetItemIterator it(t); *it; ++it)
                for (int col = 0; col < t->columnCount(); ++col)
                    out += (*it)->text(col).toStdString() + ",";
            out += "|";
        } else if (auto* l = qobject_cast<QListWidget*>(w)) {
            out += "L";
            for (int i = 0; i < l->count(); ++i)
                out += l->item(i)->text().toStdString() + ",";
            out += "|";
        } else if (auto* tw = qobject_cast<QTableWidget*>(w)) {
            out += "W";
            for (int r = 0; r < tw->rowCount(); ++r)
                for (int col = 0; col < tw->columnCount(); ++col)
                    if (QTableWidgetItem* item = tw->item(r, col))
                        out += item->text().toStdString() + ",";
            out += "|";
        }
    }
    return out;
}

// What the device answers to a request the page sent (nothing where no device plays the type).
std::optional<test::SimReply> Answer(const test::DeviceSimulator::Handler& device,
                                     const test::SentPacket& sent) {
    if (!device)
        return std::nullopt;
    test::SimPacket packet;
    packet.type = sent.type;
    packet.b = sent.b;
    packet.c = sent.c;
    packet.command = sent.command;
    packet.payload = sent.payload;
    packet.crcOk = true;
    return device(packet);
}

std::string Describe(const test::SentPacket& p) {
    std::string s = std::to_string(p.command) + ":";
    for (uint8_t byte : p.payload)
        s += std::to_string(byte) + " ";
    return s;
}

// Where two lists of requests part: their sizes and the first request that differs.
std::string Diff(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    std::string out = std::to_string(got.size()) + " requests, " + std::to_string(want.size()) +
                      " in time; first difference at " + std::to_string(i);
    if (i < got.size())
        out += "\n  got:  " + got[i].substr(0, 120);
    if (i < want.size())
        out += "\n  want: " + want[i].substr(0, 120);
    return out;
}

// Whether every request of got is one of want, in want's order.
bool WithinInTime(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    size_t w = 0;
    for (const std::string& request : got) {
        while (w < want.size() && want[w] != request)
            ++w;
        if (w == want.size())
            return false;
        ++w;
    }
    return true;
}

QPushButton* SetButton(QWidget* page) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if ((b->text() == "Set" || b->text() == "&Set") && b->isVisibleTo(page) && b->isEnabled())
            return b;
    return nullptr;
}

// The buttons an operator can press after the read, in the page's own order.
std::vector<QPushButton*> Buttons(QWidget* page) {
    std::vector<QPushButton*> out;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->isVisibleTo(page) && b->isEnabled())
            out.push_back(b);
    return out;
}

// Which button Drive presses after the read: the Set button, or an index into Buttons.
constexpr int kSetButton = -1;

void CloseDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
}

// Hands the page's requests to the device and its replies back, one exchange at a time; the fault hits
// exchange `at` of the first read, or with inSet of the chain of the button pressed after it (click: the
// Set button or an index into Buttons).
Outcome Drive(const std::string& name, int pageParam, Fault fault, int at, bool inSet = false,
              int click = kSetButton) {
    const uint16_t type = test::TypeShowing(name, pageParam);
    test::PageFixture fx(type);
    auto device = test::MakeDevsimHandler(type);
    std::unique_ptr<CFormTemplateView> page(CreatePage(name, nullptr));
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &CloseDialogs);
    closer.start(0);
    fx.Bind(page.get(), pageParam);

    Outcome run;
    const auto answer = [&](const test::SentPacket& sent) -> std::optional<test::SimReply> {
        if (sent.command == 2)
            return std::nullopt;
        return Answer(device, sent);
    };
    // Answers what the page queued until it queues nothing more; the fault hits exchange faultAt. As the
    // link does, a request the page queued while taking a reply leaves before the next reply is handed
    // over, and the device's replies come back in the order it got the requests (a copy right behind the
    // reply it copies).
    std::optional<test::SimReply> held;      // an older read's reply, held back (kOlder)
    std::optional<test::SimReply> deferred;  // the newer read's reply it came in place of
    const auto pump = [&](int faultAt, std::vector<bool>* waited, std::vector<std::string>* sent,
                          int olderAt = -1) {
        struct Due {
            test::SimReply reply;
            bool late = false;
        };
        std::deque<Due> inFlight;
        for (int guard = 0, exchange = 0; guard < 800; ++guard) {
            if (auto request = fx.TakeSentPacket()) {
                if (sent && request->command != 2)
                    sent->push_back(Describe(*request));
                if (fx.Device()->status.load() <= 0 && request->command != 2)
                    run.offline.push_back(Describe(*request));
                auto reply = answer(*request);
                if (!reply)
                    continue;
                waited->push_back(page->IsBusy());
                if (held && exchange == olderAt) {
                    // The older read's reply comes in place of this one, which comes once the rest is in.
                    inFlight.push_back({*held, false});
                    held.reset();
                    deferred = *reply;
                    ++exchange;
                    continue;
                }
                const bool hit = exchange++ == faultAt && fault != Fault::kNone;
                if (hit && fault == Fault::kOlder) {
                    held = *reply;
                    fx.FireTimer(page.get(), kWaitTimerId);
                    continue;
                }
                if (hit && fault == Fault::kMissing) {
                    fx.FireTimer(page.get(), kWaitTimerId);
                    continue;
                }
                if (hit && fault == Fault::kPressed) {
                    for (QPushButton* b : Buttons(page.get()))
                        b->click();
                    QApplication::processEvents();
                    inFlight.push_back({*reply, false});
                    continue;
                }
                if (hit && fault == Fault::kOffline) {
                    fx.FireTimer(page.get(), kWaitTimerId);
                    fx.Device()->status.store(0);
                    inFlight.push_back({*reply, false});
                    continue;
                }
                if (hit && (fault == Fault::kShortWhole || fault == Fault::kLateShortWhole)) {
                    test::SimReply cut = *reply;
                    cut.payload.resize(std::min<size_t>(cut.payload.size(), 3));
                    inFlight.push_back({cut, fault == Fault::kLateShortWhole});
                    inFlight.push_back({*reply, false});
                    continue;
                }
                if (hit && fault == Fault::kEmpty)
                    reply->payload.clear();
                if (hit && fault == Fault::kShort && reply->payload.size() > 3)
                    reply->payload.resize(3);
                inFlight.push_back({*reply, hit && fault == Fault::kLate});
                if (hit && fault == Fault::kCopy)
                    inFlight.push_back({*reply, false});
                continue;
            }
            if (inFlight.empty() && deferred) {
                inFlight.push_back({*deferred, false});
                deferred.reset();
            }
            if (inFlight.empty())
                break;
            const Due due = inFlight.front();
            inFlight.pop_front();
            if (due.late)
                fx.FireTimer(page.get(), kWaitTimerId);
            fx.FeedReply(due.reply.command, due.reply.payload, due.reply.b, due.reply.c);
        }
    };
    pump(inSet ? -1 : at, &run.waited, nullptr);
    run.exchanges = int(run.waited.size());
    // The device is back: what follows is the operator's next step.
    fx.Device()->status.store(3);
    if (fault == Fault::kOlder && held) {
        // The page is shown anew: its read starts again, and the held reply comes while it waits.
        page->hide();
        page->show();
        QApplication::processEvents();
        std::vector<bool> waited;
        pump(-1, &waited, nullptr, at > 0 ? at - 1 : 0);
    }
    // The page's polls stay out of it: a status reply moves the simulated device's values, and whether a
    // poll comes due depends on how long the run took.
    for (int id = 0; id < 256; ++id)
        if (id != kWaitTimerId)
            page->KillTimer(id);
    QApplication::processEvents();
    run.form = Snapshot(page.get());

    const std::vector<QPushButton*> buttons = Buttons(page.get());
    for (QPushButton* b : buttons)
        run.buttons.push_back(b->text().toStdString());
    QPushButton* set = click == kSetButton           ? SetButton(page.get())
                       : click < int(buttons.size()) ? buttons[size_t(click)]
                                                     : nullptr;
    run.setFound = set != nullptr;
    if (set) {
        set->click();
        pump(inSet ? at : -1, &run.setWaited, &run.sets);
        fx.Device()->status.store(3);
        if (inSet && fault == Fault::kMissing) {
            fx.FireTimer(page.get(), kWaitTimerId);
            set->click();
            std::vector<bool> waited;
            pump(-1, &waited, &run.again);
        }
        for (int id = 0; id < 256; ++id)
            if (id != kWaitTimerId)
                page->KillTimer(id);
        run.after = Snapshot(page.get());
    }
    fx.FireTimer(page.get(), kWaitTimerId);
    return run;
}

// The catalogue's page variants are cut into shards that ctest runs side by side: shard n takes every
// kShards-th variant from the n-th on.
class ReplyRuleTest : public ::testing::TestWithParam<int> {};
constexpr int kShards = 16;

std::time_t FixedClock() {
    return 1796000000;
}

// Runs check on every page variant of the shard.
void ForEachVariant(int shard, const std::function<void(const std::string& name, int pageParam)>& check) {
    test::EnsureApplication();
    // The gateway pages fill their MAC from the clock: every run reads the same second.
    SetMacClock(&FixedClock);
    const auto variants = test::AllPageVariants();
    for (size_t v = size_t(shard); v < variants.size(); v += kShards) {
        const auto& [name, pageParam] = variants[v];
        SCOPED_TRACE(name + " " + std::to_string(pageParam));
        check(name, pageParam);
    }
    SetMacClock(nullptr);
}

TEST_P(ReplyRuleTest, LateCopiedAndMissingRepliesOfTheFirstRead) {
    ForEachVariant(GetParam(), [](const std::string& name, int pageParam) {
        const Outcome inTime = Drive(name, pageParam, Fault::kNone, -1);
        for (int at = 0; at < inTime.exchanges && at < 40; ++at) {
            SCOPED_TRACE("exchange " + std::to_string(at));
            if (inTime.waited[size_t(at)]) {
                const Outcome late = Drive(name, pageParam, Fault::kLate, at);
                EXPECT_EQ(late.form, inTime.form) << "late";
                EXPECT_TRUE(late.sets == inTime.sets) << "late: " << Diff(late.sets, inTime.sets);
                const Outcome missing = Drive(name, pageParam, Fault::kMissing, at);
                // Set writes nothing, or only what was read whole (then exactly what the read in time
                // gives, as on a page whose Set writes one block of several).
                if (missing.setFound && !missing.sets.empty()) {
                    EXPECT_TRUE(missing.sets == inTime.sets)
                        << "missing: " << Diff(missing.sets, inTime.sets);
                }
            }
            // A reply that came empty or cut short brought nothing to write back: every request Set sends
            // is one the read in time sends too (what was not read is left out, never written otherwise).
            for (const Fault cut : {Fault::kEmpty, Fault::kShort}) {
                const Outcome run = Drive(name, pageParam, cut, at);
                EXPECT_TRUE(WithinInTime(run.sets, inTime.sets))
                    << (cut == Fault::kEmpty ? "empty: " : "short: ") << Diff(run.sets, inTime.sets);
            }
            const Outcome copy = Drive(name, pageParam, Fault::kCopy, at);
            EXPECT_EQ(copy.form, inTime.form) << "copy";
            EXPECT_TRUE(copy.sets == inTime.sets) << "copy: " << Diff(copy.sets, inTime.sets);
            if (inTime.waited[size_t(at)]) {
                // A reply cut short and then the whole one: late, they end where they end in time (a cut
                // reply the page cannot use leaves its request late, so the whole one is still taken).
                const Outcome cutInTime = Drive(name, pageParam, Fault::kShortWhole, at);
                const Outcome cutLate = Drive(name, pageParam, Fault::kLateShortWhole, at);
                EXPECT_EQ(cutLate.form, cutInTime.form) << "late cut, then whole";
                EXPECT_TRUE(cutLate.sets == cutInTime.sets)
                    << "late cut, then whole: " << Diff(cutLate.sets, cutInTime.sets);
                // The device listed offline when the late reply comes: nothing more goes to it, and Set
                // then writes nothing it did not read.
                const Outcome offline = Drive(name, pageParam, Fault::kOffline, at);
                EXPECT_TRUE(offline.offline.empty()) << "sent while offline: " << offline.offline.front();
                if (offline.setFound && !offline.sets.empty()) {
                    EXPECT_TRUE(offline.sets == inTime.sets)
                        << "offline: " << Diff(offline.sets, inTime.sets);
                }
                // A button pressed while the page waits changes nothing: the read ends as in time.
                const Outcome pressed = Drive(name, pageParam, Fault::kPressed, at);
                EXPECT_EQ(pressed.form, inTime.form) << "pressed while waiting";
                EXPECT_TRUE(pressed.sets == inTime.sets)
                    << "pressed while waiting: " << Diff(pressed.sets, inTime.sets);
            }
            if (inTime.waited[size_t(at)]) {
                const Outcome older = Drive(name, pageParam, Fault::kOlder, at);
                if (!older.sets.empty()) {
                    EXPECT_TRUE(older.sets == inTime.sets) << "older: " << Diff(older.sets, inTime.sets);
                }
            }
        }
    });
}

// The same for the untouched Set after a whole read: a late acknowledgement carries the write on to its
// end, a repeated one writes nothing twice, and after a missing one the next Set writes the whole again
// (or, where the chain reads back and that read stopped, asks for a read and writes nothing).
TEST_P(ReplyRuleTest, LateCopiedAndMissingRepliesOfTheSet) {
    ForEachVariant(GetParam(), [](const std::string& name, int pageParam) {
        const Outcome inTime = Drive(name, pageParam, Fault::kNone, -1);
        for (int at = 0; at < int(inTime.setWaited.size()) && at < 40; ++at) {
            SCOPED_TRACE("Set exchange " + std::to_string(at));
            if (inTime.setWaited[size_t(at)]) {
                const Outcome late = Drive(name, pageParam, Fault::kLate, at, true);
                EXPECT_TRUE(late.sets == inTime.sets) << "late: " << Diff(late.sets, inTime.sets);
                const Outcome offline = Drive(name, pageParam, Fault::kOffline, at, true);
                EXPECT_TRUE(offline.offline.empty()) << "sent while offline: " << offline.offline.front();
                EXPECT_TRUE(WithinInTime(offline.sets, inTime.sets))
                    << "offline: " << Diff(offline.sets, inTime.sets);
                // A button pressed while the write waits changes nothing of what it writes.
                const Outcome pressed = Drive(name, pageParam, Fault::kPressed, at, true);
                EXPECT_TRUE(pressed.sets == inTime.sets)
                    << "pressed while writing: " << Diff(pressed.sets, inTime.sets);
                const Outcome missing = Drive(name, pageParam, Fault::kMissing, at, true);
                if (!missing.again.empty()) {
                    EXPECT_TRUE(missing.again == inTime.sets)
                        << "missing: " << Diff(missing.again, inTime.sets);
                }
            }
            const Outcome copy = Drive(name, pageParam, Fault::kCopy, at, true);
            EXPECT_TRUE(copy.sets == inTime.sets) << "copy: " << Diff(copy.sets, inTime.sets);
        }
    });
}

// Every other button's chain the same way: a late reply ends where the chain in time ends (same requests,
// same form), a copy changes nothing, and a missing reply crashes nothing.
TEST_P(ReplyRuleTest, LateCopiedAndMissingRepliesOfEveryButton) {
    ForEachVariant(GetParam(), [](const std::string& name, int pageParam) {
        const std::vector<std::string> buttons = Drive(name, pageParam, Fault::kNone, -1).buttons;
        for (int click = 0; click < int(buttons.size()) && click < 12; ++click) {
            if (buttons[size_t(click)] == "Set")
                continue;  // the test above
            SCOPED_TRACE("button " + std::to_string(click) + " \"" + buttons[size_t(click)] + "\"");
            const Outcome inTime = Drive(name, pageParam, Fault::kNone, -1, true, click);
            for (int at = 0; at < int(inTime.setWaited.size()) && at < 12; ++at) {
                SCOPED_TRACE("exchange " + std::to_string(at));
                if (inTime.setWaited[size_t(at)]) {
                    const Outcome late = Drive(name, pageParam, Fault::kLate, at, true, click);
                    EXPECT_TRUE(late.sets == inTime.sets) << "late: " << Diff(late.sets, inTime.sets);
                    EXPECT_EQ(late.after, inTime.after) << "late";
                    Drive(name, pageParam, Fault::kMissing, at, true, click);
                }
                const Outcome copy = Drive(name, pageParam, Fault::kCopy, at, true, click);
                EXPECT_TRUE(copy.sets == inTime.sets) << "copy: " << Diff(copy.sets, inTime.sets);
                EXPECT_EQ(copy.after, inTime.after) << "copy";
            }
        }
    });
}

// The crossings after a wait ran out, when the page is free again: a page against its device, driven one
// step at a time, so that the operator's actions can come between a request whose wait ran out and its
// late reply.
class Session {
public:
    Session(const std::string& name, int pageParam)
        : m_type(test::TypeShowing(name, pageParam)),
          m_fx(m_type),
          m_device(test::MakeDevsimHandler(m_type)),
          m_page(CreatePage(name, nullptr)) {
        // A dialog a press opens is closed from inside its own event loop: rejected, or handed to onDialog.
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                ++dialogsShown;
                const int tries = dialog->property("walkTries").toInt();
                dialog->setProperty("walkTries", tries + 1);
                if (onDialog && tries < 3)
                    onDialog(dialog);
                else
                    dialog->reject();
            }
        });
        m_closer.start(0);
        m_fx.Bind(m_page.get(), pageParam);
    }
    ~Session() { m_fx.FireTimer(m_page.get(), kWaitTimerId); }

    CFormTemplateView* Page() const { return m_page.get(); }
    test::PageFixture& Fx() { return m_fx; }

    // What becomes of a dialog that a press opened (empty: it is rejected), and how many were shown.
    std::function<void(QDialog*)> onDialog;
    int dialogsShown = 0;

    // How one pump meets the page: the reply of exchange holdAt is held back and its wait runs out; before
    // the reply of exchange strayAt (or after the last one, when there are fewer), stray comes.
    struct Plan {
        int holdAt = -1;
        int strayAt = -1;
        std::optional<test::SimReply> stray;
    };
    // What one pump saw: the requests the page sent, their replies, and whether the page waited for each.
    struct Pumped {
        std::vector<std::string> sent;
        std::vector<test::SimReply> replies;
        std::vector<std::string> asked;  // the request of each reply
        std::vector<bool> waited;
        bool strayCame = false;
    };

    // Answers what the page queued until it queues nothing more, in the order the link keeps (a request the
    // page queued while taking a reply leaves before the next reply is handed over).
    Pumped Pump() { return Pump(Plan()); }
    Pumped Pump(const Plan& plan) {
        Pumped out;
        std::deque<test::SimReply> inFlight;
        int exchange = 0;
        for (int guard = 0; guard < 800; ++guard) {
            if (auto request = m_fx.TakeSentPacket()) {
                if (request->command == 2)
                    continue;
                out.sent.push_back(Describe(*request));
                std::optional<test::SimReply> reply = Answer(m_device, *request);
                if (!reply)
                    continue;
                out.waited.push_back(m_page->IsBusy());
                out.replies.push_back(*reply);
                out.asked.push_back(out.sent.back());
                const int at = exchange++;
                if (at == plan.strayAt && plan.stray) {
                    inFlight.push_back(*plan.stray);
                    out.strayCame = true;
                }
                if (at == plan.holdAt) {
                    m_held = *reply;
                    m_fx.FireTimer(m_page.get(), kWaitTimerId);
                    continue;
                }
                inFlight.push_back(*reply);
                continue;
            }
            if (inFlight.empty() && plan.stray && !out.strayCame && plan.strayAt >= 0) {
                inFlight.push_back(*plan.stray);
                out.strayCame = true;
            }
            if (inFlight.empty())
                break;
            const test::SimReply reply = inFlight.front();
            inFlight.pop_front();
            m_fx.FeedReply(reply.command, reply.payload, reply.b, reply.c);
        }
        return out;
    }

    // The reply held back by the last pump (its wait ran out), taken from the session.
    std::optional<test::SimReply> TakeHeld() {
        std::optional<test::SimReply> held = m_held;
        m_held.reset();
        return held;
    }
    void Feed(const test::SimReply& reply) { m_fx.FeedReply(reply.command, reply.payload, reply.b, reply.c); }

    // The page's polls stay out of it (a status reply moves the simulated device's values).
    void StopPolls() {
        for (int id = 0; id < 256; ++id)
            if (id != kWaitTimerId)
                m_page->KillTimer(id);
        QApplication::processEvents();
    }

    // Shows another device of the same type, which answers the page's read; what went to it.
    std::vector<std::string> ShowOtherDevice() {
        m_other = m_fx.AddDevice(m_type);
        auto device = test::MakeDevsimHandler(m_type);
        m_page->SetDevice(m_other);
        QApplication::processEvents();
        return PumpOther(device);
    }
    std::vector<std::string> PumpOther(const test::DeviceSimulator::Handler& device = {}) {
        std::vector<std::string> sent;
        for (int guard = 0; m_other && guard < 400; ++guard) {
            auto request = m_fx.TakeSentPacketOf(m_other);
            if (!request)
                break;
            if (request->command == 2)
                continue;
            sent.push_back(Describe(*request));
            if (!device)
                continue;
            if (auto reply = Answer(device, *request))
                m_fx.FeedReplyOf(m_other, reply->command, reply->payload, reply->b, reply->c);
        }
        return sent;
    }

private:
    uint16_t m_type;
    test::PageFixture m_fx;
    test::DeviceSimulator::Handler m_device;
    std::unique_ptr<CFormTemplateView> m_page;
    QTimer m_closer;
    std::optional<test::SimReply> m_held;
    DeviceRecord* m_other = nullptr;
};

// The selectors an operator can move: the visible, enabled lists and tab bars of the page with more than
// one entry, by their place among the page's widgets (which stays the same from one run of the page to the
// next); which of them are scopes, the walk finds by what a move sends.
std::vector<int> Selectors(QWidget* page) {
    std::vector<int> out;
    const QList<QWidget*> widgets = page->findChildren<QWidget*>();
    for (int i = 0; i < int(widgets.size()); ++i) {
        QWidget* w = widgets[i];
        if (!w->isVisibleTo(page) || !w->isEnabled())
            continue;
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 1)
            out.push_back(i);
        else if (auto* t = qobject_cast<QTabBar*>(w); t && t->count() > 1)
            out.push_back(i);
    }
    return out;
}

QWidget* WidgetAt(QWidget* page, int place) {
    const QList<QWidget*> widgets = page->findChildren<QWidget*>();
    return place < int(widgets.size()) ? widgets[place] : nullptr;
}

// Chooses, in every list of rows the page shows, its first program: the row above its first row without
// rows under it (a program above its fields), or that row itself where it hangs from a top row, as the
// operator does before a button that acts on the chosen row.
void ChooseFirstRows(QWidget* page) {
    for (QTreeWidget* tree : page->findChildren<QTreeWidget*>()) {
        if (!tree->isVisibleTo(page))
            continue;
        QTreeWidgetItem* chosen = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !chosen; ++it)
            if ((*it)->childCount() == 0)
                chosen = *it;
        if (chosen && chosen->parent() && chosen->parent()->parent())
            chosen = chosen->parent();
        if (chosen) {
            tree->setCurrentItem(chosen);
            chosen->setSelected(true);
            emit tree->itemClicked(chosen, 0);
        }
    }
    QApplication::processEvents();
}

// Moves a selector to its next entry as the operator does (the list's activation, the tab's change).
void MoveSelector(QWidget* selector) {
    if (!selector)
        return;
    if (auto* c = qobject_cast<QComboBox*>(selector)) {
        const int to = (c->currentIndex() + 1) % c->count();
        c->setCurrentIndex(to);
        emit c->activated(to);
    } else if (auto* t = qobject_cast<QTabBar*>(selector)) {
        // A click on the next tab (its click signal, then its change).
        const int to = (t->currentIndex() + 1) % t->count();
        emit t->tabBarClicked(to);
        t->setCurrentIndex(to);
    } else if (auto* b = qobject_cast<QPushButton*>(selector)) {
        b->click();
    }
    QApplication::processEvents();
}

// Types into every control of the page the operator can edit, other than the scope selectors: each edit
// gets another value, each check box the other state, each list its next entry.
void EditEveryControl(QWidget* page, const std::vector<int>& scopes) {
    std::vector<QWidget*> skip;
    for (int place : scopes)
        skip.push_back(WidgetAt(page, place));
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || !w->isEnabled() || std::count(skip.begin(), skip.end(), w))
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly()) {
            std::string text = e->text().toStdString();
            const auto digit =
                std::find_if(text.rbegin(), text.rend(), [](char ch) { return ch >= '0' && ch <= '9'; });
            if (digit != text.rend())
                *digit = *digit == '9' ? '8' : char(*digit + 1);
            else
                text += "Q";
            e->setText(QString::fromStdString(text));
            emit e->textEdited(e->text());
            emit e->editingFinished();
        } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
            s->setValue(s->value() < s->maximum() ? s->value() + 1 : s->value() - 1);
        } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
            k->click();
        } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 1 && !c->isEditable()) {
            MoveSelector(c);
        }
    }
    QApplication::processEvents();
}

// How many times the page told that a write stopped short of its end (the box comes once the event loop
// runs).
size_t PartWayTold(test::PageFixture& fx) {
    QApplication::processEvents();
    const std::string text =
        "The write did not finish: the device may hold part of the new settings and the rest was not sent. "
        "Press the button again to write them whole.";
    return size_t(test::TimesShown(fx.Prompt(), text));
}

// Where the rest of a write parts from the write in time, from its request `from` on.
std::string DiffFrom(const std::vector<std::string>& got, const std::vector<std::string>& want, size_t from) {
    return Diff(got, std::vector<std::string>(want.begin() + std::ptrdiff_t(std::min(from, want.size())),
                                              want.end()));
}

// Whether got continues want from `from` on: every request of got is want's at the same place.
bool Continues(const std::vector<std::string>& got, const std::vector<std::string>& want, size_t from) {
    if (from + got.size() > want.size())
        return false;
    return std::equal(got.begin(), got.end(), want.begin() + std::ptrdiff_t(from));
}

// The steps of a chain whose wait ran, the first 40.
std::vector<int> WaitedSteps(const std::vector<bool>& waited) {
    std::vector<int> steps;
    for (int i = 0; i < int(waited.size()) && steps.size() < 40; ++i)
        if (waited[size_t(i)])
            steps.push_back(i);
    return steps;
}

// Which commands the page reads with: those of its first read.
std::set<std::string> ReadCommands(const std::vector<std::string>& requests) {
    std::set<std::string> out;
    for (const std::string& r : requests)
        out.insert(r.substr(0, r.find(':')));
    return out;
}

// The page's scope selectors: the lists and tabs whose move sends a request (the read of the new scope),
// and the read buttons (a button whose press sends a request of the page's first read: "Get B Channel"
// beside "Get A Channel", or the page's one "Get"). Moves each in turn on the session's page.
std::vector<int> ProbeScopes(Session& s, const std::set<std::string>& reads) {
    std::vector<int> scopes;
    for (int place : Selectors(s.Page())) {
        MoveSelector(WidgetAt(s.Page(), place));
        if (s.Fx().PeekSentPacket())
            scopes.push_back(place);
        s.Pump();
    }
    const QList<QWidget*> widgets = s.Page()->findChildren<QWidget*>();
    for (int place = 0; place < int(widgets.size()); ++place) {
        auto* b = qobject_cast<QPushButton*>(widgets[place]);
        if (!b || !b->isVisibleTo(s.Page()) || !b->isEnabled() || b == SetButton(s.Page()))
            continue;
        b->click();
        QApplication::processEvents();
        if (const auto sent = s.Fx().PeekSentPacket(); sent && reads.count(std::to_string(sent->command)))
            scopes.push_back(place);
        s.Pump();
        s.StopPolls();
    }
    return scopes;
}

// The page's buttons that ask for a file: by place, whether they save one (else they load one). Presses
// each in turn with the file chooser cancelled.
std::vector<std::pair<int, bool>> ProbeFileButtons(Session& s) {
    std::vector<std::pair<int, bool>> out;
    const QList<QWidget*> widgets = s.Page()->findChildren<QWidget*>();
    for (int place = 0; place < int(widgets.size()); ++place) {
        auto* b = qobject_cast<QPushButton*>(widgets[place]);
        if (!b || !b->isVisibleTo(s.Page()) || !b->isEnabled() || b == SetButton(s.Page()))
            continue;
        std::vector<FileRequest>& asked = s.Fx().Prompt().fileRequests;
        asked.clear();
        b->click();
        QApplication::processEvents();
        if (!asked.empty())
            out.push_back({place, asked.front().save});
        s.Pump();
        s.StopPolls();
    }
    return out;
}

// The page's buttons that open a dialog (one that edits the page's content, where it is reachable): by
// place. Presses each in turn with the dialog rejected.
std::vector<int> ProbeDialogButtons(Session& s) {
    std::vector<int> out;
    const QList<QWidget*> widgets = s.Page()->findChildren<QWidget*>();
    for (int place = 0; place < int(widgets.size()); ++place) {
        auto* b = qobject_cast<QPushButton*>(widgets[place]);
        if (!b || !b->isVisibleTo(s.Page()) || !b->isEnabled() || b == SetButton(s.Page()))
            continue;
        const int shown = s.dialogsShown;
        b->click();
        QApplication::processEvents();
        if (s.dialogsShown > shown)
            out.push_back(place);
        s.Pump();
        s.StopPolls();
    }
    return out;
}

// Saves the page's content to a file of the test's own temporary folder with its save buttons, then loads
// it with its load buttons; false when the page cannot save a file to load.
bool SaveAndLoad(Session& s, const std::vector<std::pair<int, bool>>& fileButtons) {
    const std::string path = QDir::tempPath().toStdString() + "/reply_rule_walk_file";
    QFile::remove(QString::fromStdString(path));
    for (bool save : {true, false}) {
        for (const auto& [place, saves] : fileButtons) {
            if (saves != save || (!save && !QFile::exists(QString::fromStdString(path))))
                continue;
            if (auto* b = qobject_cast<QPushButton*>(WidgetAt(s.Page(), place))) {
                s.Fx().Prompt().fileAnswers = {path};
                b->click();
                QApplication::processEvents();
                s.Fx().Prompt().fileAnswers.clear();
            }
        }
    }
    return QFile::exists(QString::fromStdString(path));
}

// The page's write buttons: Set first, then every other button whose press after a whole read sends a
// request that is none of the page's read. Presses each in turn.
std::vector<int> ProbeWriteButtons(Session& s, const std::set<std::string>& reads) {
    std::vector<int> out;
    const QList<QWidget*> widgets = s.Page()->findChildren<QWidget*>();
    if (QPushButton* set = SetButton(s.Page()))
        out.push_back(int(widgets.indexOf(set)));
    for (int place = 0; place < int(widgets.size()); ++place) {
        auto* b = qobject_cast<QPushButton*>(widgets[place]);
        if (!b || !b->isVisibleTo(s.Page()) || !b->isEnabled())
            continue;
        ChooseFirstRows(s.Page());
        b->click();
        QApplication::processEvents();
        const auto sent = s.Fx().PeekSentPacket();
        if (sent && !reads.count(std::to_string(sent->command)) &&
            std::count(out.begin(), out.end(), place) == 0)
            out.push_back(place);
        s.Pump();
        s.StopPolls();
    }
    return out;
}

struct ScopeControl {
    std::string form;
    std::vector<std::string> sets;
    std::vector<std::string> moved;  // what the move sent
};

// Each scope selector of the page: the read of one scope times out at a step, the operator moves the
// selector, and the old scope's reply comes late, just before the new scope's own reply of that step;
// the same with the old scope's reply coming in time (a stray of the other scope). Either way the page
// ends as the move in time does: same form (the selector where the operator put it) and an untouched Set
// writing the same bytes.
TEST_P(ReplyRuleTest, ScopeMovedAfterTheWaitRanOut) {
    ForEachVariant(GetParam(), [](const std::string& name, int pageParam) {
        std::vector<int> scopes;
        std::vector<test::SimReply> firstReplies;
        std::vector<bool> firstWaited;
        std::vector<std::string> firstSent;
        std::set<std::string> reads;
        int readButton = -1;  // the page's first read button
        {
            Session probe(name, pageParam);
            const Session::Pumped first = probe.Pump();
            firstReplies = first.replies;
            firstWaited = first.waited;
            firstSent = first.asked;
            probe.StopPolls();
            reads = ReadCommands(first.sent);
            scopes = ProbeScopes(probe, reads);
            for (int place : scopes)
                if (readButton < 0 && qobject_cast<QPushButton*>(WidgetAt(probe.Page(), place)))
                    readButton = place;
        }
        if (firstReplies.empty())
            return;
        for (int scope : scopes) {
            SCOPED_TRACE("selector " + std::to_string(scope));
            // The first read with its exchange holdAt timed out (-1: all in time), the move, and its read
            // with stray coming before the reply of its exchange strayAt.
            const auto run = [&](int holdAt, int strayAt, bool strayIsHeld) {
                Session s(name, pageParam);
                s.Pump({holdAt, -1, std::nullopt});
                std::optional<test::SimReply> stray = s.TakeHeld();
                if (!strayIsHeld)
                    stray = strayAt >= 0 ? std::optional(firstReplies[size_t(strayAt)]) : std::nullopt;
                MoveSelector(WidgetAt(s.Page(), scope));
                ScopeControl out;
                // A move that reads nothing (a source chosen on the device) is followed by the page's read.
                const auto first = s.Fx().PeekSentPacket();
                if ((!first || !reads.count(std::to_string(first->command))) && readButton >= 0) {
                    s.Pump();
                    s.StopPolls();
                    MoveSelector(WidgetAt(s.Page(), readButton));
                }
                out.moved = s.Pump({-1, stray ? strayAt : -1, stray}).asked;
                s.StopPolls();
                out.form = Snapshot(s.Page());
                if (QPushButton* set = SetButton(s.Page())) {
                    set->click();
                    out.sets = s.Pump().sent;
                }
                return out;
            };
            const ScopeControl inTime = run(-1, -1, false);
            for (int at : WaitedSteps(firstWaited)) {
                // The same request again (a read of the same scope) cannot be told from the first on the
                // wire: its older reply counts as the newer one's.
                if (size_t(at) < inTime.moved.size() && inTime.moved[size_t(at)] == firstSent[size_t(at)])
                    continue;
                SCOPED_TRACE("exchange " + std::to_string(at));
                // The old scope's read stopped at the step: what the move reads is what the page holds.
                const ScopeControl stopped = run(at, -1, false);
                // The old scope's late reply changes nothing of the new scope's read (the page ends as with
                // the old read stopped), or, having come, lets the new read end as it does in time; it is
                // never taken into the new scope.
                const ScopeControl late = run(at, at, true);
                if (late.form != inTime.form || late.sets != inTime.sets) {
                    EXPECT_EQ(late.form, stopped.form) << "old scope's reply late";
                    EXPECT_TRUE(late.sets == stopped.sets)
                        << "old scope's reply late: " << Diff(late.sets, stopped.sets);
                }
                const ScopeControl stray = run(-1, at, false);
                EXPECT_EQ(stray.form, inTime.form) << "other scope's reply in time";
                EXPECT_TRUE(stray.sets == inTime.sets)
                    << "other scope's reply in time: " << Diff(stray.sets, inTime.sets);
            }
        }
    });
}

// The crossings of one write (the button at place `button` pressed after a whole read): its step k times out,
// then the operator edits every control, loads a file the page saved, shows another device, or presses the
// button again while the device is listed offline, and the late acknowledgement comes; or a stray reply of
// another command comes just before the step's own.
void WriteCrossings(const std::string& name, int pageParam, int button,
                    const std::vector<test::SimReply>& firstReplies, const std::set<std::string>& reads,
                    const std::vector<int>& scopes, const std::vector<std::pair<int, bool>>& fileButtons,
                    const std::vector<int>& dialogButtons) {
    const auto press = [button](Session& s) {
        ChooseFirstRows(s.Page());
        auto* b = qobject_cast<QPushButton*>(WidgetAt(s.Page(), button));
        if (b && b->isEnabled())
            b->click();
        QApplication::processEvents();
    };
    std::vector<std::string> sets;
    std::vector<bool> setWaited;
    std::vector<std::string> setAsked;  // the request of each step whose reply came
    std::string caption;
    bool showsNothing = false;
    {
        Session control(name, pageParam);
        control.Pump();
        control.StopPolls();
        const std::string before = Snapshot(control.Page());
        press(control);
        const Session::Pumped write = control.Pump();
        control.StopPolls();
        // A chain that in time brings nothing new to show (a write, a command) must not show anything at
        // its late end either: what was typed since stays.
        showsNothing = Snapshot(control.Page()) == before;
        sets = write.sent;
        setWaited = write.waited;
        setAsked = write.asked;
        if (auto* b = qobject_cast<QPushButton*>(WidgetAt(control.Page(), button)))
            caption = b->text().toStdString();
    }
    // The same write's acknowledgements in another scope (the first list or tab whose move reads): each may
    // come as a stray in the middle of this scope's write.
    std::vector<test::SimReply> otherScope;
    for (int scope : scopes) {
        Session other(name, pageParam);
        other.Pump();
        other.StopPolls();
        if (qobject_cast<QPushButton*>(WidgetAt(other.Page(), scope)))
            continue;
        MoveSelector(WidgetAt(other.Page(), scope));
        other.Pump();
        other.StopPolls();
        press(other);
        otherScope = other.Pump().replies;
        break;
    }
    SCOPED_TRACE("button \"" + caption + "\"");
    // Starts a session whose write's step `at` timed out, its acknowledgement held.
    const auto begin = [&](Session& s, int at) {
        s.Pump();
        s.StopPolls();
        press(s);
        const Session::Pumped part = s.Pump({at, -1, std::nullopt});
        EXPECT_TRUE(Continues(part.sent, sets, 0)) << "before the time-out: " << Diff(part.sent, sets);
        return part.sent.size();
    };
    const auto readsAgain = [&](const std::vector<std::string>& requests) {
        return std::any_of(requests.begin(), requests.end(),
                           [&](const std::string& r) { return reads.count(r.substr(0, r.find(':'))) > 0; });
    };
    // A write of several requests (none of them a read, and in time it shows nothing new): where it stops
    // short of its end the device may hold part of it, and the operator is told so, once; a write that
    // ends whole tells nothing.
    const bool several = sets.size() > 1 && showsNothing && !readsAgain(sets);
    for (int at : WaitedSteps(setWaited)) {
        SCOPED_TRACE("write exchange " + std::to_string(at));
        // Every control of the page edited; then, where the page has them, its dialogs (each control
        // edited, then OK).
        for (const bool dialogs : {false, true}) {
            if (dialogs && dialogButtons.empty())
                continue;
            SCOPED_TRACE(dialogs ? "dialogs" : "controls");
            Session s(name, pageParam);
            const size_t done = begin(s, at);
            const std::optional<test::SimReply> held = s.TakeHeld();
            if (!dialogs)
                EditEveryControl(s.Page(), scopes);
            s.onDialog = [](QDialog* dialog) {
                EditEveryControl(dialog, {});
                dialog->accept();
            };
            for (int place : dialogs ? dialogButtons : std::vector<int>{})
                if (auto* b = qobject_cast<QPushButton*>(WidgetAt(s.Page(), place)); b && b->isEnabled()) {
                    b->click();
                    QApplication::processEvents();
                }
            s.onDialog = nullptr;
            const bool editSent = s.Fx().PeekSentPacket().has_value();
            s.Pump();
            s.StopPolls();
            const std::string typed = Snapshot(s.Page());
            if (held)
                s.Feed(*held);
            const Session::Pumped rest = s.Pump();
            s.StopPolls();
            if (!editSent) {
                EXPECT_TRUE(Continues(rest.sent, sets, done))
                    << "edited: " << DiffFrom(rest.sent, sets, done);
                if (done + rest.sent.size() == sets.size()) {
                    EXPECT_EQ(PartWayTold(s.Fx()), 0u)
                        << "edited: the write ended whole, yet was told stopped";
                }
                if (showsNothing && !readsAgain({setAsked[size_t(at)]}) && !readsAgain(rest.sent)) {
                    EXPECT_EQ(Snapshot(s.Page()), typed)
                        << "edited: the late acknowledgement took the typing";
                }
            }
        }
        if (std::any_of(fileButtons.begin(), fileButtons.end(), [](const auto& b) { return !b.second; })) {
            // A file loaded (one the page saved itself) ends the write: its late acknowledgement sends
            // nothing made from the file.
            Session s(name, pageParam);
            const size_t done = begin(s, at);
            const std::optional<test::SimReply> held = s.TakeHeld();
            if (SaveAndLoad(s, fileButtons)) {
                s.Pump();
                s.StopPolls();
                const std::string loaded = Snapshot(s.Page());
                if (held)
                    s.Feed(*held);
                const Session::Pumped rest = s.Pump();
                s.StopPolls();
                EXPECT_TRUE(Continues(rest.sent, sets, done))
                    << "file loaded: " << DiffFrom(rest.sent, sets, done);
                if (rest.sent.empty() && several) {
                    EXPECT_EQ(PartWayTold(s.Fx()), 1u) << "file loaded: the write stopped part-way, told";
                }
                if (showsNothing && !readsAgain({setAsked[size_t(at)]}) && !readsAgain(rest.sent)) {
                    EXPECT_EQ(Snapshot(s.Page()), loaded)
                        << "file loaded: the late acknowledgement changed it";
                }
            }
        }
        {
            Session s(name, pageParam);
            begin(s, at);
            const std::optional<test::SimReply> held = s.TakeHeld();
            s.ShowOtherDevice();
            s.StopPolls();
            const std::string shown = Snapshot(s.Page());
            if (held)
                s.Feed(*held);
            const Session::Pumped rest = s.Pump();
            const std::vector<std::string> toOther = s.PumpOther();
            EXPECT_TRUE(rest.sent.empty()) << "another device shown: sent on " << rest.sent.front();
            EXPECT_TRUE(toOther.empty()) << "another device shown: sent to it " << toOther.front();
            EXPECT_EQ(Snapshot(s.Page()), shown)
                << "another device shown: the late acknowledgement changed it";
            if (several) {
                EXPECT_EQ(PartWayTold(s.Fx()), 1u)
                    << "another device shown: the write stopped part-way, told";
            } else {
                EXPECT_LE(PartWayTold(s.Fx()), 1u) << "another device shown: told more than once";
            }
        }
        {
            Session s(name, pageParam);
            const size_t done = begin(s, at);
            const std::optional<test::SimReply> held = s.TakeHeld();
            s.Fx().Device()->status.store(0);
            press(s);
            const Session::Pumped offline = s.Pump();
            EXPECT_TRUE(offline.sent.empty()) << "Set while offline: sent " << offline.sent.front();
            s.Fx().Device()->status.store(3);
            if (held)
                s.Feed(*held);
            const Session::Pumped rest = s.Pump();
            EXPECT_TRUE(Continues(rest.sent, sets, done))
                << "Set while offline: " << DiffFrom(rest.sent, sets, done);
            if (done + rest.sent.size() == sets.size()) {
                EXPECT_EQ(PartWayTold(s.Fx()), 0u)
                    << "Set while offline: the write ended whole, yet was told stopped";
            } else if (several) {
                EXPECT_EQ(PartWayTold(s.Fx()), 1u) << "Set while offline: the write stopped part-way, told";
            }
        }
        {
            // A reply of another command comes just before the step's own acknowledgement: one of the
            // page's read, or a 0x64 reply (a command some pages end their wait on).
            const int own = std::stoi(setAsked[size_t(at)].substr(0, setAsked[size_t(at)].find(':')));
            std::vector<test::SimReply> strays;
            for (const test::SimReply& r : firstReplies)
                if (r.command != own && strays.empty())
                    strays.push_back(r);
            if (own != 0x64)
                strays.push_back(test::SimReply{0x64, {0, 0, 0, 0}, 1, 1});
            if (size_t(at) < otherScope.size() && otherScope[size_t(at)].command == own)
                strays.push_back(otherScope[size_t(at)]);
            for (const test::SimReply& stray : strays) {
                SCOPED_TRACE("stray reply " + std::to_string(stray.command));
                Session s(name, pageParam);
                s.Pump();
                s.StopPolls();
                press(s);
                const size_t boxes = s.Fx().Prompt().shown.size();
                const Session::Pumped write = s.Pump({-1, at, stray});
                if (write.sent != sets) {
                    EXPECT_TRUE(Continues(write.sent, sets, 0)) << "stray reply: " << Diff(write.sent, sets);
                    EXPECT_GT(s.Fx().Prompt().shown.size(), boxes) << "stray reply: the write stopped untold";
                }
            }
        }
    }
}

// Each write (the untouched Set after a whole read): its step k times out, the operator then edits every
// control, shows another device, or presses Set while the device is listed offline, and the late
// acknowledgement comes. The rest of the write carries the bytes the operator confirmed, or nothing; what
// was typed stays; nothing reaches the other device. A stray reply of another command in the middle of the
// write leaves it writing what was confirmed.
TEST_P(ReplyRuleTest, WriteCrossedAfterTheWaitRanOut) {
    ForEachVariant(GetParam(), [](const std::string& name, int pageParam) {
        std::vector<test::SimReply> firstReplies;
        std::set<std::string> reads;
        std::vector<int> scopes;
        std::vector<std::pair<int, bool>> fileButtons;
        std::vector<int> writeButtons;
        std::vector<int> dialogButtons;
        {
            Session probe(name, pageParam);
            const Session::Pumped first = probe.Pump();
            firstReplies = first.replies;
            reads = ReadCommands(first.sent);
            probe.StopPolls();
            scopes = ProbeScopes(probe, reads);
            fileButtons = ProbeFileButtons(probe);
            dialogButtons = ProbeDialogButtons(probe);
            writeButtons = ProbeWriteButtons(probe, reads);
        }
        for (int button : writeButtons) {
            WriteCrossings(name, pageParam, button, firstReplies, reads, scopes, fileButtons, dialogButtons);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Shards, ReplyRuleTest, ::testing::Range(0, kShards));

}  // namespace reply_rule_test
}  // namespace nms
