#include "mapping/Matching.h"

#include "mapping/Failure.h"
#include "mapping/ListEntry.h"
#include "sql/SqlText.h"

#include <stdexcept>

namespace pensora::mapping {

Lookup Matching::lookup(const std::string& entry, bool headOffice, const std::string& notRegisteredMessage)
{
    Lookup result;
    if (sql::trimmed(entry).empty()) {
        person_.inform(BlankMessage, MessageTitle);
        result.outcome = Lookup::Outcome::Blank;
        return result;
    }
    try {
        auto office = server_.query(std::string("select poname,pocode from post.dbo.pos where pocata ") +
                                    (headOffice ? "=" : "<>") + " 'H' and pocode = '" +
                                    sql::quoted(ListEntry::fundaraCode(entry)) + "'");
        if (office->empty()) {
            person_.inform(notRegisteredMessage, MessageTitle);
            result.outcome = Lookup::Outcome::NotRegistered;
            return result;
        }
        result.registerText = ListEntry::registerText(office->value(size_t{0}).toText(), office->value(size_t{1}).toText());
        result.outcome = Lookup::Outcome::Found;
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_);
        result.outcome = Lookup::Outcome::Failed;
    }
    return result;
}

std::string Matching::vaqCodeOf(const std::string& entry)
{
    auto row = server_.query("select vaqcode from post.dbo.kivo_data where officename = '" +
                             sql::quoted(ListEntry::officeName(entry)) + "' and fundaracode = '" +
                             sql::quoted(ListEntry::fundaraCode(entry)) + "'");
    // Marking by an empty code would mark every list row without one.
    if (row->empty())
        throw std::runtime_error("The office " + ListEntry::officeName(entry) +
                                 " with this Fundara Post code is no longer in the office-code list; nothing was "
                                 "changed. Open the window again. ");
    return row->value(size_t{0}).toText();
}

void Matching::mark(const std::string& entry, const std::string& vaqCode, const std::string& registerText)
{
    const std::string code = sql::quoted(ListEntry::fundaraCode(entry));
    server_.execute("update post.dbo.kivo_data set arrow =  1, fundaracode = '" + code + "' where vaqcode = '" +
                    sql::quoted(vaqCode) + "'");
    server_.execute("update post.dbo.pos set allow =  1, pocode  = '" + code + "' where poname = '" +
                    sql::quoted(ListEntry::registerName(registerText)) + "'");
}

std::vector<std::string> Matching::entries(const std::string& query)
{
    std::vector<std::string> built;
    for (auto rows = server_.query(query); !rows->atEnd(); rows->next())
        built.push_back(ListEntry::build(rows->value(size_t{0}).toText(), rows->value(size_t{1}).toText(),
                                         rows->value(size_t{2}).toText()));
    return built;
}

}  // namespace pensora::mapping
