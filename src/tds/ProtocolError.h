#pragma once

#include <stdexcept>

namespace pensora::tds {

// A client sent bytes that are not TDS as this server speaks it (a bad header, a length past
// what is left or over a cap, a token of the wrong shape). The session that read them ends;
// nothing else is touched.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pensora::tds
