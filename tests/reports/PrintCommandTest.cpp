// The print command delivered beside the program: it prints the viewer's copy sb.txt of its own
// folder through lp, on the default printer or the one PENSORA_PRINTER names.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace pensora;

namespace {

const std::filesystem::path deliveredCommand =
    std::filesystem::path(PENSORA_TEST_DATA).parent_path().parent_path() / "src" / "reports" / "daz.sh";

// Runs daz.sh from a program folder with an lp that records its folder and arguments.
std::string printedWith(const test::TempDir& dir, const std::string& environment)
{
    std::filesystem::create_directory(dir.file("bin"));
    test::writeFile(dir.file("bin") / "lp", "#!/bin/sh\necho \"$PWD|$*\" > \"$RECORD\"\n");
    std::filesystem::permissions(dir.file("bin") / "lp", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(dir.file("home"));
    std::filesystem::copy_file(deliveredCommand, dir.file("home") / "daz.sh",
                               std::filesystem::copy_options::overwrite_existing);
    std::string command = "cd / && env PATH=" + dir.file("bin").string() + ":/usr/bin:/bin RECORD=" +
                          dir.file("record").string() + " " + environment + " /bin/sh " +
                          (dir.file("home") / "daz.sh").string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    return test::readFile(dir.file("record"));
}

TEST(PrintCommand, PrintsSbTxtOfItsFolderOnTheDefaultOrTheNamedPrinter)
{
    test::TempDir dir;
    const std::string home = dir.file("home").string();
    EXPECT_EQ(printedWith(dir, ""), home + "|-- sb.txt\n");
    EXPECT_EQ(printedWith(dir, "PENSORA_PRINTER=Epson_LX300"), home + "|-d Epson_LX300 -- sb.txt\n");
}

}  // namespace
