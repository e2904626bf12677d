#pragma once

#include "workbook/NumberFormat.h"
#include "workbook/PartTexts.h"
#include "workbook/ReadLimits.h"
#include "workbook/SheetBuilder.h"
#include "workbook/SheetRowScanner.h"
#include "workbook/SheetXmlTokenizer.h"
#include "workbook/XmlStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pensora::workbook {

// The cells of a sheet part, read as it unpacks and handed to the builder one by one: from the
// element calls of expat or the tokenizer, or, as the tokenizer's shortcut, a whole row at a
// time from its bytes. Either way each cell, and each refusal, is the same.
class SheetReading : public XmlStream::Handler, public SheetXmlTokenizer::Shortcut {
public:
    struct Context {
        const std::vector<NumberFormat>& cellFormats;
        const std::vector<std::string>& sharedStrings;
        bool date1904;
        const ReadLimits& limits;
    };

    SheetReading(SheetBuilder& builder, Context context) : builder_(builder), context_(context) {}

    void start(std::string_view name, const XmlStream::Attributes& attributes) override;
    void text(std::string_view piece) override;
    void end(std::string_view name) override;
    // The rows of <sheetData> that the scanner reads whole.
    Outcome read(char* at, char* end) override;

private:
    using ScannedCell = SheetRowScanner::ScannedCell;
    // A <c> element heard in pieces.
    struct PendingCell {
        size_t column = 0;
        std::string reference, type, value, string;
        std::uint32_t style = ScannedCell::noStyle;
        bool hasValue = false, hasString = false;
        ScannedCell scanned() const;
    };

    SheetBuilder& builder_;
    Context context_;
    std::vector<Role> roles_;
    bool sheetDataSeen_ = false;
    bool runHasText_ = false;
    size_t nextRow_ = 0, rowIndex_ = 0, nextColumn_ = 0;
    PendingCell cell_;
    SheetRowScanner scanner_;

    std::string cellName(size_t column) const;
    void startRow(std::optional<std::string_view> number);
    // The column of the cell with this reference (empty: the one after the last).
    size_t placeCell(std::string_view reference);
    size_t placeColumn(std::uint32_t column, std::string_view reference);
    void takeScannedRow();
    NumberFormat formatOf(std::uint32_t style) const;
    Cell cellOf(const ScannedCell& cell) const;
};

}  // namespace pensora::workbook
