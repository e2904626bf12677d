#include "MappingFixture.h"

#include "mapping/HoMatching.h"
#include "mapping/KivoImport.h"
#include "mapping/ListEntry.h"
#include "store/RunLock.h"

#include <algorithm>

using namespace pensora;
using namespace pensora::test;
using mapping::HoMatching;
using mapping::ListEntry::build;
using mapping::Lookup;
using Message = RecordingOperator::Message;

namespace {

const Message confirmQuestion{"confirm", "Once Mapping is done.Modification not allowed. Confirm ?", "Update Trelvo DATA"};

void importList(MappingFixture& fixture)
{
    RecordingOperator quiet;
    ASSERT_EQ(mapping::KivoImport(*fixture.server, quiet).run().outcome, mapping::KivoImport::Outcome::Imported);
}

std::string entryOf(const demo::Office& office) { return build(office.name, office.pincode, office.listedFundaraCode); }

// The list of a division with a second head office: its own row and one of its offices.
const std::string otherHeadOffice = "Rampur H.O,Rampur H.O,244901,733001,24490100\r\n"
                                    "Rampur H.O,Milak S.O,244701,733002,24470100\r\n";

}  // namespace

TEST(ListEntry, CutsAndPadsAtTheWindowsColumns)
{
    std::string entry = build(" Amritsar H.O ", "143001", "14300100");
    EXPECT_EQ(entry, "Amritsar H.O" + std::string(23, ' ') + "143001" + "14300100" + std::string(7, ' '));
    EXPECT_EQ(mapping::ListEntry::officeName(entry), "Amritsar H.O");
    EXPECT_EQ(mapping::ListEntry::fundaraCode(entry), "14300100");
    EXPECT_EQ(mapping::ListEntry::pincodeColumn(entry), "143001");
    EXPECT_EQ(mapping::ListEntry::hoCodePart(entry), "300100");
    EXPECT_EQ(mapping::ListEntry::first30(entry), "Amritsar H.O" + std::string(18, ' '));
    EXPECT_EQ(mapping::ListEntry::registerText("Amritsar H.O ", " 14300100"),
              "Amritsar H.O" + std::string(18, ' ') + "14300100" + std::string(7, ' '));
    // Widths count characters: a Devanagari name is padded like a Latin one.
    std::string hindi = build("अमृतसर", "143001", "1");
    EXPECT_EQ(mapping::ListEntry::length(hindi), 56u);
    EXPECT_EQ(mapping::ListEntry::officeName(hindi), "अमृतसर");
}

TEST(HoMatching, OffersEveryHeadOfficeRowAndAcceptsOnlyARegisteredHeadOffice)
{
    MappingFixture fixture;
    fixture.writeList(otherHeadOffice);
    importList(fixture);
    HoMatching matching(*fixture.server, fixture.person, *fixture.settings);

    EXPECT_EQ(matching.entries(),
              (std::vector<std::string>{entryOf(fixture.ho()), build("Rampur H.O", "244901", "24490100")}));

    EXPECT_EQ(matching.lookup("   ").outcome, Lookup::Outcome::Blank);
    EXPECT_EQ(matching.lookup(build("Rampur H.O", "244901", "24490100")).outcome, Lookup::Outcome::NotRegistered);
    // An SO's code is no head office of the register.
    EXPECT_EQ(matching.lookup(entryOf(fixture.so(1))).outcome, Lookup::Outcome::NotRegistered);
    auto found = matching.lookup(entryOf(fixture.ho()));
    EXPECT_EQ(found.outcome, Lookup::Outcome::Found);
    EXPECT_EQ(found.registerText, mapping::ListEntry::registerText(fixture.ho().name, fixture.ho().code));
    EXPECT_EQ(fixture.person.messages,
              (std::vector<Message>{{"inform", "KIVO Data should not be Blank ", "Message"},
                                    {"inform", HoMatching::NotRegisteredMessage, "Message"},
                                    {"inform", HoMatching::NotRegisteredMessage, "Message"}}));
    EXPECT_EQ(std::string(HoMatching::NotRegisteredMessage),
              "Head office Data available in Kivo not matching with Fundara Post, Hence first update correct "
              "Fundara Code in VAQ Website and download Updated data and redo the process ");
}

TEST(HoMatching, ConfirmingRestartsTheMappingWithTheHeadOfficeMarkedAndRecorded)
{
    MappingFixture fixture;
    // A second list row with the HO's VAQ code (its delivery branch) is marked with the HO.
    const auto& ho = fixture.ho();
    fixture.writeList(ho.name + ",Civil Lines," + ho.pincode + "," + ho.vaqcode + ",77777777\r\n");
    importList(fixture);
    fixture.server->execute("update post.dbo.kivo_data set arrow = 1 where officename = '" + fixture.so(1).name + "'");
    fixture.server->execute("update post.dbo.pos set allow = 1 where pocata <> 'H'");
    fixture.settings->execute("insert into hoinfo values('old','old','old','old')");
    HoMatching matching(*fixture.server, fixture.person, *fixture.settings);
    std::string entry = entryOf(ho);
    auto found = matching.lookup(entry);
    ASSERT_EQ(found.outcome, Lookup::Outcome::Found);

    fixture.person.answer(false);
    EXPECT_FALSE(matching.confirm(entry, found.registerText));
    auto kept = fixture.settings->rows("select * from hoinfo");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].fields, (std::vector<std::string>{"old", "old", "old", "old"}));
    EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos where allow = 1"), (Rows{{"3"}}));

    {
        // Yes while another workstation refills the working tables: refused, nothing changed.
        auto other = sql::EmbeddedServer::open(fixture.home.file("embedded-server.db"));
        store::RunLock generation(*other, "the SSP master file generation");
        fixture.person.messages.clear();
        EXPECT_FALSE(matching.confirm(entry, found.registerText));
        ASSERT_EQ(fixture.person.messages.size(), 2u);
        EXPECT_EQ(fixture.person.messages[1].text.rfind("Another workstation is running the SSP master file", 0), 0u);
        EXPECT_EQ(fixture.settings->rows("select * from hoinfo")[0].fields[0], "old");
        EXPECT_EQ(fixture.rows("select count(*) from post.dbo.pos where allow = 1"), (Rows{{"3"}}));
    }

    fixture.person.messages.clear();
    EXPECT_TRUE(matching.confirm(entry, found.registerText));

    EXPECT_EQ(fixture.person.messages, std::vector<Message>{confirmQuestion});
    auto hoinfo = fixture.settings->rows("select * from hoinfo");
    ASSERT_EQ(hoinfo.size(), 1u);
    EXPECT_EQ(hoinfo[0].fields, (std::vector<std::string>{ho.code.substr(2, 6), ho.vaqcode,
                                                          mapping::ListEntry::padded(ho.name, 30), ho.pincode}));
    auto marked = fixture.rows("select officename, fundaracode from post.dbo.kivo_data where arrow = 1");
    std::sort(marked.begin(), marked.end());
    Rows expected{{"Civil Lines", ho.code}, {ho.name, ho.code}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(fixture.rows("select pocode from post.dbo.pos where allow = 1"), (Rows{{ho.code}}));
}
