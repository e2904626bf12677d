#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pensora::tds {

enum class PacketType : std::uint8_t {
    SqlBatch = 1,
    PreTds7Login = 2,
    Rpc = 3,
    TabularResult = 4,
    Attention = 6,
    BulkLoad = 7,
    FederatedAuthToken = 8,
    TransactionManager = 14,
    Login7 = 16,
    Sspi = 17,
    Prelogin = 18,
};

inline constexpr std::size_t packetHeaderSize = 8;
inline constexpr std::size_t minPacketSize = 512;
inline constexpr std::size_t maxPacketSize = 32767;
inline constexpr std::size_t defaultPacketSize = 4096;

// One client message: the payloads of its packets joined, up to the one marked end of message.
struct Message {
    PacketType type = PacketType::SqlBatch;
    std::vector<std::uint8_t> payload;
    bool resetConnection = false;  // status bit 0x08 (or 0x10) of its first packet
};

// Reassembles a client's messages from the bytes read off its socket. Every header is checked
// (known type, length at least a header and at most the packet-size limit, the same type
// throughout a message) before its length is used, and a message longer than the message-size
// limit is refused as it grows, so memory stays bounded whatever a client sends.
class MessageReader {
public:
    MessageReader(std::size_t packetSizeLimit, std::size_t messageSizeLimit);
    // After login the limit becomes the negotiated packet size.
    void setPacketSizeLimit(std::size_t limit);

    // Takes the next bytes from the wire. Throws ProtocolError for a malformed packet.
    void feed(std::span<const std::uint8_t> bytes);
    // The oldest whole message not yet taken.
    std::optional<Message> next();
    // True when a whole ATTENTION message is waiting; takes it (and nothing else) out of the queue.
    bool takeAttention();
    // True while part of a message has been read but not its end.
    bool midMessage() const;

private:
    std::size_t packetSizeLimit_;
    std::size_t messageSizeLimit_;
    std::vector<std::uint8_t> pending_;  // bytes of a packet not yet complete
    std::optional<Message> building_;
    std::deque<Message> ready_;
};

// Cuts the server's answer (a TABULAR RESULT message) into packets of the negotiated size and
// hands each whole packet to the sink as soon as it is full, so a long result never waits in
// memory. The last packet of each message carries the end-of-message bit.
class PacketWriter {
public:
    using Sink = std::function<void(std::span<const std::uint8_t>)>;

    explicit PacketWriter(Sink sink, std::size_t packetSize = defaultPacketSize);
    void setPacketSize(std::size_t packetSize);

    // Appends bytes of the message being written; sends every packet that fills.
    void write(std::span<const std::uint8_t> bytes);
    // Sends what is left as the message's last packet (also when nothing is left) and starts the
    // next message with packet number 1.
    void endMessage();

private:
    void send(bool last);

    Sink sink_;
    std::size_t packetSize_;
    std::vector<std::uint8_t> packet_;
    std::uint8_t packetId_ = 1;
};

}  // namespace pensora::tds
