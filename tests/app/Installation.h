#pragma once

#include "app/ProgramFolder.h"
#include "app/Session.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "sql/EmbeddedServer.h"
#include "store/SettingsStore.h"
#include "support/MemoryKeyring.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace pensora::test {

// A program folder as an installation has it: an embedded savings-bank server holding a demo
// bank, the office-code list, and (unless told otherwise) a settings record naming the server,
// whose password the test keyring keeps.
struct Installation {
    inline static const std::string Password = "Pw'd;Secret{7}";

    TempDir folder;
    MemoryKeyring keyring;
    demo::SavingsBank bank;

    explicit Installation(demo::SavingsBank built = demo::scenario::small(), bool withSettings = true,
                          bool withList = true)
        : bank(std::move(built))
    {
        app::ProgramFolder::set(folder.path());
        demo::SavingsBankBuilder(*server()).build(bank);
        if (withList)
            demo::OfficeCodeList::write(folder.file("NregFundaraCodes.csv"), bank);
        if (withSettings) {
            store::SettingsStore(folder.file("Pcode.db")).saveServerName("EMBEDDED");
            keyring.passwords["EMBEDDED"] = Password;
        }
    }

    std::unique_ptr<sql::Connection> server() const
    {
        return sql::EmbeddedServer::open(folder.file("embedded-server.db"));
    }
    store::SettingsStore settingsStore() const { return store::SettingsStore(folder.file("Pcode.db")); }

    // The rows of a query, each value as trimmed text.
    std::vector<std::vector<std::string>> rows(const std::string& query) const
    {
        std::vector<std::vector<std::string>> out;
        auto connection = server();
        for (auto result = connection->query(query); !result->atEnd(); result->next()) {
            std::vector<std::string> row;
            for (size_t i = 0; i < result->columns().size(); ++i)
                row.push_back(result->value(i).toTrimmedText());
            out.push_back(row);
        }
        return out;
    }
    size_t count(const std::string& table) const { return rows("select * from " + table).size(); }
    bool hasTable(const std::string& name) const
    {
        return !rows("select 1 from post.INFORMATION_SCHEMA.TABLES where TABLE_NAME = '" + name + "'").empty();
    }
    std::string columnType(const std::string& table, const std::string& column) const
    {
        auto found = rows("select DATA_TYPE from post.INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = '" + table +
                          "' and COLUMN_NAME = '" + column + "'");
        return found.empty() ? std::string() : found[0][0];
    }
    void run(const std::string& statement) const { server()->execute(statement); }
};

}  // namespace pensora::test
