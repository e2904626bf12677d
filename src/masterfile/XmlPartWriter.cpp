#include "masterfile/XmlPartWriter.h"

#include "masterfile/LocalTime.h"
#include "sql/Value.h"

#include <pugixml.hpp>

#include <fstream>
#include <stdexcept>

namespace pensora::masterfile {

namespace {

// One part being built: the declaration and NewDataSet, one Table per record.
class PartDocument {
public:
    PartDocument()
    {
        auto declaration = document_.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        dataSet_ = document_.append_child("NewDataSet");
    }

    void add(const sql::ResultSet& row, const std::vector<XmlElement>& layout)
    {
        auto table = dataSet_.append_child("Table");
        for (const auto& element : layout) {
            const sql::Value& value = row.value(element.column);
            if (value.isNull())
                throw std::runtime_error("Invalid use of Null (" + element.name + ")");
            std::string text = element.trimmed ? value.toTrimmedText() : value.toText();
            table.append_child(element.name.c_str()).text().set(text.c_str());
        }
        ++records_;
    }

    long long records() const { return records_; }

    // The whole document on one line, ended by CR LF; written under a temporary name first so
    // that a failure never leaves a half-written part under the real one.
    void save(const std::filesystem::path& path) const
    {
        std::filesystem::path temporary = path;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::runtime_error("The file " + path.string() + " cannot be created.");
            document_.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            out << "\r\n";
            out.close();
            if (!out) {
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                throw std::runtime_error("The file " + path.string() + " cannot be written.");
            }
        }
        std::filesystem::rename(temporary, path);
    }

private:
    pugi::xml_document document_;
    pugi::xml_node dataSet_;
    long long records_ = 0;
};

}  // namespace

std::filesystem::path PartFileNames::forPart(int part) const
{
    return folder / (sql::trimmed(officeName) + "_" + sql::trimmed(pincode) + "_" + kind + "_" + localTime("%d%m%Y") +
                     "_" + std::to_string(part) + ".xml");
}

XmlPartWriter::XmlPartWriter(std::vector<XmlElement> layout, PartFileNames names, app::Operator& person)
    : layout_(std::move(layout)), names_(std::move(names)), person_(person)
{
}

const std::vector<XmlElement>& XmlPartWriter::masterLayout()
{
    static const std::vector<XmlElement> layout = [] {
        const char* names[] = {"ben_unique_id",
                               "dis_code",
                               "Vil_code_MC_code",
                               "Pensioner_name_hindi",
                               "Gender",
                               "F_H_name_hindi",
                               "Pension_code",
                               "Pensioner_Name_Eng",
                               "F_H_Name_Eng",
                               "AC_opened_at_Bank_or_PO",
                               "Code_of_Bank_or_PO",
                               "Ben_ACNO",
                               "IFSC_code",
                               "AC_Opening_Date",
                               "Aadhar_No",
                               "Mode_of_Disbursement",
                               "Head_PO_Bank_ACNO",
                               "VAQ_code",
                               "Fundara_Code",
                               "Correct_Pensioner_Name_Eng_if_applicable",
                               "Correct_F_H_Name_Eng_if_applicable",
                               "BPL",
                               "BPL_card_Number",
                               "Religion",
                               "category",
                               "ho_code",
                               "ho_name",
                               "so_code",
                               "so_name"};
        std::vector<XmlElement> elements;
        for (size_t column = 0; column < std::size(names); ++column)
            elements.push_back({names[column], column, false});
        return elements;
    }();
    return layout;
}

std::vector<std::filesystem::path> XmlPartWriter::write(sql::ResultSet& rows)
{
    std::vector<std::filesystem::path> parts;
    records_ = 0;
    auto finish = [&](const PartDocument& part) {
        int number = static_cast<int>(parts.size()) + 1;
        auto path = names_.forPart(number);
        part.save(path);
        parts.push_back(path);
        records_ += part.records();
        person_.inform(std::to_string(number) + " part of xml file created in the " + path.string() + "...",
                       MessageTitle);
    };
    // Only the part being filled is held; it is released once written.
    auto part = std::make_unique<PartDocument>();
    for (; !rows.atEnd(); rows.next()) {
        part->add(rows, layout_);
        if (part->records() >= RecordsPerPart) {
            finish(*part);
            part = std::make_unique<PartDocument>();
        }
        if (part->records() % 500 == 0)
            person_.progress("Writing the XML part files: part " + std::to_string(parts.size() + 1),
                             static_cast<long long>(parts.size()) * RecordsPerPart + part->records(), 0);
    }
    finish(*part);
    return parts;
}

}  // namespace pensora::masterfile
