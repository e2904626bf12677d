#include "mapping/SoMatching.h"

#include "mapping/Failure.h"
#include "mapping/ListEntry.h"
#include "sql/SqlText.h"
#include "store/RunLock.h"

#include <algorithm>
#include <set>

namespace pensora::mapping {

std::string SoMatching::hoName(const store::SettingsStore& settings)
{
    auto record = settings.rows("select poname,hopincode from hoinfo");
    return record.empty() ? std::string() : sql::trimmed(record.front().field(0));
}

std::vector<std::string> SoMatching::entries(const std::string& hoName)
{
    return Matching::entries("select officename,pincode,fundaracode from post.dbo.kivo_data where arrow = 0 and "
                             "honame = '" +
                             sql::quoted(hoName) + "' order by officename");
}

Lookup SoMatching::lookup(const std::string& entry) { return Matching::lookup(entry, false, NotRegisteredMessage); }

bool SoMatching::confirm(const std::string& entry, const std::string& registerText)
{
    if (!person_.confirmDestructive(ConfirmQuestion, QuestionTitle))
        return false;
    try {
        auto lock = store::RunLock::take(server_, "the SO code matching", person_);
        if (!lock)
            return false;
        confirmed(entry, registerText);
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_);
        return false;
    }
    return true;
}

void SoMatching::confirmed(const std::string& entry, const std::string& registerText)
{
    mark(entry, vaqCodeOf(entry), registerText);
}

bool SoMatching::pending(const std::string& hoName)
{
    if (!server_.query("select poname,pocode from post.dbo.pos where allow = 0 and pocata <> 'H' order by poname")
             ->empty())
        return true;
    return !server_
                .query("select officename,pincode,vaqcode from post.dbo.kivo_data where arrow = 0 and honame = '" +
                       sql::quoted(hoName) + "' order by officename")
                ->empty();
}

bool SoMatching::mayExit(const std::string& hoName)
{
    bool open = true;
    try {
        open = pending(hoName);
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_);
    }
    return !open || person_.confirm(PendingQuestion, QuestionTitle);
}

std::vector<SoMatching::Confirmation> SoMatching::confirmEveryRegistered(
    const std::string& hoName, const std::function<void(const Confirmation&)>& each)
{
    std::vector<Confirmation> done;
    std::set<std::string> tried;
    // The list is read again after each confirmation: one confirmation marks every row of its
    // VAQ code, and those rows must not be offered a second time.
    for (;;) {
        auto open = entries(hoName);
        auto next = std::find_if(open.begin(), open.end(), [&](const std::string& entry) { return !tried.count(entry); });
        if (next == open.end())
            return done;
        const std::string entry = *next;
        tried.insert(entry);
        auto office = server_.query("select poname,pocode from post.dbo.pos where pocata <> 'H' and pocode = '" +
                                    sql::quoted(ListEntry::fundaraCode(entry)) + "'");
        if (office->empty())
            continue;
        std::string registerText =
            ListEntry::registerText(office->value(size_t{0}).toText(), office->value(size_t{1}).toText());
        office.reset();
        Confirmation confirmation{ListEntry::officeName(entry), ListEntry::fundaraCode(entry), false};
        confirmation.confirmed = confirm(entry, registerText);
        done.push_back(confirmation);
        if (each)
            each(confirmation);
    }
}

}  // namespace pensora::mapping
