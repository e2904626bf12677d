#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <filesystem>
#include <string>

namespace pensora::mapping {

// The office-code list import: everything the mapping rests on rebuilt on demand. The register
// of post offices is filled again and every office database marked as present or not, each
// present office database gets the account index pk_ledger on dcl.indexreg, and kivo_data is
// loaded afresh from NregFundaraCodes.csv of the program folder. The import resets every
// mapping, so it asks first when the list already holds rows. It holds the run lock throughout
// and changes the tables in one transaction, undone whole when anything fails.
class KivoImport {
public:
    enum class Outcome {
        Imported,  // the list was loaded: HO code matching comes next
        Declined,  // the operator kept the existing list; nothing changed
        Failed     // a statement or the list failed, or another run held the working tables; the
                   // operator has been told, and nothing changed
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        size_t offices = 0;  // offices loaded into kivo_data
    };

    static constexpr const char* SuccessMessage = "KIVO Data imported  Successfully.....";
    static constexpr const char* OverwriteQuestion =
        "Already Mapped FundaraPost Code and VAQ Code exists . Do you want to overwrite ?";
    static constexpr const char* QuestionTitle = "Update Trelvo DATA";
    // Follows the failure of an import that had begun to change the tables.
    static constexpr const char* UndoneMessage =
        "Nothing was imported: the register of post offices and the office-code list are as they were.";

    KivoImport(sql::Connection& server, app::Operator& person) : server_(server), person_(person) {}

    // Reads the list from the program folder.
    Result run();
    // Reads the list from the given file (tests, the command line's --file).
    Result run(const std::filesystem::path& list);

    // The count of a good import, shown beside its message: "5 offices loaded."
    static std::string loadedCount(size_t offices);

private:
    sql::Connection& server_;
    app::Operator& person_;

    bool listHoldsRows();
    void indexOfficeDatabases();
};

}  // namespace pensora::mapping
