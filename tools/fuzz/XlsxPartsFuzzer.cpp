// libFuzzer target: the XML parts of an .xlsx package. Mutated zip bytes mostly fail their
// checksums before any XML is parsed; this target packs the input into a sound package instead,
// so that the workbook, styles, shared strings and sheet parsing meet the damage. The input is
// the four parts separated by NUL bytes: sheet, shared strings, styles, workbook.
#include "ReadEverySheet.h"

#include <zip.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using namespace pensora::workbook;

namespace {

const char* const relationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
const char* const workbookRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
const char* const defaultWorkbook =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets></workbook>";

std::string package(const std::vector<std::string>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // libzip reads the parts' texts only when the package is closed; they live until then.
    std::deque<std::string> texts;
    auto add = [&](const char* name, std::string text) {
        texts.push_back(std::move(text));
        zip_source_t* source = zip_source_buffer(archive, texts.back().data(), texts.back().size(), 0);
        zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    };
    std::string workbook = parts[3].empty() ? defaultWorkbook : parts[3];
    add("_rels/.rels", relationships);
    add("xl/_rels/workbook.xml.rels", workbookRelationships);
    add("xl/workbook.xml", workbook);
    add("xl/worksheets/sheet1.xml", parts[0]);
    add("xl/sharedStrings.xml", parts[1]);
    add("xl/styles.xml", parts[2]);
    zip_close(archive);
    std::string out;
    zip_source_open(buffer);
    char chunk[65536];
    zip_int64_t got;
    while ((got = zip_source_read(buffer, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> parts(4);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 3)
            ++part;
        else
            parts[part] += static_cast<char>(data[i]);
    }
    std::string bytes = package(parts);
    ReadLimits limits;
    limits.maxPartBytes = 16 << 20;
    limits.maxCells = 2'000'000;
    readEverySheet(bytes, limits);
    return 0;
}
