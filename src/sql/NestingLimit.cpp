#include "sql/NestingLimit.h"

#include "sql/SqlError.h"

namespace pensora::sql {

void NestingLimit::exceeded() { throw SqlError(message); }

NestingLimit::Level::Level(size_t& depth, size_t limit) : depth_(depth)
{
    if (depth_ >= limit)
        exceeded();
    ++depth_;
}

}  // namespace pensora::sql
