#pragma once

#include "app/ProgramFolder.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/Scenarios.h"
#include "sql/EmbeddedServer.h"
#include "store/SettingsStore.h"
#include "store/TrackedConnection.h"
#include "store/WorkingTables.h"
#include "support/RecordingOperator.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pensora::test {

using Rows = std::vector<std::vector<std::string>>;

// A head office installation on the embedded server: a demo savings bank, the working tables as
// start-up leaves them, the settings store and the office-code list in the program folder.
class MappingFixture {
public:
    explicit MappingFixture(demo::SavingsBank generated = demo::scenario::small()) : bank(std::move(generated))
    {
        app::ProgramFolder::set(home.path());
        server = std::make_unique<store::TrackedConnection>(sql::EmbeddedServer::open(home.file("embedded-server.db")));
        demo::SavingsBankBuilder(*server).build(bank);
        store::WorkingTables::createAtStartup(*server);
        settings = std::make_unique<store::SettingsStore>(home.file(store::SettingsStore::FileName));
        writeList();
    }

    void writeList(const std::string& extraLines = {})
    {
        writeFile(listFile(), demo::OfficeCodeList::text(bank) + extraLines);
    }
    std::filesystem::path listFile() const { return home.file(demo::OfficeCodeList::fileName); }

    // Every row of a query, each value trimmed.
    Rows rows(const std::string& query)
    {
        Rows out;
        for (auto result = server->query(query); !result->atEnd(); result->next()) {
            std::vector<std::string> row;
            for (size_t column = 0; column < result->columns().size(); ++column)
                row.push_back(result->value(column).toTrimmedText());
            out.push_back(row);
        }
        return out;
    }

    const demo::Office& ho() const { return bank.headOffice(); }
    const demo::Office& so(size_t index) const { return bank.offices.at(index); }

    TempDir home;
    demo::SavingsBank bank;
    std::unique_ptr<store::TrackedConnection> server;
    std::unique_ptr<store::SettingsStore> settings;
    RecordingOperator person;
};

}  // namespace pensora::test
