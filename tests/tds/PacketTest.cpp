#include "TdsBytes.h"

#include "tds/Packet.h"
#include "tds/ProtocolError.h"

#include <gtest/gtest.h>

using namespace pensora::tds;
using namespace pensora::tds::test;

namespace {

Bytes packet(std::uint8_t type, std::uint8_t status, const Bytes& payload, std::uint8_t id = 1)
{
    std::size_t length = payload.size() + 8;
    Bytes out{type, status, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0, id, 0};
    append(out, payload);
    return out;
}

Bytes concatenated(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        append(out, part);
    return out;
}

}  // namespace

TEST(MessageReader, JoinsPacketsFedInAnyPiecesIntoMessages)
{
    Bytes wire = concatenated({packet(1, 0x08, {1, 2}), packet(1, 0x00, {3}), packet(1, 0x01, {4}),
                               packet(3, 0x01, {9})});
    // Every way of cutting the stream in two gives the same messages.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        MessageReader reader(4096, 1 << 20);
        reader.feed(std::span(wire).first(cut));
        reader.feed(std::span(wire).subspan(cut));
        auto batch = reader.next();
        auto rpc = reader.next();
        ASSERT_TRUE(batch && rpc) << cut;
        EXPECT_EQ(batch->type, PacketType::SqlBatch);
        EXPECT_EQ(batch->payload, (Bytes{1, 2, 3, 4}));
        EXPECT_TRUE(batch->resetConnection);
        EXPECT_EQ(rpc->type, PacketType::Rpc);
        EXPECT_FALSE(rpc->resetConnection);
        EXPECT_FALSE(reader.next());
        EXPECT_FALSE(reader.midMessage());
    }
}

TEST(MessageReader, AttentionBetweenMessagesIsTakenAlone)
{
    MessageReader reader(4096, 1 << 20);
    reader.feed(concatenated({packet(1, 0x01, {1}), packet(6, 0x01, {}), packet(1, 0x00, {2})}));
    EXPECT_TRUE(reader.midMessage());
    EXPECT_TRUE(reader.takeAttention());
    EXPECT_FALSE(reader.takeAttention());
    EXPECT_EQ(reader.next()->payload, Bytes{1});
    EXPECT_FALSE(reader.next());
}

TEST(MessageReader, MessageTheClientGaveUpOnIsDropped)
{
    MessageReader reader(4096, 1 << 20);
    reader.feed(concatenated({packet(1, 0x00, {1}), packet(1, 0x03, {2}), packet(1, 0x01, {3})}));
    EXPECT_EQ(reader.next()->payload, Bytes{3});
    EXPECT_FALSE(reader.next());
}

TEST(MessageReader, HalfAHeaderWaitsForTheRest)
{
    MessageReader reader(4096, 1 << 20);
    reader.feed(Bytes{1, 1, 0});
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.midMessage());
}

TEST(MessageReader, RefusesMalformedPackets)
{
    struct Case {
        const char* what;
        Bytes wire;
    };
    Bytes huge = packet(1, 0x01, Bytes(600, 0));
    Bytes overLimit{1, 1, 0x7F, 0xFF, 0, 0, 1, 0};  // a header alone is enough to refuse
    const Case cases[] = {
        {"length below a header", {1, 1, 0, 7, 0, 0, 1, 0}},
        {"length over the packet size", overLimit},
        {"server's own type", packet(4, 0x01, {1})},
        {"unknown type", packet(0x55, 0x01, {1})},
        {"type changes mid-message", concatenated({packet(1, 0x00, {1}), packet(3, 0x01, {2})})},
        {"attention inside a message", concatenated({packet(1, 0x00, {1}), packet(6, 0x01, {})})},
        {"message over the cap", concatenated({packet(1, 0x00, Bytes(400, 0)), packet(1, 0x00, Bytes(400, 0))})},
    };
    for (const auto& c : cases) {
        MessageReader reader(512, 700);
        EXPECT_THROW(reader.feed(c.wire), ProtocolError) << c.what;
    }
    MessageReader reader(512, 1 << 20);
    EXPECT_THROW(reader.feed(huge), ProtocolError);
    reader = MessageReader(4096, 1 << 20);
    reader.setPacketSizeLimit(512);
    EXPECT_THROW(reader.feed(huge), ProtocolError);
}

TEST(PacketWriter, CutsAMessageIntoPacketsOfTheNegotiatedSize)
{
    std::vector<Bytes> sent;
    PacketWriter writer([&](std::span<const std::uint8_t> p) { sent.emplace_back(p.begin(), p.end()); }, 512);
    Bytes body(1100, 0xAB);
    writer.write(body);
    EXPECT_EQ(sent.size(), 2u);  // full packets go at once; the rest waits for the end
    writer.endMessage();
    writer.endMessage();  // an empty message is one empty last packet
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(hex(Bytes(sent[0].begin(), sent[0].begin() + 8)), "04 00 02 00 00 00 01 00");
    EXPECT_EQ(hex(Bytes(sent[1].begin(), sent[1].begin() + 8)), "04 00 02 00 00 00 02 00");
    EXPECT_EQ(hex(Bytes(sent[2].begin(), sent[2].begin() + 8)), "04 01 00 64 00 00 03 00");  // 1100 - 2 * 504 + 8
    EXPECT_EQ(hex(sent[3]), "04 01 00 08 00 00 01 00");
    Bytes joined;
    for (std::size_t i = 0; i < 3; ++i)
        joined.insert(joined.end(), sent[i].begin() + 8, sent[i].end());
    EXPECT_EQ(joined, body);
}
