/*
 * Turns a byte string into a run of page operations. AllPageVariants and TypeShowing choose a page
 * and a device type from the catalogue. DrivePage binds a fresh page to a PageFixture and reads
 * the input as op and arg pairs; replies and typed text take more bytes after the pair. After each
 * operation, the page's waiting state, the device's busy flag, the wait timer and the send slot
 * are checked against one another.
 */
#include "page_reply_driver.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>

#include "app/page_registry.h"
#include "devices/device_type_catalogue.h"
#include "page_fixture.h"
#include "pagebase/form_template_view.h"

namespace nms::test {
namespace {

// Timers pages use: the wait, the polls.
constexpr int kTimerIds[] = {4, 66, 64, 2, 1};

// Closes any dialog a click opened, from inside its own event loop.
void CloseDialogs() {
    // Timers fire inside nested event loops, so this runs while a modal dialog's exec() is
    // blocking. reject() ends that loop and lets the click that opened the dialog return.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            dialog->reject();
}

}  // namespace

std::vector<std::pair<std::string, int>> AllPageVariants() {
    // Pages are registered first, because add skips any class IsPageRegistered does not know.
    RegisterBuiltPages();
    std::set<std::pair<std::string, int>> seen;
    std::vector<std::pair<std::string, int>> out;
    auto add = [&](const std::string& name, int param) {
        // seen drops a (class, PageParam) pair that several types list, so each variant appears
        // once, in catalogue order.
        if (IsPageRegistered(name) && seen.insert({name, param}).second)
            out.push_back({name, param});
    };
    for (int row = 0; row < DeviceTypeCount(); ++row) {
        const DeviceTypeInfo& info = DeviceTypeAt(row);
        if (info.singleViewClass)
            add(info.singleViewClass, 0);
        for (int i = 0; i < info.pageCount; ++i)
            add(info.pages[i].pageClass, info.pages[i].pageParam);
    }
    // A class already added with any PageParam is not added again with 0.
    for (const std::string& name : RegisteredPageClasses())
        if (std::none_of(out.begin(), out.end(), [&](const auto& v) { return v.first == name; }))
            add(name, 0);
    return out;
}

uint16_t TypeShowing(const std::string& name, int pageParam) {
    for (int row = 0; row < DeviceTypeCount(); ++row) {
        const DeviceTypeInfo& info = DeviceTypeAt(row);
        // A single-view class matches whatever pageParam is asked. The fallback 0x2101 is also the
        // fixture's default type.
        if (info.singleViewClass && name == info.singleViewClass)
            return info.typeCode;
        for (int i = 0; i < info.pageCount; ++i)
            if (name == info.pages[i].pageClass && pageParam == info.pages[i].pageParam)
                return info.typeCode;
    }
    return 0x2101;
}

int DrivePage(size_t variant, const uint8_t* data, size_t size, std::string* broken) {
    // Built once per process; the variant index wraps, so with 10 variants index 23 picks variant
    // 3. With no variants nothing runs and 0 is returned.
    static const std::vector<std::pair<std::string, int>> variants = AllPageVariants();
    if (variants.empty())
        return 0;
    const auto& [name, pageParam] = variants[variant % variants.size()];
    PageFixture fx(TypeShowing(name, pageParam));
    std::unique_ptr<CFormTemplateView> page(CreatePage(name, nullptr));
    fx.Bind(page.get(), pageParam);
    // With an interval of 0, the timer fires on every pass of whichever event loop is running.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &CloseDialogs);
    closer.start(0);

    int done = 0;
    size_t at = 0;
    // Runs at most 64 operations and stops when fewer than two bytes remain.
    while (at + 2 <= size && done < 64) {
        const uint8_t op = data[at];
        const uint8_t arg = data[at + 1];
        at += 2;
        ++done;
        // The slot is emptied before each operation, so a later PeekSentPacket sees only what this
        // operation queued. offline is read before the operation runs.
        fx.TakeSentPacket();
        const bool offline = fx.Device()->status.load() < 0;
        bool timedOut = false;
        // Toggles the status between 3 and -1. The continue skips the checks, so a toggle alone
        // never reports a fault.
        if (op % 16 == 15) {  // the device goes offline, or comes back
            fx.Device()->status.store(offline ? 3 : -1);
            continue;
        }
        switch (op % 4) {
            case 0:
            case 1: {  // a reply: command, b, c, length, payload
                if (at + 3 > size)
                    return done;
                const uint8_t b = data[at], c = data[at + 1];
                // The length byte counts in steps of 9 and is clamped to what is left after the
                // three header bytes: a length byte of 3 with 10 bytes left gives min(27, 7) = 7.
                const size_t length = std::min<size_t>(size_t(data[at + 2]) * 9, size - at - 3);
                at += 3;
                // Most replies answer what the page asked; the rest are any command.
                uint8_t command = arg;
                if (op % 4 == 0) {
                    if (auto sent = fx.PeekSentPacket())
                        command = sent->command;
                }
                fx.FeedReply(command, std::vector<uint8_t>(data + at, data + at + length), b, c);
                at += length;
                break;
            }
            case 2: {  // a click on a shown button
                std::vector<QPushButton*> buttons;
                for (QPushButton* b : page->findChildren<QPushButton*>())
                    if (b->isVisibleTo(page.get()) && b->isEnabled())
                        buttons.push_back(b);
                // arg picks among visible, enabled buttons modulo their count; a dialog the click
                // opens is closed by closer.
                if (!buttons.empty())
                    buttons[arg % buttons.size()]->click();
                break;
            }
            case 3: {  // typed text into a shown field, or a timer
                std::vector<QLineEdit*> edits;
                for (QLineEdit* e : page->findChildren<QLineEdit*>())
                    if (e->isVisibleTo(page.get()) && !e->isReadOnly())
                        edits.push_back(e);
                // An odd arg, or no editable field, fires a timer chosen by arg >> 1: arg 3 gives
                // index 1, timer 66. timedOut is set only when the wait timer was running and
                // fired.
                if (arg & 1 || edits.empty()) {
                    const int id = kTimerIds[(arg >> 1) % std::size(kTimerIds)];
                    timedOut = fx.FireTimer(page.get(), id) && id == kWaitTimerId;
                } else {
                    // Otherwise arg 0x32 types min(3, bytes left) Latin-1 characters into field 25
                    // modulo the field count. Latin-1 turns each byte into exactly one character.
                    const size_t length = std::min<size_t>(arg >> 4, size - at);
                    edits[(arg >> 1) % edits.size()]->setText(
                        QString::fromLatin1(reinterpret_cast<const char*>(data + at), int(length)));
                    at += length;
                }
                break;
            }
        }
        std::string fault;
        // The checks run in this order, and only the first that fails is reported. The offline
        // check covers every kind 2 or 3 operation, timer firings included.
        const bool waiting = page->IsBusy();
        if (fx.Device()->busy.load() != (waiting ? 1 : 0))
            fault = waiting ? "the page waits but the device is not marked busy"
                            : "the device is marked busy but the page does not wait";
        else if (waiting && !page->Timers().IsActive(kWaitTimerId))
            fault = "the page waits without a time-out";
        else if (timedOut && waiting)
            fault = "the page still waits after its time-out";
        else if (offline && op % 4 >= 2 && fx.PeekSentPacket())
            fault = "a click or typing sent command " + std::to_string(fx.PeekSentPacket()->command) +
                    " to an offline device";
        // The returned count includes the operation that failed.
        if (!fault.empty()) {
            if (broken)
                *broken = "operation " + std::to_string(done) + ": " + fault;
            return done;
        }
    }
    return done;
}

}  // namespace nms::test
