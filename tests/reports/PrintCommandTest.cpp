// The print command delivered with the program: started in the program folder, it prints the copy
// the viewer names (sb.txt of that folder when none is named) through lp, on the default printer
// or the one PENSORA_PRINTER names, wherever the command itself is installed.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace pensora;

namespace {

const std::filesystem::path deliveredCommand =
    std::filesystem::path(PENSORA_TEST_DATA).parent_path().parent_path() / "src" / "reports" / "daz.sh";

// Runs the delivered daz.sh in the program folder "home" with an lp that records its folder and
// arguments.
std::string printedWith(const test::TempDir& dir, const std::string& environment, const std::string& copy = "")
{
    std::filesystem::create_directory(dir.file("bin"));
    test::writeFile(dir.file("bin") / "lp", "#!/bin/sh\necho \"$PWD|$*\" > \"$RECORD\"\n");
    std::filesystem::permissions(dir.file("bin") / "lp", std::filesystem::perms::owner_all);
    std::filesystem::create_directory(dir.file("home"));
    std::string command = "cd " + dir.file("home").string() + " && env PATH=" + dir.file("bin").string() +
                          ":/usr/bin:/bin RECORD=" + dir.file("record").string() + " " + environment + " /bin/sh " +
                          deliveredCommand.string() + (copy.empty() ? "" : " '" + copy + "'");
    EXPECT_EQ(std::system(command.c_str()), 0);
    return test::readFile(dir.file("record"));
}

TEST(PrintCommand, PrintsTheNamedCopyFromTheProgramFolderOnTheDefaultOrTheNamedPrinter)
{
    test::TempDir dir;
    const std::string home = dir.file("home").string();
    const std::string copy = home + "/sb.txt";
    EXPECT_EQ(printedWith(dir, "", copy), home + "|-- " + copy + "\n");
    EXPECT_EQ(printedWith(dir, "PENSORA_PRINTER=Epson_LX300", copy), home + "|-d Epson_LX300 -- " + copy + "\n");
    EXPECT_EQ(printedWith(dir, ""), home + "|-- sb.txt\n");
}

}  // namespace
