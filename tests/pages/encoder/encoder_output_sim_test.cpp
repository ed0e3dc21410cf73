// The output and TS-over-IP pages against the simulated devices devsim uses: every type that lists them
// reads, writes back untouched, and the device holds exactly what it had; the status poll lights lamps.
#include "encoder_output_sim.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/page_registry.h"
#include "devices/device_type_catalogue.h"
#include "page_fixture.h"
#include "pages/encoder/encoder_public_view.h"

namespace nms {
namespace encoder_output_sim_test {

using test::EncoderOutputSimDevice;
using test::PageFixture;

TEST(EncoderOutputSimTest, EveryTypeReadsAndWritesItsOutputPages) {
    // Registration lets CreatePage build a page from its catalogue class name.
    RegisterBuiltPages();
    int pagesTried = 0;
    for (int t = 0; t < DeviceTypeCount(); ++t) {
        const DeviceTypeInfo& info = DeviceTypeAt(t);
        // Only types the output simulator serves are tried.
        if (!EncoderOutputSimDevice::Serves(info.typeCode))
            continue;
        for (int i = 0; i < info.pageCount; ++i) {
            const DevicePageInfo& page = info.pages[i];
            const std::string cls = page.pageClass;
            if (cls != "CEncoderPublicView" && cls != "CEncoderIPOutView")
                continue;
            SCOPED_TRACE(std::string(info.name) + " / " + cls);
            ++pagesTried;
            // The read command of each page class, sent straight to the simulator to snapshot what
            // it holds.
            const uint8_t get = cls == "CEncoderPublicView" ? 0x33 : 0x58;
            PageFixture fx(info.typeCode);
            EncoderOutputSimDevice sim(info.typeCode);
            const auto before = sim.Handle(get, {});
            ASSERT_TRUE(before);
            std::unique_ptr<CFormTemplateView> view(CreatePage(page.pageClass, nullptr));
            fx.Bind(view.get(), page.pageParam);
            // Answers the read the page made when bound, up to 50 requests.
            fx.Pump(sim, 50);
            EXPECT_FALSE(view->IsBusy());
            // Presses every button labelled "Set", so the form goes back unedited.
            for (QPushButton* button : view->findChildren<QPushButton*>())
                if (button->text() == "Set")
                    QTest::mouseClick(button, Qt::LeftButton);
            fx.Pump(sim, 50);
            EXPECT_FALSE(view->IsBusy());
            // Writing back an untouched read must leave the device's block exactly as it was.
            EXPECT_EQ(sim.Handle(get, {})->payload, before->payload);
            // Any message box shown during the read or write fails the case.
            for (const auto& shown : fx.Prompt().shown)
                ADD_FAILURE() << "box: " << shown.text;
            for (const std::string& event : fx.Events().Texts())
                EXPECT_NE(event, "Operation timeout");
            // Only the output page polls status: firing its timer and pumping must fill the
            // bitrate.
            if (auto* output = dynamic_cast<CEncoderPublicView*>(view.get())) {
                ASSERT_TRUE(fx.FireTimer(output, kEncoderStatusTimerId));
                fx.Pump(sim, 50);
                EXPECT_FALSE(output->m_bitrate->text().isEmpty());
            }
        }
    }
    // A floor on the pages tried, so a catalogue change that skips them all cannot pass silently.
    EXPECT_GE(pagesTried, 25);
}

}  // namespace encoder_output_sim_test
}  // namespace nms
