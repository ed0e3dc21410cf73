// Every variant of the modulator pages and of the TS-over-IP output page against the device devsim plays,
// the operator typing while replies come late, twice or not at all:
// - a Get whose reply never came leaves Set refused with the read button named, nothing sent and the
//   typed text in place; the reply coming late after all is shown and lifts the refusal, and an untouched
//   Set then writes exactly what the read in time gives;
// - a copy of a reply already taken changes nothing the operator typed since;
// - the same bytes answering a second Get are that Get's reply: shown, over what was typed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/page_registry.h"
#include "devsim_device.h"
#include "page_fixture.h"
#include "page_reply_driver.h"
#include "pagebase/block_page_view.h"

namespace nms {
namespace modulator_reply_rule_test {

const char* const kReadFirst = "Please press 'Get' to read the device's settings before Set.";

struct Request {
    uint8_t command = 0;
    std::vector<uint8_t> payload;
    bool operator==(const Request& o) const { return command == o.command && payload == o.payload; }
};

// One page variant on a fixture with the device devsim plays for the type that shows it.
struct PageRun {
    test::PageFixture fx;
    test::DeviceSimulator::Handler device;
    std::unique_ptr<CFormTemplateView> view;
    CBlockPageView* page = nullptr;

    PageRun(const std::string& name, int pageParam, uint16_t type, const test::DevsimOptions& options)
        : fx(type), device(test::MakeDevsimHandler(type, options)), view(CreatePage(name, nullptr)) {
        page = dynamic_cast<CBlockPageView*>(view.get());
        if (page)
            fx.Bind(page, pageParam);
    }
    // The requests in the send slot, the version requests left out.
    std::vector<Request> Take() {
        std::vector<Request> out;
        while (auto sent = fx.TakeSentPacket())
            if (sent->command != 2)
                out.push_back({sent->command, sent->payload});
        return out;
    }
    std::optional<test::SimReply> Answer(const Request& r) {
        test::SimPacket packet;
        packet.type = fx.Device()->typeCode;
        packet.b = packet.c = 1;
        packet.command = r.command;
        packet.payload = r.payload;
        packet.crcOk = true;
        return device ? device(packet) : std::nullopt;
    }
    void Feed(const test::SimReply& reply) { fx.FeedReply(reply.command, reply.payload, reply.b, reply.c); }
    // The first text field the operator can type into.
    QLineEdit* Field() const {
        for (QLineEdit* e : page->findChildren<QLineEdit*>())
            if (e->isVisibleTo(page) && e->isEnabled() && !e->isReadOnly())
                return e;
        return nullptr;
    }
};

bool IsPageOfThisAudit(const std::string& name) {
    for (const char* n :
         {"CQamBaseView", "CmuxQAM", "Cqam4", "Ctuner2qam", "CDVBTView", "Cdtmb4", "CEncoderIPOutView"})
        if (name == n)
            return true;
    return false;
}

void Walk(const std::string& name, int pageParam, uint16_t type, const test::DevsimOptions& options = {}) {
    // In time: the read, and what an untouched Set writes.
    PageRun inTime(name, pageParam, type, options);
    ASSERT_TRUE(inTime.page);
    std::vector<Request> get = inTime.Take();
    ASSERT_EQ(get.size(), 1u);
    const std::optional<test::SimReply> reply = inTime.Answer(get[0]);
    ASSERT_TRUE(reply);
    inTime.Feed(*reply);
    ASSERT_FALSE(inTime.page->IsBusy());
    inTime.Take();
    QLineEdit* field = inTime.Field();
    ASSERT_TRUE(field);
    const QString read = field->text();
    inTime.page->m_set->click();
    const std::vector<Request> set = inTime.Take();
    ASSERT_EQ(set.size(), 1u);
    inTime.Feed(*inTime.Answer(set[0]));
    ASSERT_FALSE(inTime.page->IsBusy());
    inTime.Take();

    // A copy of the reply taken changes nothing typed since.
    field->setText("77");
    inTime.Feed(*reply);
    EXPECT_EQ(field->text(), "77") << "copy";
    EXPECT_TRUE(inTime.Take().empty()) << "copy";
    // The same bytes answering a second Get are its reply: shown over what was typed.
    inTime.page->m_get->click();
    ASSERT_EQ(inTime.Take(), get);
    inTime.Feed(*reply);
    EXPECT_FALSE(inTime.page->IsBusy());
    EXPECT_EQ(field->text(), read) << "second read";
    inTime.Take();
    inTime.page->m_set->click();
    EXPECT_EQ(inTime.Take(), set) << "second read";

    // The reply missing: Set refused, nothing sent, the typed text stays.
    PageRun missing(name, pageParam, type, options);
    ASSERT_EQ(missing.Take(), get);
    missing.fx.FireTimer(missing.page, kWaitTimerId);
    ASSERT_FALSE(missing.page->IsBusy());
    QLineEdit* typed = missing.Field();
    ASSERT_TRUE(typed);
    typed->setText("77");
    missing.page->m_set->click();
    EXPECT_TRUE(missing.Take().empty()) << "missing";
    ASSERT_FALSE(missing.fx.Prompt().shown.empty());
    // The modules modulator says the device is offline until its first reply.
    EXPECT_EQ(test::LastBox(missing.fx.Prompt()).text,
              name == "Cqam4" && pageParam == 102 ? "Device offline" : kReadFirst);
    EXPECT_EQ(typed->text(), "77");
    EXPECT_FALSE(missing.page->IsBusy());
    // The reply comes after all: shown (in the layout it calls for), and the next untouched Set writes
    // what the read in time gives.
    missing.Feed(*reply);
    EXPECT_FALSE(missing.page->IsBusy());
    EXPECT_EQ(missing.Field()->text(), read) << "late";
    EXPECT_TRUE(missing.Take().empty()) << "late";
    missing.page->m_set->click();
    EXPECT_EQ(missing.Take(), set) << "late";
}

TEST(ModulatorReplyRuleTest, TypedTextLateCopiedAndRepeatedReplies) {
    test::EnsureApplication();
    int variants = 0;
    for (const auto& [name, pageParam] : test::AllPageVariants()) {
        if (!IsPageOfThisAudit(name))
            continue;
        const uint16_t type = test::TypeShowing(name, pageParam);
        if (type == 0x2101)
            continue;  // a variant no device type shows
        SCOPED_TRACE(name + " " + std::to_string(pageParam));
        ++variants;
        Walk(name, pageParam, type);
    }
    // The walk reaches the pages (29 variants today).
    EXPECT_GT(variants, 20);
    // The DVB-T/T2 modulator carrying its DVB-T2 block: its reply, late or repeated, brings that layout.
    SCOPED_TRACE("CDVBTView 24, DVB-T2");
    test::DevsimOptions t2;
    t2.dvbt2 = true;
    Walk("CDVBTView", 24, 0x4106, t2);
}

}  // namespace modulator_reply_rule_test
}  // namespace nms
