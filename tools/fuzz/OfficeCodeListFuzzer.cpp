// libFuzzer target: any bytes as the office-code list NregFundaraCodes.csv, loaded into
// kivo_data of the embedded server. A list the program cannot take must be refused with its
// line named, never crash the program or store what matching would later trip over.
#include "FuzzServer.h"

#include "app/OfficeCodeList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace pensora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("NregFundaraCodes.csv", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    fuzz::runRolledBack([&](sql::Connection& server) {
        try {
            app::OfficeCodeList::load(server, path);
        } catch (const app::OfficeCodeList::Error&) {
            return;
        } catch (const sql::SqlError&) {
            return;
        }
        // What was stored holds no NUL: matching compares and shows these texts.
        for (auto rows = server.query("select * from post.dbo.kivo_data"); !rows->atEnd(); rows->next())
            for (size_t column = 0; column < 5; ++column)
                if (rows->value(column).toText().find('\0') != std::string::npos)
                    std::abort();
    });
    return 0;
}
