#include "cli/TerminalOperator.h"

#include "cli/Command.h"

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace pensora::cli {

void TerminalOperator::inform(const std::string& text, const std::string& title)
{
    progress_.end();
    std::cout << "[" << title << "] " << text << std::endl;
}

void TerminalOperator::busy(const std::string& text, const std::string& title)
{
    busyTold_ = true;
    progress_.end();
    std::cerr << "[" << title << "] " << text << std::endl;
}

void TerminalOperator::alert(const std::string& text, const std::string& title)
{
    progress_.end();
    std::cerr << "[" << title << "] " << text << std::endl;
}

bool TerminalOperator::confirm(const std::string& text, const std::string& title)
{
    progress_.end();
    std::cout << "[" << title << "] " << text << std::endl;
    if (assumeYes_) {
        std::cout << "Yes (--yes)" << std::endl;
        return true;
    }
    if (!isatty(STDIN_FILENO)) {
        unanswered_ = true;
        throw Refused("A question needs an answer and there is no terminal; run again with --yes.");
    }
    for (;;) {
        std::cout << "Yes or No? " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer))
            return false;
        if (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES")
            return true;
        if (answer == "n" || answer == "N" || answer == "no" || answer == "No" || answer == "NO")
            return false;
    }
}

void TerminalOperator::showReport(const std::filesystem::path& report)
{
    progress_.end();
    if (!showReports_) {
        std::cout << report.string() << std::endl;
        return;
    }
    std::ifstream in(report, std::ios::binary);
    if (!in)
        throw std::runtime_error("The report " + report.string() + " cannot be read.");
    std::cout << in.rdbuf() << std::flush;
}

void TerminalOperator::progress(const std::string& step, long long done, long long total)
{
    progress_.show(step, done, total);
}

}  // namespace pensora::cli
