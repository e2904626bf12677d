#include "workbook/XlsReader.h"

#include "workbook/IsolatedCall.h"
#include "workbook/SheetTransfer.h"
#include "workbook/XlsReaderProgram.h"

#include <memory>

namespace pensora::workbook {

namespace {

IsolatedCall::Answer ask(const std::vector<std::string>& request, const ReadLimits& limits,
                         const IsolatedCall::OnReady& onReady = {})
{
    return IsolatedCall::run(XlsReaderProgram::location(), request, limits.timeLimit, limits.maxResultBytes, onReady);
}

}  // namespace

std::vector<std::string> XlsReader::sheetNames(const std::filesystem::path& file, const ReadLimits& limits)
{
    auto answer = ask(XlsReaderProgram::sheetNamesRequest(file, limits), limits);
    return SheetTransfer::decodeSheetNames(answer.bytes());
}

Sheet XlsReader::read(const std::filesystem::path& file, std::string_view sheetName, const ReadLimits& limits)
{
    // The program turns rows into cells while the reader is still reading the next ones. A reader
    // that fails after handing rows over rewrites its answer as the failure, possibly under a row
    // being decoded: a row that makes no sense is then judged by the whole answer, once the reader
    // has ended.
    auto decoder = std::make_unique<SheetTransfer::GridDecoder>(limits);
    auto answer = ask(XlsReaderProgram::sheetRequest(file, sheetName, limits), limits, [&](std::string_view ready) {
        try {
            if (decoder)
                decoder->feed(ready);
        } catch (const WorkbookError&) {
            decoder.reset();
        }
    });
    if (!decoder)
        return SheetTransfer::decodeSheet(answer.bytes(), limits);
    return decoder->finish(answer.bytes());
}

}  // namespace pensora::workbook
