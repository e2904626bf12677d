#include "tds/Packet.h"

#include "tds/ProtocolError.h"

#include <algorithm>
#include <string>

namespace pensora::tds {

namespace {

namespace Status {
constexpr std::uint8_t EndOfMessage = 0x01;
constexpr std::uint8_t Ignore = 0x02;
constexpr std::uint8_t ResetConnection = 0x08;
constexpr std::uint8_t ResetConnectionKeepTransaction = 0x10;
}  // namespace Status

// The message types a client sends; a TABULAR RESULT goes only the other way.
bool isClientType(std::uint8_t type)
{
    switch (static_cast<PacketType>(type)) {
    case PacketType::SqlBatch:
    case PacketType::PreTds7Login:
    case PacketType::Rpc:
    case PacketType::Attention:
    case PacketType::BulkLoad:
    case PacketType::FederatedAuthToken:
    case PacketType::TransactionManager:
    case PacketType::Login7:
    case PacketType::Sspi:
    case PacketType::Prelogin: return true;
    default: return false;
    }
}

}  // namespace

MessageReader::MessageReader(std::size_t packetSizeLimit, std::size_t messageSizeLimit)
    : packetSizeLimit_(packetSizeLimit), messageSizeLimit_(messageSizeLimit)
{
}

void MessageReader::setPacketSizeLimit(std::size_t limit)
{
    packetSizeLimit_ = limit;
}

void MessageReader::feed(std::span<const std::uint8_t> bytes)
{
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t start = 0;
    while (pending_.size() - start >= packetHeaderSize) {
        const std::uint8_t* header = pending_.data() + start;
        std::uint8_t type = header[0];
        std::uint8_t status = header[1];
        std::size_t length = std::size_t{header[2]} << 8 | header[3];
        if (!isClientType(type))
            throw ProtocolError("packet of unknown type " + std::to_string(type));
        if (length < packetHeaderSize || length > packetSizeLimit_)
            throw ProtocolError("packet length " + std::to_string(length) + " outside 8.." +
                                std::to_string(packetSizeLimit_));
        if (building_ && static_cast<std::uint8_t>(building_->type) != type)
            throw ProtocolError("packet type changes in the middle of a message");
        if (pending_.size() - start < length)
            break;
        std::size_t payloadSize = length - packetHeaderSize;
        if (!building_) {
            building_.emplace();
            building_->type = static_cast<PacketType>(type);
            building_->resetConnection =
                (status & (Status::ResetConnection | Status::ResetConnectionKeepTransaction)) != 0;
        }
        if (building_->payload.size() + payloadSize > messageSizeLimit_)
            throw ProtocolError("message longer than " + std::to_string(messageSizeLimit_) + " bytes");
        building_->payload.insert(building_->payload.end(), header + packetHeaderSize, header + length);
        start += length;
        if (status & Status::EndOfMessage) {
            // The ignore bit with the end of a message: the client gave up on what it was sending.
            if (!(status & Status::Ignore))
                ready_.push_back(std::move(*building_));
            building_.reset();
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

std::optional<Message> MessageReader::next()
{
    if (ready_.empty())
        return std::nullopt;
    Message message = std::move(ready_.front());
    ready_.pop_front();
    return message;
}

bool MessageReader::takeAttention()
{
    auto attention = std::find_if(ready_.begin(), ready_.end(),
                                  [](const Message& m) { return m.type == PacketType::Attention; });
    if (attention == ready_.end())
        return false;
    ready_.erase(attention);
    return true;
}

bool MessageReader::midMessage() const
{
    return building_.has_value() || !pending_.empty();
}

PacketWriter::PacketWriter(Sink sink, std::size_t packetSize) : sink_(std::move(sink)), packetSize_(packetSize)
{
    packet_.reserve(packetSize_);
    packet_.resize(packetHeaderSize);
}

void PacketWriter::setPacketSize(std::size_t packetSize)
{
    packetSize_ = std::clamp(packetSize, minPacketSize, maxPacketSize);
}

void PacketWriter::write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        while (packet_.size() >= packetSize_)
            send(false);
        std::size_t room = packetSize_ - packet_.size();
        std::size_t part = std::min(room, bytes.size());
        packet_.insert(packet_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(part));
        bytes = bytes.subspan(part);
    }
}

void PacketWriter::endMessage()
{
    send(true);
    packetId_ = 1;
}

void PacketWriter::send(bool last)
{
    // More than a packet is held only after the packet size shrank in the middle of a message.
    std::size_t length = std::min(packet_.size(), packetSize_);
    bool endsMessage = last && length == packet_.size();
    packet_[0] = static_cast<std::uint8_t>(PacketType::TabularResult);
    packet_[1] = endsMessage ? 0x01 : 0x00;
    packet_[2] = static_cast<std::uint8_t>(length >> 8);
    packet_[3] = static_cast<std::uint8_t>(length);
    packet_[4] = 0;  // SPID
    packet_[5] = 0;
    packet_[6] = packetId_++;
    packet_[7] = 0;  // window
    sink_(std::span<const std::uint8_t>(packet_.data(), length));
    packet_.erase(packet_.begin() + packetHeaderSize, packet_.begin() + static_cast<std::ptrdiff_t>(length));
    if (last && !endsMessage)
        send(true);
}

}  // namespace pensora::tds
