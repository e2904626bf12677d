#include "sql/EmbeddedServerFile.h"

#include "sql/SqlError.h"

#include <system_error>

namespace pensora::sql {

std::unique_ptr<EmbeddedServer> openEmbeddedServerFile(const std::filesystem::path& file)
{
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    // No file is no server to connect to, which other server details may mend; a damaged file is
    // refused by the server in its own words.
    if (error || size == 0)
        throw ConnectionFailed("The embedded server has no data file: " + file.string() +
                       " is missing or empty. Make one with \"pensora-cli demo-data --home " +
                       file.parent_path().string() + "\", or save the details of another server.");
    return EmbeddedServer::open(file);
}

}  // namespace pensora::sql
