// The nodal file and the Finacle import against sheets and data that would double a beneficiary,
// an earlier run's parts and an office name that cannot name a file: what each run says and
// exactly which part files are on disk afterwards.
#include "NodalFixture.h"
#include "masterfile/PartFiles.h"

#include <fstream>
#include <functional>
#include <set>

using namespace pensora;
using namespace pensora::test;
using Outcome = nodal::RunResult::Outcome;

namespace {

using Files = std::set<std::string>;

Files partsOnDisk(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.ends_with(".xml") || name.ends_with(".tmp"))
            files.insert(name);
    }
    return files;
}

const std::string stem = "Zozuzu ZUZ_133001__" + today("%d%m%Y");

std::vector<SheetValue> nodalRow(const std::string& pensionId, const std::string& account)
{
    return cells({pensionId, account, "25/12/2025", "123412341234", "4", "Ram Lal", "40001000"});
}

std::vector<SheetValue> finacleRow(NodalFixture& f, const std::string& pensionId, const std::string& account)
{
    const auto& ho = f.bank.headOffice();
    return cells({pensionId, account, "25/12/2025", "123412341234", "5", ho.code, "Ram Lal", f.solOf(ho)});
}

struct Case {
    const char* name;
    std::function<nodal::RunResult(NodalFixture&)> run;
    Outcome outcome;
    std::string says;
    Files parts;
    bool recorded = false;  // the Finacle accounts went into finaclemaster
};

}  // namespace

TEST(NodalHostileRun, EachFaultIsRefusedOrRightAndLeavesExactlyTheRightParts)
{
    const char* const ruleSays = "pension ID(s) would give a doubled or a false record";
    const Case cases[] = {
        {"a pension ID on two rows of the nodal sheet",
         [](NodalFixture& f) {
             return f.runNodal(f.workbook({nodalHeadings, {nodalRow("1234567", "5123456789"), nodalRow("1234567", "5123456790")}}));
         },
         Outcome::Refused, ruleSays, {}},
        {"a pension ID 0 in the nodal sheet",
         [](NodalFixture& f) { return f.runNodal(f.workbook({nodalHeadings, {nodalRow("0000", "5123456789")}})); },
         Outcome::Refused, ruleSays, {}},
        {"an office code with two entries in the office-code list",
         [](NodalFixture& f) {
             f.server->execute("insert into post.dbo.kivo_data select * from post.dbo.kivo_data where fundaracode = '" +
                               f.bank.headOffice().code + "'");
             return f.runFinacle(f.workbook({finacleHeadings, {finacleRow(f, "1234567", "6123456789")}}));
         },
         Outcome::Refused, ruleSays, {}},
        {"a Finacle import after the nodal file of the same day, its parts kept on No",
         [](NodalFixture& f) {
             f.runNodal(f.workbook({nodalHeadings, {nodalRow("1234567", "5123456789")}}, "nodal.xlsx"));
             f.person.answer(false);
             return f.runFinacle(f.workbook({finacleHeadings, {finacleRow(f, "7654321", "6123456789")}}));
         },
         Outcome::Stopped, "No part file was written: the files of the earlier run are kept.", {stem + "_1.xml"}},
        {"a Finacle import after the nodal file of the same day, its parts replaced on Yes",
         [](NodalFixture& f) {
             f.runNodal(f.workbook({nodalHeadings, {nodalRow("1234567", "5123456789"), nodalRow("1234568", "5123456790")}},
                                   "nodal.xlsx"));
             std::ofstream(f.home.file(stem + "_2.xml")) << "earlier";
             f.person.answer(true);
             return f.runFinacle(f.workbook({finacleHeadings, {finacleRow(f, "7654321", "6123456789")}}));
         },
         Outcome::Done, "1 records written in 1 part file(s)", {stem + "_1.xml"}, true},
        {"an office name with a path separator",
         [](NodalFixture& f) {
             return nodal::NodalFile(*f.server, *f.settings, f.person, {f.home.path(), "Karnal/City H.O", "132001"})
                 .run(f.workbook({nodalHeadings, {nodalRow("1234567", "5123456789")}}).string());
         },
         Outcome::Stopped, "The office Karnal/City H.O (132001) cannot name the part files", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NodalFixture f;
        const size_t mappedBefore = f.count("nregavaq.dbo.finaclemaster");
        auto result = c.run(f);

        EXPECT_EQ(result.outcome, c.outcome);
        const auto& messages = f.person.messages;
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                                [&](const auto& m) { return m.text.find(c.says) != std::string::npos; }))
            << c.says << "\nlast message: " << (messages.empty() ? "" : messages.back().text);
        EXPECT_EQ(partsOnDisk(f.home.path()), c.parts);
        EXPECT_EQ(f.count("nregavaq.dbo.finaclemaster"), mappedBefore + (c.recorded ? 1 : 0));
    }
}
