#include "mapping/KivoImport.h"

#include "app/OfficeCodeList.h"
#include "app/ProgramFolder.h"
#include "app/StartupSequence.h"
#include "mapping/Failure.h"
#include "sql/SqlText.h"
#include "store/RunLock.h"
#include "store/WorkingTables.h"

#include <vector>

namespace pensora::mapping {

KivoImport::Result KivoImport::run() { return run(app::ProgramFolder::file(app::OfficeCodeList::FileName)); }

KivoImport::Result KivoImport::run(const std::filesystem::path& list)
{
    Result result;
    // Everything the import rebuilds is thrown away first, so without a list to load it stops
    // before it changes anything.
    if (!std::filesystem::exists(list)) {
        person_.notice(app::missingOfficeCodeListMessage(), app::ApplicationTitle);
        return result;
    }
    try {
        auto lock = store::RunLock::take(server_, "the office-code import", person_);
        if (!lock)
            return result;
        if (listHoldsRows() && !person_.confirmDestructive(OverwriteQuestion, QuestionTitle)) {
            result.outcome = Outcome::Declined;
            return result;
        }
        // The import throws every mapping away: it takes effect whole or, when a statement or a
        // line of the list fails, not at all.
        sql::Transaction transaction(server_);
        // Without its own office in poinfo the register stays empty; the list is still loaded.
        store::WorkingTables::rebuildRegister(server_);
        indexOfficeDatabases();
        server_.execute("truncate table post.dbo.kivo_data");
        result.offices = app::OfficeCodeList::load(server_, list, &person_);
        transaction.commit();
    } catch (const std::exception& failure) {
        reportFailure(person_, failure, server_, UndoneMessage);
        return result;
    }
    result.outcome = Outcome::Imported;
    person_.inform(SuccessMessage, "Info Done");
    return result;
}

std::string KivoImport::loadedCount(size_t offices)
{
    return std::to_string(offices) + (offices == 1 ? " office" : " offices") + " loaded.";
}

bool KivoImport::listHoldsRows() { return !server_.query("select * from post.dbo.kivo_data")->empty(); }

void KivoImport::indexOfficeDatabases()
{
    std::vector<std::string> databases;
    for (auto offices = server_.query("select dbname from post.dbo.pos where ob = 1"); !offices->atEnd();
         offices->next())
        databases.push_back(sql::databaseName(offices->value(size_t{0}).toTrimmedText()));
    for (const auto& database : databases) {
        bool indexed = !server_
                            .query("select * from " + database + ".dbo.sysindexes " + " where id = (select id from " +
                                   database + ".dbo.sysobjects where name = 'indexreg') and name = 'pk_ledger'")
                            ->empty();
        if (!indexed)
            server_.execute("create index pk_ledger on " + database + ".dcl.indexreg (acctno)");
    }
}

}  // namespace pensora::mapping
