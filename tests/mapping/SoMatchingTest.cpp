#include "MappingFixture.h"

#include "mapping/HoMatching.h"
#include "mapping/KivoImport.h"
#include "mapping/ListEntry.h"
#include "mapping/SoMatching.h"

#include <algorithm>

using namespace pensora;
using namespace pensora::test;
using mapping::ListEntry::build;
using mapping::Lookup;
using mapping::SoMatching;
using Message = RecordingOperator::Message;

namespace {

const Message confirmQuestion{"confirm", "Once Mapping is done.Modification not allowed. Confirm ?", "Update Trelvo DATA"};
const Message pendingQuestion{"confirm",
                              "Still Fundara code and VAQ Code Mapping is pending. Without completing the process "
                              "Comparison is not possible. Do you want to exit still ?",
                              "Update Trelvo DATA"};

std::string entryOf(const demo::Office& office) { return build(office.name, office.pincode, office.listedFundaraCode); }

// The list imported and the HO confirmed, as the windows leave it when SO matching opens.
void matchHeadOffice(MappingFixture& fixture)
{
    RecordingOperator quiet;
    ASSERT_EQ(mapping::KivoImport(*fixture.server, quiet).run().outcome, mapping::KivoImport::Outcome::Imported);
    mapping::HoMatching ho(*fixture.server, quiet, *fixture.settings);
    std::string entry = entryOf(fixture.ho());
    ASSERT_TRUE(ho.confirm(entry, ho.lookup(entry).registerText));
}

bool confirmSo(SoMatching& matching, const demo::Office& office)
{
    auto found = matching.lookup(entryOf(office));
    return found.outcome == Lookup::Outcome::Found && matching.confirm(entryOf(office), found.registerText);
}

}  // namespace

TEST(SoMatching, OffersTheOpenRowsOfTheHeadOfficeAndConfirmsOneSoAtATime)
{
    MappingFixture fixture(demo::scenario::withOfficeName(demo::scenario::small()));
    const auto& apostrophe = fixture.so(1);  // "D'Souza Nagar S.O"
    matchHeadOffice(fixture);
    const std::string hoName = SoMatching::hoName(*fixture.settings);
    EXPECT_EQ(hoName, fixture.ho().name);
    auto hoinfoBefore = fixture.settings->rows("select * from hoinfo")[0].fields;
    SoMatching matching(*fixture.server, fixture.person);

    std::vector<std::string> open{entryOf(fixture.so(1)), entryOf(fixture.so(2)), entryOf(fixture.so(3))};
    std::sort(open.begin(), open.end());
    EXPECT_EQ(matching.entries(hoName), open);

    EXPECT_EQ(matching.lookup(entryOf(fixture.ho())).outcome, Lookup::Outcome::NotRegistered);
    EXPECT_TRUE(confirmSo(matching, apostrophe));
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", SoMatching::NotRegisteredMessage, "Message"}, confirmQuestion}));

    std::erase(open, entryOf(apostrophe));
    EXPECT_EQ(matching.entries(hoName), open);
    EXPECT_EQ(fixture.rows("select pocode from post.dbo.pos where allow = 1 order by pocata, pocode"),
              (Rows{{fixture.ho().code}, {apostrophe.code}}));
    auto marked = fixture.rows("select officename from post.dbo.kivo_data where arrow = 1");
    Rows expected{{fixture.ho().name}, {apostrophe.name}};
    std::sort(marked.begin(), marked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(fixture.settings->rows("select * from hoinfo")[0].fields, hoinfoBefore);

    fixture.person.messages.clear();
    fixture.person.answer(false);
    EXPECT_FALSE(confirmSo(matching, fixture.so(2)));
    EXPECT_EQ(fixture.person.messages, std::vector<Message>{confirmQuestion});
    EXPECT_EQ(matching.entries(hoName), open);
}

TEST(SoMatching, OneConfirmationMarksEveryRowOfItsVaqCodeUnderTheRegisteredCode)
{
    MappingFixture fixture;
    const auto& so = fixture.so(2);
    fixture.writeList(fixture.ho().name + ",Old Town," + so.pincode + "," + so.vaqcode + ",55555555\r\n");
    matchHeadOffice(fixture);
    SoMatching matching(*fixture.server, fixture.person);

    EXPECT_TRUE(confirmSo(matching, so));

    EXPECT_EQ(fixture.rows("select fundaracode, arrow from post.dbo.kivo_data where vaqcode = '" + so.vaqcode + "'"),
              (Rows{{so.code, "1"}, {so.code, "1"}}));
    for (const auto& entry : matching.entries(fixture.ho().name))
        EXPECT_EQ(entry.find("Old Town"), std::string::npos);
}

TEST(SoMatching, ExitAsksWhileAnOfficeOfTheRegisterHasNoListRow)
{
    MappingFixture fixture(demo::scenario::withUnlistedOffice(demo::scenario::small()));
    matchHeadOffice(fixture);
    SoMatching matching(*fixture.server, fixture.person);
    const std::string hoName = fixture.ho().name;

    auto confirmed = matching.confirmEveryRegistered(hoName);
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_TRUE(confirmed[0].confirmed && confirmed[1].confirmed);
    EXPECT_TRUE(matching.entries(hoName).empty());
    EXPECT_TRUE(matching.pending(hoName));

    fixture.person.messages.clear();
    fixture.person.answer(false);
    EXPECT_FALSE(matching.mayExit(hoName));
    fixture.person.answer(true);
    EXPECT_TRUE(matching.mayExit(hoName));
    EXPECT_EQ(fixture.person.messages, (std::vector<Message>{pendingQuestion, pendingQuestion}));
    EXPECT_EQ(fixture.rows("select pocode from post.dbo.pos where allow = 0"), (Rows{{fixture.so(3).code}}));
}

TEST(SoMatching, WithEverySoConfirmedExitClosesWithoutAQuestion)
{
    // The SO whose database is missing is matched like any other; only its data cannot be read.
    MappingFixture fixture(demo::scenario::withMissingSoDatabase(demo::scenario::small()));
    matchHeadOffice(fixture);
    SoMatching matching(*fixture.server, fixture.person);
    const std::string hoName = fixture.ho().name;
    fixture.person.answer(false);
    EXPECT_FALSE(matching.mayExit(hoName));  // asked while the SOs are open; No stays
    fixture.person.messages.clear();

    EXPECT_EQ(matching.confirmEveryRegistered(hoName).size(), 3u);

    EXPECT_FALSE(matching.pending(hoName));
    EXPECT_TRUE(matching.mayExit(hoName));
    EXPECT_EQ(fixture.person.messages, (std::vector<Message>(3, confirmQuestion)));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos where allow = 0"), (Rows{{"0"}}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.kivo_data where arrow = 0"), (Rows{{"0"}}));
}

TEST(SoMatching, AWrongListedCodeIsRefusedAndLeftOpen)
{
    MappingFixture fixture(demo::scenario::withWrongListedCode(demo::scenario::small()));
    matchHeadOffice(fixture);
    SoMatching matching(*fixture.server, fixture.person);

    EXPECT_EQ(matching.lookup(entryOf(fixture.so(1))).outcome, Lookup::Outcome::NotRegistered);
    EXPECT_EQ(matching.lookup("").outcome, Lookup::Outcome::Blank);
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", SoMatching::NotRegisteredMessage, "Message"},
                                    {"inform", "KIVO Data should not be Blank ", "Message"}}));
    fixture.person.messages.clear();
    auto confirmed = matching.confirmEveryRegistered(fixture.ho().name);
    EXPECT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(matching.entries(fixture.ho().name), std::vector<std::string>{entryOf(fixture.so(1))});
}
