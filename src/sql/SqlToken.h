#pragma once

#include <string>
#include <string_view>

namespace pensora::sql {

// One lexical unit of a T-SQL statement.
struct SqlToken {
    enum class Kind {
        Word,        // a keyword or a plain identifier: letters, digits, '_', '$', '#', '@'
        Identifier,  // a delimited identifier, [name] or "name"; text holds the name without delimiters
        String,      // a string literal; text holds the value with quotes undoubled, without N prefix
        Number,      // an integer or decimal literal as written
        Symbol,      // punctuation or an operator: ( ) , . ; = <> != <= >= < > + - * / % ||
    };

    Kind kind = Kind::Symbol;
    std::string text;
    // True when blanks or a comment separated this token from the one before.
    bool spaceBefore = false;

    bool isWord() const { return kind == Kind::Word; }
    bool isName() const { return kind == Kind::Word || kind == Kind::Identifier; }
    bool isSymbol(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
    // True for a Word equal to the keyword, compared without regard to case.
    bool isKeyword(std::string_view keyword) const;
};

}  // namespace pensora::sql
