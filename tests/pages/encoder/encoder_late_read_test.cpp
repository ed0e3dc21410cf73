// Reads whose replies name what they carry (record pairs, blocks, script packets, programs, channels):
// an older read's reply that comes after its time-out, while a newer read waits for its own first item,
// is not taken as that item, and a reply for another channel than the one the page reads now is not
// taken either. The newer read's own replies complete it, and the untouched Set then writes what it
// writes after a read that ran in time.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>

#include "encoder_multi_support.h"
#include "pages/encoder/encoder8_view.h"
#include "pages/encoder/encoder_asi_view.h"
#include "pages/encoder/encoder_audio_view.h"
#include "pages/encoder/encoder_system_view.h"
#include "pages/encoder/encoder_video_view.h"
#include "pages/encoder/magnum_cmd_view.h"
#include "pages/encoder/magnum_view.h"
#include "pages/encoder/transcoder_view.h"

namespace nms {
namespace encoder_late_read_test {

using test::EncoderMultiSim;
using test::PageFixture;
using test::SentPacket;

// A page bound to a device of its type, and the simulated device.
struct Rig {
    PageFixture fx;
    EncoderMultiSim sim;
    std::unique_ptr<CFormTemplateView> page;
    Rig(uint16_t type, EncoderMultiSim device, std::unique_ptr<CFormTemplateView> shown, int pageParam)
        : fx(type), sim(std::move(device)), page(std::move(shown)) {
        fx.Bind(page.get(), pageParam);
    }
    template <class Page>
    Page& As() {
        return static_cast<Page&>(*page);
    }
    // The device's answer to a request the page sent.
    void Answer(const SentPacket& sent) {
        auto reply = sim.Handle(sent.command, sent.payload);
        ASSERT_TRUE(reply);
        fx.FeedReply(sent.command, reply->payload, reply->b, reply->c);
    }
};

template <class Page>
std::unique_ptr<Rig> MakeRig(uint16_t type, int pageParam, EncoderMultiSim device) {
    test::EnsureApplication();  // before the page's widgets
    return std::make_unique<Rig>(type, std::move(device), std::make_unique<Page>(), pageParam);
}
template <class Page>
std::unique_ptr<Rig> MakeRig(uint16_t type, int pageParam) {
    return MakeRig<Page>(type, pageParam, EncoderMultiSim(type));
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out;
}

// What a button sent, answered by the device: every request but the version request, command and bytes.
std::vector<std::string> Written(Rig& rig, QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    std::vector<std::string> out;
    for (const SentPacket& sent : test::Pump(rig.fx, rig.sim))
        if (sent.command != 0x02)
            out.push_back(std::to_string(sent.command) + ":" + Hex(sent.payload));
    return out;
}

void TreeTexts(QTreeWidgetItem* item, std::vector<std::string>* out) {
    out->push_back(item->text(0).toStdString());
    for (int i = 0; i < item->childCount(); ++i)
        TreeTexts(item->child(i), out);
}

// A read of a page whose replies name their item.
struct NamedChain {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    std::function<void(Rig&)> read;  // the read button
    int ahead;  // requests of the new read answered before the old reply comes: the new read then awaits
                // its first named item
    int late;   // the request of the first read whose reply comes late (it names another item)
    int mark;   // a payload byte of that reply that Set writes back (-1: none); the late copy differs there
    // What the page does with what it read: the untouched Set's packets, or the tree it shows.
    std::function<std::vector<std::string>(Rig&)> outcome;
    // The first bytes of every packet the outcome of a read that ran in time sends.
    std::vector<std::vector<uint8_t>> heads;
};

std::vector<NamedChain> NamedChains() {
    auto click = [](QPushButton* (*button)(Rig&)) {
        return [button](Rig& r) { QTest::mouseClick(button(r), Qt::LeftButton); };
    };
    auto set = [](QPushButton* (*button)(Rig&)) {
        return [button](Rig& r) { return Written(r, button(r)); };
    };
    auto e8get = [](Rig& r) { return r.As<Cencoder8>().m_get; };
    auto e8set = [](Rig& r) { return r.As<Cencoder8>().m_set; };
    auto mgget = [](Rig& r) { return r.As<Cmagnum>().m_get; };
    auto mgset = [](Rig& r) { return r.As<Cmagnum>().m_set; };
    auto cmdget = [](Rig& r) { return r.As<Cmagnum_cmd4>().m_get; };
    auto cmdset = [](Rig& r) { return r.As<Cmagnum_cmd4>().m_set; };
    return {
        // 126-byte records two a packet: the first channel at payload byte 2, the program name at record
        // byte 62.
        {"eight-channel records",
         [] { return MakeRig<Cencoder8>(0x1808, 82); },
         click(+e8get),
         0,
         2,
         3 + 62,
         set(+e8set),
         {{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {0, 0, 6}}},
        // 149-byte records of twelve channels: the first channel at payload byte 8 after the count, the
        // program name at
        // record byte 85.
        {"sixteen-channel records",
         [] { return MakeRig<Cencoder8>(0x4236, 88); },
         click(+e8get),
         0,
         1,
         9 + 85,
         set(+e8set),
         {{0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 2},
          {0, 0, 0, 0, 0, 0, 0, 0, 4},
          {0, 0, 0, 0, 0, 0, 0, 0, 6},
          {0, 0, 0, 0, 0, 0, 0, 0, 8},
          {0, 0, 0, 0, 0, 0, 0, 0, 10}}},
        // Magnum blocks of two 384-byte records, the block at payload byte 2, the program name at record
        // byte 170.
        {"Magnum blocks",
         [] { return MakeRig<Cmagnum>(0x1302, 81); },
         click(+mgget),
         0,
         2,
         3 + 170,
         set(+mgset),
         {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}}},
        // Script packets named by pair and first line; the pair's script has two lines.
        {"Magnum script packets",
         [] { return MakeRig<Cmagnum_cmd4>(0x1302, 81); },
         click(+cmdget),
         0,
         1,
         -1,
         set(+cmdset),
         {{0, 0, 0, 0, 2}}},
        // The ASI analysis: 0x20 and 0x24, then the programs 1 to 3 by index (payload byte 1); program 2's
        // input name begins at payload byte 4.
        {"ASI input programs",
         [] { return MakeRig<CEncoderASIView>(0x1102, 2); },
         [](Rig& r) { QTest::mouseClick(r.As<CEncoderASIView>().m_analyze, Qt::LeftButton); },
         2,
         3,
         4,
         [](Rig& r) {
             std::vector<std::string> texts;
             TreeTexts(r.As<CEncoderASIView>().m_inputTree->topLevelItem(0), &texts);
             return texts;
         },
         {}},
    };
}

TEST(EncoderLateReadTest, AnOldReadsLateReplyIsNotTakenByANewRead) {
    for (const NamedChain& c : NamedChains()) {
        SCOPED_TRACE(c.name);
        // In time.
        std::unique_ptr<Rig> rig = c.make();
        test::Pump(rig->fx, rig->sim);
        c.read(*rig);
        test::Pump(rig->fx, rig->sim);
        ASSERT_FALSE(rig->page->IsBusy());
        const std::vector<std::string> inTime = c.outcome(*rig);
        ASSERT_FALSE(inTime.empty());
        if (!c.heads.empty()) {
            ASSERT_EQ(inTime.size(), c.heads.size());
            for (size_t i = 0; i < c.heads.size(); ++i)
                EXPECT_EQ(inTime[i].substr(inTime[i].find(':') + 1, 2 * c.heads[i].size()), Hex(c.heads[i]));
        }

        // The first read's reply to request `late` comes after the time-out, once a second read began.
        rig.reset();  // one fixture at a time: the device events go to the one alive
        rig = c.make();
        test::Pump(rig->fx, rig->sim);
        c.read(*rig);
        std::optional<SentPacket> sent;
        for (int i = 0; i < c.late; ++i) {
            sent = rig->fx.TakeSentPacket();
            ASSERT_TRUE(sent);
            rig->Answer(*sent);
        }
        sent = rig->fx.TakeSentPacket();
        ASSERT_TRUE(sent);
        auto old = rig->sim.Handle(sent->command, sent->payload);
        ASSERT_TRUE(old);
        if (c.mark >= 0) {
            ASSERT_GT(old->payload.size(), size_t(c.mark));
            old->payload[size_t(c.mark)] ^= 0x5A;  // the settings the device held then
        }
        ASSERT_TRUE(rig->fx.FireTimer(rig->page.get(), kWaitTimerId));
        c.read(*rig);
        for (int i = 0; i < c.ahead; ++i) {
            auto ahead = rig->fx.TakeSentPacket();
            ASSERT_TRUE(ahead);
            rig->Answer(*ahead);
        }
        auto first = rig->fx.TakeSentPacket();
        ASSERT_TRUE(first);
        rig->fx.FeedReply(sent->command, old->payload, old->b, old->c);
        EXPECT_FALSE(rig->fx.TakeSentPacket());  // not the awaited item: the read asks nothing more
        EXPECT_TRUE(rig->page->IsBusy());
        rig->Answer(*first);
        test::Pump(rig->fx, rig->sim);
        EXPECT_FALSE(rig->page->IsBusy());
        EXPECT_EQ(c.outcome(*rig), inTime);
    }
}

// A video, audio or system block of the four-channel SD encoder: valid values, and a byte the page sends
// back as read (video byte 16, audio byte 6, system byte 78) that tells the channel.
std::vector<uint8_t> SdReply(uint8_t command, int channel) {
    std::vector<uint8_t> block;
    if (command == 0x60) {
        block = {1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 6};
        block.resize(25, 0);
        block[16] = uint8_t(0x10 + channel);
    } else if (command == 0x64) {
        // 3000 kbit/s, program 1, PMT PID 0x100, video 0x101, audio 0x102, PCR 0x101, CBR, SDT inserted,
        // provider "P", service "S"; the trailing value after the 88 bytes.
        block = {0xB8, 0x0B, 1, 0, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0, 1};
        block.resize(90, 0);
        block[14] = 'P';
        block[46] = 'S';
        block[78] = uint8_t(0x10 + channel);
    } else {
        block.assign(16, 0);
        block[6] = uint8_t(0x10 + channel);
    }
    block.insert(block.begin(), uint8_t(channel + 1));
    return block;
}

// A page that reads one channel at a time, the channel chosen on the page.
struct ChannelPage {
    const char* name;
    std::function<std::unique_ptr<Rig>()> make;
    std::function<void(Rig&, int)> choose;
    // The device's reply to a read request.
    std::function<std::vector<uint8_t>(Rig&, const SentPacket&)> reply;
    std::function<QPushButton*(Rig&)> setButton;
    std::vector<uint8_t> readOf3;   // the read request for the fourth channel
    std::vector<uint8_t> writeOf3;  // the first bytes the Set of the fourth channel sends
};

std::vector<ChannelPage> ChannelPages() {
    auto combo = [](QComboBox* (*box)(Rig&)) {
        return [box](Rig& r, int channel) {
            box(r)->setCurrentIndex(channel);
            emit box(r)->activated(channel);
        };
    };
    auto sd = [](Rig&, const SentPacket& sent) { return SdReply(sent.command, sent.payload.at(0) - 1); };
    auto simReply = [](Rig& r, const SentPacket& sent) {
        return r.sim.Handle(sent.command, sent.payload)->payload;
    };
    return {
        {"SD video",
         [] { return MakeRig<CEncoderVideoView>(0x1102, 2, EncoderMultiSim(0x1102)); },
         combo(+[](Rig& r) { return r.As<CEncoderVideoView>().m_channel; }),
         sd,
         [](Rig& r) { return r.As<CEncoderVideoView>().m_set; },
         {4},
         {4, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 6, 0x13}},
        {"SD audio",
         [] { return MakeRig<CEncoderAudioView>(0x1102, 2, EncoderMultiSim(0x1102)); },
         combo(+[](Rig& r) { return r.As<CEncoderAudioView>().m_channel; }),
         sd,
         [](Rig& r) { return r.As<CEncoderAudioView>().m_set; },
         {4},
         {4, 0, 0, 0, 0, 0, 0, 0x13}},
        {"SD system",
         [] { return MakeRig<CEncoderSystemView>(0x1102, 2, EncoderMultiSim(0x1102)); },
         combo(+[](Rig& r) { return r.As<CEncoderSystemView>().m_channel; }),
         sd,
         [](Rig& r) { return r.As<CEncoderSystemView>().m_set; },
         {4},
         {4, 0xB8, 0x0B, 1, 0, 0x00, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0, 1, 'P'}},
        {"transcoder",
         [] {
             return MakeRig<Ctranscoder>(0x2101, 0,
                                         EncoderMultiSim(EncoderMultiSim::Kind::kTranscoder, 8, false));
         },
         [](Rig& r, int channel) { r.As<Ctranscoder>().OnSelChangeTab(channel); },
         simReply,
         [](Rig& r) { return r.As<Ctranscoder>().m_set; },
         {0, 0, 0, 0, 3},
         {0, 0, 0, 3}},
    };
}

// Answers the page's requests until it asks no more.
void Serve(Rig& rig, const ChannelPage& c) {
    while (auto sent = rig.fx.TakeSentPacket())
        rig.fx.FeedReply(sent->command, c.reply(rig, *sent));
}

TEST(EncoderLateReadTest, AReplyForAnotherChannelIsNotTakenByTheChannelRead) {
    for (const ChannelPage& c : ChannelPages()) {
        SCOPED_TRACE(c.name);
        // In time: the fourth channel read and written back untouched.
        std::unique_ptr<Rig> rig = c.make();
        Serve(*rig, c);
        c.choose(*rig, 3);
        Serve(*rig, c);
        QTest::mouseClick(c.setButton(*rig), Qt::LeftButton);
        auto inTime = rig->fx.TakeSentPacket();
        ASSERT_TRUE(inTime);
        ASSERT_GE(inTime->payload.size(), c.writeOf3.size());
        EXPECT_EQ(
            std::vector<uint8_t>(inTime->payload.begin(), inTime->payload.begin() + long(c.writeOf3.size())),
            c.writeOf3);

        // The second channel's reply comes after its time-out, while the page reads the fourth.
        rig.reset();  // one fixture at a time: the device events go to the one alive
        rig = c.make();
        Serve(*rig, c);
        c.choose(*rig, 1);
        auto second = rig->fx.TakeSentPacket();
        ASSERT_TRUE(second);
        const std::vector<uint8_t> late = c.reply(*rig, *second);
        ASSERT_TRUE(rig->fx.FireTimer(rig->page.get(), kWaitTimerId));
        c.choose(*rig, 3);
        auto fourth = rig->fx.TakeSentPacket();
        ASSERT_TRUE(fourth);
        EXPECT_EQ(fourth->payload, c.readOf3);
        rig->fx.FeedReply(second->command, late);
        EXPECT_TRUE(rig->page->IsBusy());  // not the channel asked for
        rig->fx.FeedReply(fourth->command, c.reply(*rig, *fourth));
        EXPECT_FALSE(rig->page->IsBusy());
        QTest::mouseClick(c.setButton(*rig), Qt::LeftButton);
        auto set = rig->fx.TakeSentPacket();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->payload, inTime->payload);
    }
}

}  // namespace encoder_late_read_test
}  // namespace nms
