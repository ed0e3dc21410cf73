/*
 * Keeps the HD encoder's audio/video block. Get sends 0x60, and HandleReply loads the whole block
 * into m_block. Set collects the form into a copy of it and writes it back with 0x61. Status polls
 * (0x40) update the bitrate, lock byte and format text in between. The video pixel byte does not
 * come from the form's pixel field but from a separate list whose entries depend on the input
 * byte; HdAvPixelList, HdAvPixelIndex and HdAvPixelValue map between that byte and the list
 * position. m_block changes only when every field passes Collect.
 */
#include "pages/encoder/hd_av_logic.h"

namespace nms {
namespace {

constexpr uint8_t kGet = 0x60, kSet = 0x61, kStatus = 0x40;

constexpr HdAvVariant kVariants[] = {
    {0, false},
    {24, true},
};

// A picture setting: one unsigned byte, accepted from 0 to 255.
FieldDef Picture(const char* key, const char* label, int offset) {
    return NumberField(key, label, offset, Wire::kU8, 0, 255);
}

}  // namespace

const HdAvVariant& HdAvVariantOf(int pageParam) {
    return FindVariant(kVariants, pageParam);
}

const std::vector<std::string>& HdPixelList() {
    static const std::vector<std::string> list = {"1920*1080*60p",     "1920*1080*59.94p", "1920*1080*50p",
                                                  "1920*1080*60i",     "1920*1080*59.94i", "1920*1080*50i",
                                                  "1280*720*60p",      "1280*720*59.94p",  "1280*720*50p",
                                                  "720*480*59.94i(N)", "720*576*50i(P)",   "AUTO"};
    return list;
}

// No field covers byte 7. The pixel field has no entries of its own because its entries come from
// HdAvPixelList for the input shown.
const FieldTable& HdAvTable() {
    static const FieldTable table = [] {
        FieldTable t;
        t.push_back(ListField("input", "", 0, {"HDMI", "SDI", "YPbPr", "CVBS/AV"}, Control::kRadio));
        t.push_back(ListField("pixel", "Video Pixel:", 1, {}));
        t.push_back(ListField(
            "audioBitrate", "Audio Bitrate:", 2,
            {"64KBbps", "128KBbps", "160KBbps", "192KBbps", "224KBbps", "256KBbps", "320KBbps", "384KBbps"}));
        t.push_back(ListField("audioInterface", "Audio Interface:", 3, {"Audio", "HDMI", "SDI"}));
        t.push_back(ListField("profile", "Video Profile:", 4,
                              {"Auto-detect", "High Profile", "Main Profile", "Baseline Profile"}));
        t.push_back(ListField("mode", "Encoding Mode:", 5, {"CBR", "VBR"}, Control::kRadio));
        t.push_back(ListField("level", "Video Level:", 6,
                              {"Level 1.2", "Level 1.3", "Level 2", "Level 2.1", "Level 2.2", "Level 3",
                               "Level 3.1", "Level 3.2", "Level 4", "Level 4.1", "Level 4.2"}));
        t.push_back(Picture("volume", "Volume(0~15):", 8));
        t.push_back(Picture("contrast", "Contrast(0~255):", 9));
        t.push_back(Picture("brightness", "Brightness(0~255):", 10));
        t.push_back(Picture("hue", "Hue(0~255):", 11));
        t.push_back(Picture("saturationCb", "Saturation_cb(0~255):", 12));
        t.push_back(Picture("saturationCr", "Saturation_cr(0~255):", 13));
        t.push_back(ListField("stb", "STB Type:", 14, {"Standard STB", "Other STB"}));
        return t;
    }();
    return table;
}

const std::vector<ListFallback>& HdAvFallbacks() {
    // Any encoding mode but VBR shows CBR.
    static const std::vector<ListFallback> fallbacks = {{"audioBitrate", 5}, {"mode", 0}};
    return fallbacks;
}

// CVBS offers only the two standard-definition entries, 9 and 10. Any input below CVBS gets all
// twelve, and an input byte past CVBS gets an empty list.
std::vector<std::string> HdAvPixelList(int input) {
    const std::vector<std::string>& all = HdPixelList();
    if (input == kHdAvCvbsInput)
        return {all[9], all[10]};
    if (input >= 0 && input < kHdAvCvbsInput)
        return all;
    return {};
}

// Gives the list position for a pixel byte read. On CVBS, byte 9 is position 0 and any other byte
// is position 1, the 576i entry. On the other inputs, a byte outside 0 to 11 shows position 3,
// 1920*1080*60i. -1 means the input has no list.
int HdAvPixelIndex(int input, int value) {
    if (input == kHdAvCvbsInput)
        return value == 9 ? 0 : 1;
    if (input >= 0 && input < kHdAvCvbsInput)
        return value >= 0 && value <= 11 ? value : 3;
    return -1;
}

// The inverse of HdAvPixelIndex: on CVBS, position 1 becomes byte 10; on other inputs the position
// is the byte.
int HdAvPixelValue(int input, int index) {
    return input == kHdAvCvbsInput ? index + 9 : index;
}

// The audio interface that goes with an input: HDMI (0) takes interface 1, the HDMI entry; SDI (1)
// takes 2, the SDI entry; any other input takes 0, the Audio entry.
int HdAvInterfaceOf(int input) {
    switch (input) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

PageStep HdAvLogic::Get(std::optional<int>) {
    // Restarts the bitrate range gathered from status replies. A Get that is already awaited is
    // not sent twice.
    m_range.Restart();
    if (Await().Awaited() == kGet)
        return {};
    return ReadRequest(kGet, {});
}

PageStep HdAvLogic::Set(const FormInputs& form, std::optional<int> pixel) {
    FormInputs inputs = form;
    const FieldTable& t = HdAvTable();
    const size_t pixelField = size_t(FindField(t, "pixel"));
    const size_t input = size_t(FindField(t, "input"));
    const size_t interface = size_t(FindField(t, "audioInterface"));
    // The pixel field is dropped from the inputs because byte 1 is written from the position given
    // in `pixel`, whose meaning depends on the input chosen.
    if (pixelField < inputs.size())
        inputs[pixelField].reset();
    ParamBlock edited = m_block;
    PageStep refused;
    // Fields are collected into a copy, so a refused form leaves m_block as it was.
    if (!Collect(t, inputs, edited, &refused))
        return refused;
    // -1 when the form carries no input choice. The input shown is byte 0 of the block last read
    // or written.
    const int inputIndex = input < inputs.size() && inputs[input] ? inputs[input]->index : -1;
    const int shownInput = int(m_block.Bytes()[0]);
    // Without an interface of its own the input's goes with a changed input.
    if (interface < inputs.size() && inputs[interface] && inputs[interface]->index < 0 && inputIndex >= 0 &&
        inputIndex != shownInput)
        edited.Bytes()[3] = uint8_t(HdAvInterfaceOf(inputIndex));
    // A pixel list without a selection keeps the byte as read.
    if (pixel && *pixel >= 0 && inputIndex >= 0)
        edited.Bytes()[1] = uint8_t(HdAvPixelValue(inputIndex, *pixel));
    m_block = edited;
    // The whole block goes out, so bytes without a field keep the values last read.
    return Request(kSet, m_block.Bytes());
}

PageStep HdAvLogic::Poll() const {
    return PageStep::Poll(kStatus);
}

PageStep HdAvLogic::HandleReply(const ReplyView& reply) {
    // Status replies come from polling, outside the Get/Set exchange, so they are handled before
    // Take and only refresh the status. Bytes 0-3 hold a little-endian bitrate, byte 4 goes to
    // m_locks, and the text runs from byte 8 to the end.
    if (reply.Command() == kStatus) {
        uint32_t bitrate = 0;
        if (reply.U32LE(0, &bitrate)) {
            m_bitrate = bitrate;
            m_range.Add(bitrate);
        }
        uint8_t locks = 0;
        if (reply.U8(4, &locks))
            m_locks = locks;
        if (reply.Has(8, 1))
            m_format = reply.Reader().Text(8, size_t(reply.PayloadLength() - 8));
        PageStep step;
        step.refresh = kRefreshStatus;
        return step;
    }
    if (Take(reply) != Answer::kAwaited)
        return {};
    if (reply.Command() == kGet) {
        // A read reply shorter than the block is dropped without ending the read.
        if (!reply.Has(0, kHdAvBlockSize))
            return {};
        m_block.Load(reply.Reader());
        EndRead();
        PageStep step = PageStep::End();
        step.sendVersion = true;
        // An input byte past CVBS has no entry in the input list; the block is still loaded and
        // the message is added.
        if (m_block.Bytes()[0] > kHdAvCvbsInput)
            step.messages.push_back("No this input!");
        return step;
    }
    // The write's acknowledgement brings nothing to show: what was typed since Set stays.
    Clear();
    return PageStep::End(PageStep::kRefreshNone);
}

}  // namespace nms
