// Every page of every variant against the device devsim plays, its replies handed over one by one: the
// page's first read is run again with one reply late (after the wait ran out), one reply sent twice, or
// one reply missing, or one reply held back until a second read of the page is under way. A late reply and a
// copy end where the read in time ends (same form, same bytes written by an untouched Set); after a missing
// reply an untouched Set writes nothing it did not read: nothing at all, or a block read whole, exactly as
// after the read in time. An older read's reply that comes while the newer read waits completes nothing of
// the newer one: after it, Set writes what the read in time gives, or nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
        if (!device || sent.command == 2)
            return std::nullopt;
        test::SimPacket packet;
        packet.type = sent.type;
        packet.b = sent.b;
        packet.c = sent.c;
        packet.command = sent.command;
        packet.payload = sent.payload;
        packet.crcOk = true;
        return device(packet);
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
constexpr int kShards = 8;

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

INSTANTIATE_TEST_SUITE_P(Shards, ReplyRuleTest, ::testing::Range(0, kShards));

}  // namespace reply_rule_test
}  // namespace nms
