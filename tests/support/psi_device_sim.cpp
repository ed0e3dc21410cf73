/*
 * Serves the PSI/SI tables of the simulated multiplexer. The constructor seeds the tables once
 * from the section-building helpers. The command-level Handle either returns a stored table or
 * replaces it, and the packet overload wraps that result with AnswerTo. Each accepted write bumps
 * writes and is acknowledged with a single zero byte.
 */
#include "psi_device_sim.h"

#include "psi_sections.h"

namespace nms::test {

PsiSimTables::PsiSimTables() {
    pat = testing::MakePat(2, 0x0001);
    pmts[{1, 1}] = testing::MakePmt(1);
    pmts[{1, 2}] = testing::MakePmt(2);
    cat = testing::MakeCat(2);
    nit = testing::MakeNit();
    sdt = testing::MakeSdt(2, 0x0001);
}

std::optional<PsiSimTables::Reply> PsiSimTables::Handle(uint8_t command, uint8_t b, uint8_t c,
                                                        const Bytes& payload) {
    Reply reply;
    switch (command) {
        case 39:
            reply.payload = pat;
            return reply;
        case 41: {
            // A PMT read needs the channel and program in the first two payload bytes. The reply
            // echoes them, then the stored section; an unknown pair such as {1,3} gets only {1,3}
            // back.
            if (payload.size() < 2)
                return std::nullopt;
            reply.payload = {payload[0], payload[1]};
            auto it = pmts.find({payload[0], payload[1]});
            if (it != pmts.end())
                reply.payload.insert(reply.payload.end(), it->second.begin(), it->second.end());
            return reply;
        }
        case 45:
            reply.payload = cat;
            return reply;
        case 47:
            reply.payload = nit;
            return reply;
        case 43:
            reply.payload = sdt;
            return reply;
        case 40:
            pat = payload;
            break;
        case 42:
            if (payload.size() < 2)
                return std::nullopt;
            // The two key bytes are stripped before storing. A pair not yet present is added, so
            // later reads of that pair find it.
            pmts[{payload[0], payload[1]}] = Bytes(payload.begin() + 2, payload.end());
            break;
        case 46:
            cat = payload;
            break;
        case 48:
            nit = payload;
            break;
        case 44:
            sdt = payload;
            break;
        // Unknown commands return none without counting a write.
        default:
            return std::nullopt;
    }
    // Only write cases reach here through break; every read returned above.
    ++writes;
    reply.payload = {0};
    return reply;
}

std::optional<SimReply> PsiSimTables::Handle(const SimPacket& packet) {
    return AnswerTo(packet, Handle(packet.command, packet.b, packet.c, packet.payload));
}

}  // namespace nms::test
