#pragma once

#include <QString>
#include <QStringList>

namespace agregar::search {

// The three case options of a search: raise the field and the typed letters, lower both, or
// compare exactly as typed.
enum class CaseOption { Maiusculas, Minusculas, Identico };

// The operator list of the search panel, in the order the callers' default operator counts it.
const QStringList &operatorEntries();

// The predicate part of a WHERE line: the value trimmed of blanks and control characters,
// written as a string literal with its single quotes doubled; always ends in one blank.
QString Predicado(const QString &operador, const QString &valor);

// Only the letters a-z (A-Z) change; accented letters stay as typed.
QString asciiUpper(const QString &text);
QString asciiLower(const QString &text);

// "WHERE " + field expression + " " + predicate, by the case option.
QString whereLine(
    const QString &fieldName, const QString &operador, const QString &searchText, CaseOption caseOption);

// A search statement: the caller's SELECT as an inline view followed by the WHERE and ORDER BY
// markers. A search puts one WHERE line right after the WHERE marker; an order replaces
// everything from the ORDER BY marker on. A marker is the last line containing its text (the WHERE
// marker the last one before the ORDER BY marker), so a marker written inside the caller's
// statement, a search value or an order name never disturbs the ones added here.
class SearchStatement
{
public:
    static inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
    static inline const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");

    // "SELECT * FROM (", sql, ")", the markers and, when orderField is not empty, its ORDER BY
    // line (the name trimmed and quoted as it is, a quote inside it not doubled).
    static SearchStatement singleChoice(const QString &sql, const QString &orderField);
    // "SELECT T.*  FROM (", sql, ") T ", the markers; no order line.
    static SearchStatement multiSelect(const QString &sql);

    const QStringList &lines() const { return m_lines; }
    QStringList &lines() { return m_lines; }

    // Replaces any earlier WHERE line by this one.
    void applySearch(const QString &whereLine);
    // Orders by the column: its name quoted, every double quote inside it doubled.
    void orderBy(const QString &fieldName);

private:
    explicit SearchStatement(QStringList lines);
    // The last of the lines before end that contains the marker's text (-1 when none does).
    int lastLineContaining(const QString &marker, int end) const;

    QStringList m_lines;
};

// The field list of a word search and its preselected entry: the column names less the last
// one named ROWID, with entry defaultField - 1 chosen before ROWID leaves the list (-1 when
// none is chosen).
struct FieldList
{
    QStringList entries;
    int selected = -1;
};
FieldList fieldListFor(const QStringList &columnNames, int defaultField);

bool isRowIdColumn(const QString &name);

} // namespace agregar::search
