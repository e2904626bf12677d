#include "MappingFixture.h"

#include "mapping/HoMatching.h"
#include "mapping/KivoImport.h"
#include "mapping/ListEntry.h"
#include "mapping/MappingReport.h"
#include "mapping/SoMatching.h"

using namespace pensora;
using namespace pensora::test;
using mapping::MappingReport;

namespace {

std::string expected(const std::string& name) { return readFile(std::string(PENSORA_TEST_DATA) + "/mapping/" + name); }

// Writes the report and keeps a copy beside the build when PENSORA_KEEP_REPORTS names a folder,
// so that a changed layout can be looked at whole.
std::string report(MappingFixture& fixture, const std::string& name)
{
    EXPECT_TRUE(MappingReport(*fixture.server, fixture.person).run());
    EXPECT_EQ(fixture.person.reports.back(), MappingReport::reportPath());
    EXPECT_EQ(MappingReport::reportPath(), fixture.home.file("fundkivo.txt"));
    std::string text = readFile(MappingReport::reportPath());
    if (const char* keep = std::getenv("PENSORA_KEEP_REPORTS"))
        writeFile(std::filesystem::path(keep) / name, text);
    return text;
}

void confirmHeadOffice(MappingFixture& fixture)
{
    mapping::HoMatching ho(*fixture.server, fixture.person, *fixture.settings);
    auto entry = mapping::ListEntry::build(fixture.ho().name, fixture.ho().pincode, fixture.ho().code);
    ASSERT_TRUE(ho.confirm(entry, ho.lookup(entry).registerText));
}

}  // namespace

// The three moments of a mapping: straight after the import, after the HO, after every SO. The
// bank has an SO without a database, an SO without a list row and one named with a quote.
TEST(MappingReport, ShowsTheMappingAfterTheImportAfterTheHoAndAfterEverySo)
{
    MappingFixture fixture(demo::scenario::withOfficeName(
        demo::scenario::withUnlistedOffice(demo::scenario::withMissingSoDatabase(demo::scenario::small()))));
    ASSERT_EQ(mapping::KivoImport(*fixture.server, fixture.person).run().outcome, mapping::KivoImport::Outcome::Imported);
    EXPECT_EQ(report(fixture, "after-import.txt"), expected("after-import.txt"));

    confirmHeadOffice(fixture);
    EXPECT_EQ(report(fixture, "after-ho.txt"), expected("after-ho.txt"));

    mapping::SoMatching(*fixture.server, fixture.person).confirmEveryRegistered(fixture.ho().name);
    EXPECT_EQ(report(fixture, "after-every-so.txt"), expected("after-every-so.txt"));
}

TEST(MappingReport, AFullyMappedHeadOfficeWithEveryDatabaseHasSectionOneAndTheLastFooterOnly)
{
    MappingFixture fixture;
    ASSERT_EQ(mapping::KivoImport(*fixture.server, fixture.person).run().outcome, mapping::KivoImport::Outcome::Imported);
    confirmHeadOffice(fixture);
    mapping::SoMatching(*fixture.server, fixture.person).confirmEveryRegistered(fixture.ho().name);

    std::string text = report(fixture, "fully-mapped.txt");

    EXPECT_EQ(text.find("still not mapped"), std::string::npos);
    EXPECT_EQ(text.find("Fundara Post Code Still"), std::string::npos);
    EXPECT_EQ(text.find("Physical Data"), std::string::npos);
    const std::string footer = std::string(59, '-') + "\r\n\r\n\r\n";
    ASSERT_GE(text.size(), 2 * footer.size());
    EXPECT_EQ(text.substr(text.size() - 2 * footer.size()), footer + footer);
}

TEST(MappingReport, WithoutTheOwnOfficeTheReportIsEmpty)
{
    MappingFixture fixture;
    fixture.server->execute("delete from post.dcl.default_po_name");

    EXPECT_EQ(report(fixture, "empty.txt"), "");
}
