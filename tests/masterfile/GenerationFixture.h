#pragma once

#include "demo/BeneficiaryWorkbook.h"
#include "mapping/KivoImport.h"
#include "mapping/MappingFixture.h"
#include "masterfile/MasterFileGeneration.h"
#include "store/BankDetails.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pensora::test {

// A head office ready to generate: a demo savings bank, the working tables, the office-code list
// imported and every office confirmed, the bank details in the settings store.
class GenerationFixture : public MappingFixture {
public:
    explicit GenerationFixture(demo::SavingsBank generated = demo::scenario::small())
        : MappingFixture(std::move(generated))
    {
        store::WorkingTables::createQorTempWhenMissing(*server);
        settings->saveServerName("EMBEDDED");
        store::BankDetails{"SBIN0001234", "30012345678", "12345", "Nodal"}.save(*settings);
        RecordingOperator quiet;
        mapping::KivoImport(*server, quiet).run(listFile());
        server->execute("update post.dbo.kivo_data set arrow = 1");
        server->execute("update post.dbo.pos set allow = 1");
    }

    masterfile::MasterFileGeneration generation()
    {
        return masterfile::MasterFileGeneration([this]() -> store::TrackedConnection& { return *server; }, *settings,
                                                {bank.installation().name, bank.installation().pincode}, person);
    }

    // Loads the window, then generates from the workbook.
    masterfile::GenerationOutcome generate(const std::string& workbook,
                                           masterfile::LayoutOption option = masterfile::LayoutOption::MC)
    {
        auto run = generation();
        auto readiness = run.load();
        return run.run({workbook, option, readiness.ifscCode, readiness.bankAccount});
    }

    // A workbook of every pensioner of the bank but the first, and one the bank does not know, whose
    // scheme name is longer than its report column.
    std::string pensionersWorkbook()
    {
        std::vector<demo::Beneficiary> rows;
        auto pensioners = bank.pensioners();
        for (size_t i = 1; i < pensioners.size(); ++i)
            rows.push_back(beneficiary(pensioners[i].account->jobcards.front(), pensioners[i].account->name));
        rows.push_back(beneficiary("987654321", "Unknown Person"));
        rows.back().scheme = "Old Age Pension";
        auto file = home.file("beneficiaries.xlsx");
        demo::writeBeneficiaryWorkbook(file, rows);
        return file.string();
    }

    static demo::Beneficiary beneficiary(const std::string& benId, const std::string& name)
    {
        return {"Hamirpur", 7, "Ward 1", "Hamirpur MC", 10401, "Old Age", 1, benId, name, "Father", "Male", 70, 1, 2015};
    }

    std::vector<std::string> outputFiles(const std::string& extension) const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            if (entry.path().extension() == extension)
                files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

}  // namespace pensora::test
