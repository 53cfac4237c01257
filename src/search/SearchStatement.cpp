/*
 * Builds the text of a search as a list of lines that can be edited between runs. The caller's
 * SELECT becomes an inline view, and two marker comments after it show where the WHERE and ORDER
 * BY lines belong. A search value passes through case mapping, trimming and quoting before it
 * joins the WHERE line. New clauses replace old ones by whole lines, so each marker must sit on a
 * line of its own.
 */
#include "search/SearchStatement.h"

#include "base/Trim.h"
#include "db/SqlLiteral.h"

namespace agregar::search {
namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString fieldExpression(const QString &fieldName, CaseOption caseOption)
{
    switch (caseOption) {
    case CaseOption::Maiusculas:
        return QStringLiteral("Upper(") + quoted(fieldName) + QLatin1Char(')');
    case CaseOption::Minusculas:
        return QStringLiteral("Lower(") + quoted(fieldName) + QLatin1Char(')');
    case CaseOption::Identico:
        break;
    }
    return quoted(fieldName);
}

QString searchValue(const QString &searchText, CaseOption caseOption)
{
    switch (caseOption) {
    case CaseOption::Maiusculas:
        return asciiUpper(searchText);
    case CaseOption::Minusculas:
        return asciiLower(searchText);
    case CaseOption::Identico:
        break;
    }
    return searchText;
}

// Shifts the 26 letters that start at from onto those that start at to; other characters pass
// unchanged. With from 'a' (97) and to 'A' (65), 'c' is 99 and becomes 99 - 97 + 65 = 67, which is
// 'C'.
QString mapAsciiLetters(const QString &text, char16_t from, char16_t to)
{
    QString result = text;
    for (QChar &ch : result) {
        if (ch.unicode() >= from && ch.unicode() < from + 26)
            ch = QChar(char16_t(ch.unicode() - from + to));
    }
    return result;
}

} // namespace

const QStringList &operatorEntries()
{
    static const QStringList entries = {
        QStringLiteral("Iniciado"),
        QStringLiteral("Finalizado"),
        QStringLiteral("Contendo"),
        QStringLiteral("="),
        QStringLiteral("<"),
        QStringLiteral("<="),
        QStringLiteral(">"),
        QStringLiteral(">="),
        QStringLiteral("<>"),
    };
    return entries;
}

QString asciiUpper(const QString &text)
{
    return mapAsciiLetters(text, u'a', u'A');
}

QString asciiLower(const QString &text)
{
    return mapAsciiLetters(text, u'A', u'a');
}

// The three word operators become LIKE patterns: "Contendo" with the value " d'or " trims to d'or
// and gives LIKE '%d''or%' and a blank.
QString Predicado(const QString &operador, const QString &valor)
{
    const QString value = trimmedOfBlanksAndControls(valor);
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE ") + db::sqlStringLiteral(QLatin1Char('%') + value + QLatin1Char('%'))
            + QLatin1Char(' ');
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE ") + db::sqlStringLiteral(value + QLatin1Char('%')) + QLatin1Char(' ');
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE ") + db::sqlStringLiteral(QLatin1Char('%') + value) + QLatin1Char(' ');
    // The remaining entries of the operator list are SQL operators already, so the text goes in as
    // it stands: "<=" with 10 gives <= '10'.
    return operador + QLatin1Char(' ') + db::sqlStringLiteral(value) + QLatin1Char(' ');
}

// Field and value must go through the same case option, or the two sides could not match: field
// Nome, "Iniciado", "ana" and Maiusculas give WHERE Upper("Nome") LIKE 'ANA%'.
QString whereLine(
    const QString &fieldName, const QString &operador, const QString &searchText, CaseOption caseOption)
{
    return QStringLiteral("WHERE ") + fieldExpression(fieldName, caseOption) + QLatin1Char(' ')
        + Predicado(operador, searchValue(searchText, caseOption));
}

SearchStatement::SearchStatement(QStringList lines)
    : m_lines(std::move(lines))
{
}

SearchStatement SearchStatement::singleChoice(const QString &sql, const QString &orderField)
{
    SearchStatement statement(
        { QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), kWhereMarker, kOrderByMarker });
    // Emptiness is tested before the trim: an order field of blanks gives an empty quoted name.
    if (!orderField.isEmpty())
        statement.m_lines << QStringLiteral("ORDER BY ") + quoted(trimmedOfBlanksAndControls(orderField));
    return statement;
}

SearchStatement SearchStatement::multiSelect(const QString &sql)
{
    return SearchStatement(
        { QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), kWhereMarker, kOrderByMarker });
}

// Searches backwards from the line before end, so text in the caller's SELECT, which comes
// earlier, is reached only after the markers added here.
int SearchStatement::lastLineContaining(const QString &marker, int end) const
{
    for (int i = end - 1; i >= 0; --i) {
        if (m_lines.at(i).contains(marker))
            return i;
    }
    return -1;
}

void SearchStatement::applySearch(const QString &line)
{
    // Both markers must still be in the list, which callers can also change through lines(); the
    // removal below uses their positions unchecked.
    const int orderBy = lastLineContaining(kOrderByMarker, int(m_lines.size()));
    // An order line may hold the WHERE marker's text too; the WHERE marker comes before the ORDER BY one.
    const int where = lastLineContaining(kWhereMarker, orderBy);
    // Removes the marker and any earlier WHERE line, then puts both back.
    m_lines.remove(where, orderBy - where);
    // On a first search the markers stand at 3 and 4, so one line was removed; on a later one they
    // stand at 3 and 5, so two were. Either way the ORDER BY marker ends up at 5.
    m_lines.insert(where, kWhereMarker);
    m_lines.insert(where + 1, line);
}

void SearchStatement::orderBy(const QString &fieldName)
{
    const int orderBy = lastLineContaining(kOrderByMarker, int(m_lines.size()));
    // Cutting from the marker on drops the earlier order, while the WHERE line before it survives,
    // so a reordered list stays narrowed.
    m_lines.resize(orderBy);
    QString name = fieldName;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    m_lines << kOrderByMarker << QStringLiteral("ORDER BY ") + quoted(name);
}

bool isRowIdColumn(const QString &name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

FieldList fieldListFor(const QStringList &columnNames, int defaultField)
{
    FieldList list { columnNames, -1 };
    int rowId = -1;
    for (int i = 0; i < columnNames.size(); ++i) {
        if (isRowIdColumn(columnNames.at(i)))
            rowId = i;
    }
    // defaultField counts from 1; zero or a number past the last column leaves nothing selected.
    if (defaultField >= 1 && defaultField <= columnNames.size())
        list.selected = defaultField - 1;
    // Removing ROWID shifts later entries down, so the selection follows its column. With ROWID,
    // CODIGO, NOME and defaultField 3, the selection goes from 2 to 1 and still means NOME;
    // defaultField 1 meant ROWID itself and ends as -1.
    if (rowId >= 0) {
        list.entries.removeAt(rowId);
        if (list.selected == rowId)
            list.selected = -1;
        else if (list.selected > rowId)
            --list.selected;
    }
    return list;
}

} // namespace agregar::search
