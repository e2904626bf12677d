#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pensora::test {

// Today's local date in a strftime format, as part-file names and report headings show it.
inline std::string today(const char* format)
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// One record of a part file: its elements in order, each as name and text.
using PartRecord = std::vector<std::pair<std::string, std::string>>;

// The records of a part file as a DataSet reads them: every Table with its elements, blanks kept.
inline std::vector<PartRecord> readPart(const std::filesystem::path& file)
{
    pugi::xml_document document;
    auto parsed = document.load_file(file.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    EXPECT_TRUE(parsed) << file << ": " << parsed.description();
    std::vector<PartRecord> tables;
    for (auto table : document.child("NewDataSet").children("Table")) {
        tables.emplace_back();
        for (auto element : table.children())
            tables.back().emplace_back(element.name(), element.text().get());
    }
    return tables;
}

}  // namespace pensora::test
