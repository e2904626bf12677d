#include "tds/SqlBatch.h"

#include "tds/AllHeaders.h"
#include "tds/ProtocolError.h"

namespace pensora::tds {

SqlBatch decodeSqlBatch(std::span<const std::uint8_t> payload, TdsVersion version)
{
    WireReader reader(payload);
    SqlBatch batch;
    if (version.hasAllHeaders())
        batch.transactionDescriptor = readAllHeaders(reader);
    if (reader.remaining() % 2 != 0)
        throw ProtocolError("SQL batch text of an odd number of bytes");
    batch.text = reader.utf16(reader.remaining() / 2);
    return batch;
}

}  // namespace pensora::tds
