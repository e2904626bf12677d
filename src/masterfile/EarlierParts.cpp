#include "masterfile/EarlierParts.h"

#include <stdexcept>

namespace pensora::masterfile {

namespace {

std::string question(const PartFileNames& names, const std::vector<std::filesystem::path>& found)
{
    std::string text = "Files of an earlier run of " + names.stem() + " are in " + names.folder.string() + ":";
    for (const auto& file : found)
        text += "\n" + file.filename().string();
    return text + "\nReplace them? Yes removes all of them, so that the folder holds only this run's part files.";
}

bool replaceAsked(const std::string& text, app::Operator& person)
{
    try {
        return person.confirmDestructive(text, EarlierParts::Title);
    } catch (const std::runtime_error& unanswered) {  // no one there to answer
        person.alert(unanswered.what(), EarlierParts::Title);
        return false;
    }
}

}  // namespace

bool EarlierParts::clear(const PartFileNames& names, app::Operator& person)
{
    // What a killed run left half-written was never a part of what it sent: it goes unasked.
    auto found = names.present();
    std::erase_if(found, [](const std::filesystem::path& file) {
        if (file.extension() != ".tmp")
            return false;
        std::filesystem::remove(file);
        return true;
    });
    if (found.empty())
        return true;
    if (!replaceAsked(question(names, found), person)) {
        person.inform("No part file was written: the files of the earlier run are kept.", Title);
        return false;
    }
    for (const auto& file : found)
        std::filesystem::remove(file);
    return true;
}

}  // namespace pensora::masterfile
