#include "store/BankDetails.h"

#include "sql/Utf8.h"
#include "sql/Value.h"

#include <algorithm>
#include <array>

namespace pensora::store {

namespace {

struct FieldRule {
    std::string BankDetails::*member;
    SettingsField position;
    const char* name;
    std::size_t width;
};

// The widths are those of the narrowest column a value is written into: the IFSC code and the
// account go into every record of State_master (IFSC_code char(13), Head_PO_Bank_ACNO
// nchar(20)), where a longer value fails a run at its very end.
const std::array<FieldRule, 4> fieldRules = {{
    {&BankDetails::ifscCode, IfscCodeField, "IFSC Code of Bank", 13},
    {&BankDetails::bankAccount, BankAccountField, "HO Bank A/c No.", 20},
    {&BankDetails::nodalSolid, SolidField, "Nodel office SOLID", 8},
    {&BankDetails::nodalOffice, NodalOfficeField, "Nodal Office Name", 50},
}};

}  // namespace

std::optional<BankDetails> BankDetails::load(const SettingsStore& store)
{
    auto record = store.settings();
    if (!record)
        return std::nullopt;
    BankDetails details;
    for (const FieldRule& rule : fieldRules)
        details.*rule.member = record->field(rule.position);
    return details;
}

BankDetails BankDetails::trimmed() const
{
    BankDetails clean;
    for (const FieldRule& rule : fieldRules)
        clean.*rule.member = sql::trimmed(this->*rule.member);
    return clean;
}

std::optional<std::string> BankDetails::tooLong() const
{
    auto field = tooLongField();
    if (!field)
        return std::nullopt;
    const FieldRule& rule = *std::find_if(fieldRules.begin(), fieldRules.end(),
                                          [&](const FieldRule& r) { return r.position == *field; });
    return std::string(rule.name) + " may hold at most " + std::to_string(rule.width) + " characters; the entry has " +
           std::to_string(sql::utf8Length(this->*rule.member)) + ".";
}

std::optional<SettingsField> BankDetails::tooLongField() const
{
    for (const FieldRule& rule : fieldRules)
        if (sql::utf8Length(this->*rule.member) > rule.width)
            return rule.position;
    return std::nullopt;
}

bool BankDetails::save(SettingsStore& store) const
{
    if (!store.settings())
        return false;
    // A store that never went through the start-up migration still gets the four fields.
    if (store.columnCount("serinfo") <= NodalOfficeField)
        store.migrateSettingsColumns();
    for (const FieldRule& rule : fieldRules)
        store.setSettingsField(rule.position, this->*rule.member);
    return true;
}

}  // namespace pensora::store
