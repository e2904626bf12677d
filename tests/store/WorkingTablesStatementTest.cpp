#include "store/WorkingTables.h"

#include <gtest/gtest.h>

using namespace pensora::store;

TEST(WorkingTablesStatements, RegisterIsCreatedInTheScriptedStyle)
{
    EXPECT_EQ(WorkingTables::createPos(),
              "CREATE TABLE post.[dbo].[POs]("
              " [PoCode] [varchar](20) NULL,[Poname] [varchar](30) NULL,[dbname] [varchar](50) NULL,"
              " [pocata] [char](1) NULL,[transit_days] [int] NULL,[ob] [int] NULL,"
              " [Allow] [int] NULL,[socode] [varchar](6) NULL,[hocode] [varchar](6) NULL,"
              " [HoName] [varchar](30) NULL) ON [PRIMARY]");
}

TEST(WorkingTablesStatements, SaveVariantOfStateMasterHasItsNarrowerTypesAndKey)
{
    const std::string save = WorkingTables::createStateMasterForSave();
    for (const char* part : {" [ben_unique_id] [int] NOT NULL,", "[Pensioner_name_hindi] [nvarchar](50) NULL,",
                             "[Gender] [char](1) NOT NULL,", "[Code_of_Bank_or_PO] [char](4) NULL,",
                             "[IFSC_code] [char](11) NOT NULL,", "[Head_PO_Bank_ACNO] [nchar](10) NOT NULL,",
                             "[VAQ_code] [char](5) NOT NULL,", "[CreatedDate] [datetime] NOT NULL,"
                             " CONSTRAINT [PK_State_master] PRIMARY KEY CLUSTERED"
                             " ([Ben_ACNO] ASC,[Fundara_Code] ASC,[CreatedDate] ASC)) ON [PRIMARY]"})
        EXPECT_NE(save.find(part), std::string::npos) << part;

    const std::string startup = WorkingTables::createStateMasterAtStartup();
    for (const char* part : {"[Gender] [varchar](10) NULL,", "[Code_of_Bank_or_PO] [char](20) NULL,",
                             "[IFSC_code] [char](13) NULL,", "[Head_PO_Bank_ACNO] [nchar](20) NULL,",
                             "[VAQ_code] [varchar](6) NULL,", "[CreatedDate] [datetime] NULL) ON [PRIMARY]"})
        EXPECT_NE(startup.find(part), std::string::npos) << part;
    EXPECT_EQ(startup.find("NOT NULL"), std::string::npos);
}

TEST(WorkingTablesStatements, StateTempVariantsDifferOnlyInGenderAndEnrolmentColumns)
{
    std::string save = WorkingTables::createStateTempForSave();
    std::string startup = WorkingTables::createStateTempAtStartup();
    EXPECT_NE(save.find("[Gender] [char](1) NULL,"), std::string::npos);
    EXPECT_NE(save.find("[MONTH_OF_ENR] [varchar](4) NULL,[YEAR_OF_ENR] [varchar](4) NULL) ON [PRIMARY]"),
              std::string::npos);
    for (auto* from : {"[Gender] [char](1)", "[MONTH_OF_ENR] [varchar](4)", "[YEAR_OF_ENR] [varchar](4)"}) {
        std::string to = from;
        to = to.substr(0, to.find(']') + 2) + "[varchar](10)";
        save.replace(save.find(from), std::string(from).size(), to);
    }
    EXPECT_EQ(save, startup);
}
