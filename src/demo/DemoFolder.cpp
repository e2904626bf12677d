#include "demo/DemoFolder.h"

#include "demo/AccountListWorkbook.h"
#include "demo/BeneficiaryWorkbook.h"
#include "demo/OfficeCodeList.h"
#include "demo/SavingsBankBuilder.h"
#include "demo/SavingsBankGenerator.h"
#include "sql/EmbeddedServer.h"

#include <stdexcept>

namespace pensora::demo {

namespace {

void removeServerFile(const std::filesystem::path& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix);
}

}  // namespace

DemoFolder makeDemoFolder(const std::filesystem::path& folder, const DemoOptions& options, bool replace,
                          const std::function<void(long long, long long)>& progress)
{
    DemoFolder made;
    made.folder = folder;
    made.serverFile = folder / DemoFolder::serverFileName;
    made.officeCodeList = folder / OfficeCodeList::fileName;
    made.workbook = folder / DemoFolder::workbookFileName;

    std::filesystem::create_directories(folder);
    if (std::filesystem::exists(made.serverFile)) {
        if (!replace)
            throw std::runtime_error("The folder " + folder.string() + " already holds a savings-bank server (" +
                                     made.serverFile.filename().string() + "); it is left as it is.");
        removeServerFile(made.serverFile);
    }

    made.bank = generateSavingsBank(options);
    {
        auto server = sql::EmbeddedServer::open(made.serverFile);
        SavingsBankBuilder builder(*server);
        if (progress)
            builder.setProgress(progress);
        builder.build(made.bank);
    }
    OfficeCodeList::write(made.officeCodeList, made.bank);
    auto rows = beneficiariesFor(made.bank, options.beneficiaries, options.seed);
    BeneficiaryWorkbook::write(made.workbook, rows, WorkbookLayout::MC);
    made.beneficiaries = rows.size();
    made.nodalWorkbooks = NodalWorkbookFiles::writeFor(folder, made.bank, options.seed);
    made.conversionList = folder / DemoFolder::conversionListFileName;
    AccountListWorkbook::write(made.conversionList, AccountListWorkbook::mixFor(made.bank, 0));
    return made;
}

}  // namespace pensora::demo
