#include "support/TempDir.h"
#include "workbook/FileFromMemory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

using namespace pensora::workbook;
using pensora::test::TempDir;

namespace {

// What one step of reading gives: a call's result, the position after it, and the bytes read.
struct Outcome {
    long result;
    long position;
    bool atEnd;
    std::string bytes;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Step {
    enum { Seek, Read, Rewind } action;
    long offset = 0;  // Seek: the offset; Read: how many bytes
    int whence = SEEK_SET;
};

Outcome take(std::FILE* file, const Step& step)
{
    Outcome out{};
    switch (step.action) {
    case Step::Seek: out.result = std::fseek(file, step.offset, step.whence); break;
    case Step::Read: {
        out.bytes.resize(static_cast<size_t>(step.offset));
        out.result = static_cast<long>(std::fread(out.bytes.data(), 1, out.bytes.size(), file));
        out.bytes.resize(static_cast<size_t>(out.result));
        break;
    }
    case Step::Rewind: std::rewind(file); break;
    }
    out.position = std::ftell(file);
    out.atEnd = std::feof(file) != 0;
    return out;
}

}  // namespace

// FreeXL reads through whatever FILE it is given: every seek, read and end must come out as
// they do from the C library's own FILE over the same file, the empty file included.
TEST(FileFromMemory, ReadsAndSeeksAsTheLibrarysOwnFile)
{
    TempDir dir;
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 7 % 251);
    const std::vector<Step> steps = {
        {Step::Read, 512},           {Step::Seek, 4096},          {Step::Read, 700},
        {Step::Seek, -100, SEEK_CUR}, {Step::Read, 50},            {Step::Seek, -10, SEEK_END},
        {Step::Read, 512},           {Step::Read, 1},             {Step::Seek, 9000},
        {Step::Read, 16},            {Step::Seek, -1},            {Step::Seek, -6000, SEEK_END},
        {Step::Rewind},              {Step::Read, 6000},          {Step::Seek, 0, SEEK_END},
        {Step::Seek, 4999},          {Step::Read, 3},
    };
    for (const std::string& bytes : {content, std::string()}) {
        auto path = dir.file("book.xls");
        pensora::test::writeFile(path, bytes);
        std::FILE* expected = std::fopen(path.c_str(), "rb");
        std::FILE* actual = FileFromMemory::open(path.c_str());
        ASSERT_TRUE(expected && actual);
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(take(actual, steps[i]), take(expected, steps[i])) << "step " << i << " of " << bytes.size();
        EXPECT_EQ(std::fclose(actual), 0);
        std::fclose(expected);
    }
}

TEST(FileFromMemory, LeavesToTheCallerWhatItCannotMap)
{
    TempDir dir;
    errno = 0;
    EXPECT_EQ(FileFromMemory::open(dir.file("missing.xls").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(FileFromMemory::open(dir.path().c_str()), nullptr) << "a folder";
    EXPECT_EQ(FileFromMemory::open("/dev/null"), nullptr) << "no regular file";
}
