#include "mapping/HoMatching.h"

#include "mapping/Failure.h"
#include "mapping/ListEntry.h"
#include "sql/SqlText.h"
#include "store/RunLock.h"

namespace pensora::mapping {

std::vector<std::string> HoMatching::entries()
{
    return Matching::entries(std::string(" select officename,pincode,Fundaracode from post.dbo.kivo_data where "
                                         "officename in") +
                             " (select honame from post.dbo.kivo_data group by honame)");
}

Lookup HoMatching::lookup(const std::string& entry) { return Matching::lookup(entry, true, NotRegisteredMessage); }

bool HoMatching::confirm(const std::string& entry, const std::string& registerText)
{
    if (!person_.confirmDestructive(ConfirmQuestion, QuestionTitle))
        return false;
    try {
        auto lock = store::RunLock::take(server_, "the HO code matching", person_);
        if (!lock)
            return false;
        const std::string vaqCode = vaqCodeOf(entry);
        writeHoinfo(entry, vaqCode);
        server_.execute("update post.dbo.kivo_data set arrow = 0");
        server_.execute("update  post.dbo.pos set allow = 0");
        mark(entry, vaqCode, registerText);
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_);
        return false;
    }
    return true;
}

void HoMatching::writeHoinfo(const std::string& entry, const std::string& vaqCode)
{
    // hoinfo holds at most one record: the HO matched last.
    settings_.saveHoinfo({ListEntry::hoCodePart(entry), vaqCode, ListEntry::first30(entry),
                          ListEntry::pincodeColumn(entry)});
}

}  // namespace pensora::mapping
