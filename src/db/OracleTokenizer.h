#pragma once

#include <QString>
#include <vector>

namespace agregar::db {

enum class OracleTokenKind { Word, QuotedName, Text, Number, Parameter, Symbol };

// One lexical unit of Oracle statement text. Comments are not tokens: the blanks before a token
// travel with it (a block comment counts as one blank), so the translation keeps the layout.
struct OracleToken
{
    OracleTokenKind kind = OracleTokenKind::Symbol;
    // Words upper-cased, as Oracle sees unquoted names; a parameter's name without its colon;
    // string literals, quoted names, numbers and symbols exactly as written.
    QString text;
    QString spaceBefore;
    int line = 1;
};

// Throws DatabaseError for an unterminated string, quoted name or comment, and for a character
// that Oracle SQL does not use (a stray "?" would otherwise become a placeholder).
std::vector<OracleToken> tokenizeOracle(const QString &sql);

// The error of a text that cannot be translated. It never quotes the text, which may hold
// passwords; line is 1-based, 0 when unknown.
[[noreturn]] void throwUntranslatable(const QString &reason, int line = 0);

} // namespace agregar::db
