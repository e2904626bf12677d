#include "sql/SqlText.h"

#include "sql/Value.h"

#include <stdexcept>

namespace pensora::sql {

std::string quoted(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

bool isPlainIdentifier(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (unsigned char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '$' || c == '#' || c == '@';
        if (!ok)
            return false;
    }
    return true;
}

std::string databaseName(std::string_view name)
{
    std::string clean = trimmed(name);
    if (!isPlainIdentifier(clean))
        throw std::invalid_argument("The database name '" + clean +
                                    "' is not a plain name (letters, digits, _ $ # @) and cannot be used.");
    return clean;
}

}  // namespace pensora::sql
