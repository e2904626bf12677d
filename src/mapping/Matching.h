#pragma once

#include "app/Operator.h"
#include "sql/Connection.h"

#include <string>
#include <vector>

namespace pensora::mapping {

// What the lookup of a chosen list entry found in the register of post offices.
struct Lookup {
    enum class Outcome {
        Blank,          // no entry chosen; the operator has been told
        NotRegistered,  // the entry's code is no office of the register; the operator has been told
        Found,          // registerText holds the matching office
        Failed          // a statement failed; the operator has been told
    };
    Outcome outcome = Outcome::Failed;
    std::string registerText;  // office name in 30 characters, office code in 15
};

// What HO and SO code matching share: the lookup of an entry's Fundara Post code among the offices
// of POs, and the marks that a confirmation sets in kivo_data and POs.
class Matching {
public:
    static constexpr const char* ConfirmQuestion = "Once Mapping is done.Modification not allowed. Confirm ?";
    static constexpr const char* QuestionTitle = "Update Trelvo DATA";
    static constexpr const char* MessageTitle = "Message";
    static constexpr const char* BlankMessage = "KIVO Data should not be Blank ";

    Matching(sql::Connection& server, app::Operator& person) : server_(server), person_(person) {}

protected:
    sql::Connection& server_;
    app::Operator& person_;

    // Looks the entry's code up among the head offices of POs (headOffice) or among the others.
    Lookup lookup(const std::string& entry, bool headOffice, const std::string& notRegisteredMessage);
    // The VAQ code of the list row the entry was built from; "" when the row is gone.
    std::string vaqCodeOf(const std::string& entry);
    // Marks every list row of the VAQ code and the register's office of that name as confirmed,
    // both under the entry's Fundara Post code.
    void mark(const std::string& entry, const std::string& vaqCode, const std::string& registerText);
    // The list entries of a query returning office name, pincode and Fundara Post code.
    std::vector<std::string> entries(const std::string& query);
};

}  // namespace pensora::mapping
