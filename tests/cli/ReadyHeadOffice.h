#pragma once

#include "DemoHomeCommands.h"

#include "sql/EmbeddedServer.h"

#include <string>
#include <vector>

namespace pensora::test {

// A head office ready to generate: a small demo with its offices mapped and its bank details saved.
class ReadyHeadOffice : public DemoHomeCommands {
protected:
    void SetUp() override
    {
        ASSERT_EQ(run({"demo-data", "--offices", "3", "--accounts", "120", "--seed", "5"}).exitCode, 0);
        for (std::vector<std::string> step : {std::vector<std::string>{"server-details", "--server", "EMBEDDED", "--save", "--yes"},
                                              {"startup", "--yes"},
                                              {"import-codes", "--yes"},
                                              {"match-ho", "--yes"},
                                              {"match-so", "--all", "--yes"},
                                              {"bank-details", "--ifsc", "SBIN0001234", "--account", "30012345678",
                                               "--solid", "12345", "--nodal-office", "Demo Nodal Office"}}) {
            auto done = run(step);
            ASSERT_EQ(done.exitCode, 0) << step[0] << ": " << done.err;
        }
    }

    std::vector<std::string> rows(const std::string& query)
    {
        std::vector<std::string> out;
        auto server = sql::EmbeddedServer::open(home / "embedded-server.db");
        for (auto result = server->query(query); !result->atEnd(); result->next())
            out.push_back(result->value(size_t{0}).toTrimmedText());
        return out;
    }
};

}  // namespace pensora::test
