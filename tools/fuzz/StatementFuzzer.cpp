// libFuzzer target: any text as a statement batch for the embedded server (its tokenizer, the
// rewriter's rules, the application locks and SQLite behind them). A statement the server cannot
// take must end in its error, never in a crash or a hang.
#include "FuzzServer.h"

#include <cstdint>
#include <string_view>

using namespace pensora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::runRolledBack([&](sql::Connection& server) {
        try {
            for (auto rows = server.query(text); !rows->atEnd(); rows->next())
                for (size_t column = 0; column < rows->columns().size(); ++column)
                    (void)rows->value(column).toText();
        } catch (const sql::SqlError&) {
        }
    });
    return 0;
}
