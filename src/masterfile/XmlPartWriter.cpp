#include "masterfile/XmlPartWriter.h"

#include "masterfile/LocalTime.h"
#include "reports/ReportFile.h"
#include "sql/Value.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace pensora::masterfile {

namespace {

// One part being written: the declaration and NewDataSet, one Table per record, as the rows
// stream, so no part is ever held whole. The bytes are those of a raw XML serialiser: &, < and >
// as entities, everything else (UTF-8 included) as it is, and an empty NewDataSet as
// <NewDataSet/>; a control character other than tab, LF and CR stops the writing. It goes to a temporary name and is synced to the disk and renamed
// once complete, so that a failure never leaves a half-written part under the real one.
class PartFile {
public:
    explicit PartFile(std::filesystem::path path) : path_(std::move(path)), temporary_(path_)
    {
        temporary_ += ".tmp";
        out_.open(temporary_, std::ios::binary | std::ios::trunc);
        if (!out_)
            throw std::runtime_error("The file " + path_.string() + " cannot be created.");
        buffer_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NewDataSet";
    }

    ~PartFile()
    {
        if (!finished_) {
            out_.close();
            std::error_code ignored;
            std::filesystem::remove(temporary_, ignored);
        }
    }

    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void add(const sql::ResultSet& row, const std::vector<XmlElement>& layout)
    {
        buffer_ += records_ == 0 ? "><Table>" : "<Table>";
        for (const auto& element : layout) {
            const sql::Value& value = row.value(element.column);
            if (value.isNull())
                throw std::runtime_error("Invalid use of Null (" + element.name + ")");
            // Text goes out as it is held: no copy of each of a run's million values.
            const std::string* stored = element.trimmed ? nullptr : value.textIf();
            std::string converted = stored ? std::string() : element.trimmed ? value.toTrimmedText() : value.toText();
            std::string_view text = stored ? std::string_view(*stored) : std::string_view(converted);
            buffer_ += '<';
            buffer_ += element.name;
            buffer_ += '>';
            appendEscaped(text, element.name);
            buffer_ += "</";
            buffer_ += element.name;
            buffer_ += '>';
        }
        buffer_ += "</Table>";
        ++records_;
        if (buffer_.size() >= FlushSize)
            flush();
    }

    long long records() const { return records_; }
    const std::filesystem::path& path() const { return path_; }

    void finish()
    {
        buffer_ += records_ == 0 ? "/>\r\n" : "</NewDataSet>\r\n";
        flush();
        out_.close();
        if (!out_)
            throw std::runtime_error("The file " + path_.string() + " cannot be written.");
        reports::syncAndRename(temporary_, path_);
        finished_ = true;
    }

private:
    static constexpr size_t FlushSize = 1 << 16;

    // A control character other than tab, LF and CR has no place in XML 1.0, not even as a
    // reference: a strict reader refuses the whole part. Such a value stops the writing (the part
    // in progress is not written) rather than go out cut or as a part no one can read.
    void appendEscaped(std::string_view text, const std::string& element)
    {
        size_t plain = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
            bool control = c < 32 && c != '\t' && c != '\n' && c != '\r';
            if (control) {
                static const char digits[] = "0123456789ABCDEF";
                throw std::runtime_error("The value of " + element + " of record " + std::to_string(records_ + 1) +
                                         " of " + path_.filename().string() + " holds the control character 0x" +
                                         digits[c >> 4] + digits[c & 0xf] + ", which an XML file cannot carry.");
            }
            if (!entity)
                continue;
            buffer_.append(text.substr(plain, i - plain));
            buffer_ += entity;
            plain = i + 1;
        }
        buffer_.append(text.substr(plain));
    }

    void flush()
    {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (!out_)
            throw std::runtime_error("The file " + path_.string() + " cannot be written.");
    }

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    std::string buffer_;
    long long records_ = 0;
    bool finished_ = false;
};

}  // namespace

std::string PartFileNames::stem() const
{
    return sql::trimmed(officeName) + "_" + sql::trimmed(pincode) + "_" + kind + "_" +
           (date.empty() ? localTime("%d%m%Y") : date);
}

std::filesystem::path PartFileNames::forPart(int part) const
{
    return folder / (stem() + "_" + std::to_string(part) + ".xml");
}

std::filesystem::path PartFileNames::manifest() const { return folder / (stem() + "_manifest.txt"); }
std::filesystem::path PartFileNames::namesCut() const { return folder / (stem() + "_names_cut.txt"); }

namespace {

// What in a piece of a file name would put the file elsewhere or cannot stand in a name.
std::optional<std::string> unsafeIn(const std::string& piece)
{
    if (piece.find("..") != std::string::npos)
        return std::string("\"..\"");
    for (unsigned char c : piece) {
        if (c < 32 || c == 127)
            return "a control character";
        if (std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos)
            return "\"" + std::string(1, static_cast<char>(c)) + "\"";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PartFileNames::refusal() const
{
    for (const std::string* piece : {&officeName, &pincode}) {
        if (auto unsafe = unsafeIn(sql::trimmed(*piece)))
            return "The office " + sql::trimmed(officeName) + " (" + sql::trimmed(pincode) +
                   ") cannot name the part files: its name or pincode holds " + *unsafe +
                   ", which would put them outside " + folder.string() +
                   " or cannot stand in a file name. Correct the office in Fundara Post and run again.";
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> PartFileNames::present() const
{
    const std::string start = stem() + "_";
    auto ours = [&](std::string name) {
        if (!name.starts_with(start))
            return false;
        if (name.ends_with(".tmp"))
            name.resize(name.size() - 4);
        std::string rest = name.substr(start.size());
        if (rest == "manifest.txt" || rest == "names_cut.txt")
            return true;
        if (!rest.ends_with(".xml"))
            return false;
        rest.resize(rest.size() - 4);
        return !rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos;
    };
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (ours(entry.path().filename().string()) && !entry.is_directory())
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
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
    perPart_.clear();
    auto start = [&] { return std::make_unique<PartFile>(names_.forPart(static_cast<int>(parts.size()) + 1)); };
    auto finish = [&](PartFile& part) {
        part.finish();
        parts.push_back(part.path());
        records_ += part.records();
        perPart_.push_back(part.records());
        person_.inform(std::to_string(parts.size()) + " part of xml file created in the " + part.path().string() +
                           "...",
                       MessageTitle);
    };
    auto part = start();
    for (; !rows.atEnd(); rows.next()) {
        part->add(rows, layout_);
        if (part->records() >= RecordsPerPart) {
            finish(*part);
            part = start();
        }
        if (part->records() % 500 == 0)
            person_.progress("Writing the XML part files: part " + std::to_string(parts.size() + 1),
                             static_cast<long long>(parts.size()) * RecordsPerPart + part->records(), 0);
    }
    finish(*part);
    return parts;
}

}  // namespace pensora::masterfile
