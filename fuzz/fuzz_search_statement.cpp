/*
 * Builds a search statement from random SQL, applies random searches and orderings to it, and
 * compares its lines after each step with an account kept alongside in head, where and order. Each
 * WHERE line is also tokenized, to show that the typed value stays within one string literal.
 */
#include "FuzzCheck.h"
#include "base/AgregarError.h"
#include "base/Trim.h"
#include "db/OracleTokenizer.h"
#include "search/SearchStatement.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace agregar;
using namespace agregar::search;
using agregar::fuzz::require;

namespace {

constexpr size_t kMaxTextLength = 64;
constexpr int kMaxOperations = 8;

std::vector<db::OracleToken> tokensOf(const QString &sql)
{
    try {
        return db::tokenizeOracle(sql);
    } catch (const DatabaseError &) {
        // require aborts here, so the empty return below is never reached and only completes the
        // function.
        require(false, "a WHERE line always tokenizes: the value cannot end its literal");
    }
    return {};
}

QString literalContent(const QString &literal)
{
    // Drops the outer quotes and undoes the doubling: 'D''OESTE' reads back as D'OESTE.
    return literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

QString expectedPattern(const QString &operador, const QString &value)
{
    // For ABC the three operators give %ABC%, ABC% and %ABC; the others compare with the value
    // itself. A percent sign in the value is expected back unchanged.
    if (operador == QLatin1String("Contendo"))
        return QLatin1Char('%') + value + QLatin1Char('%');
    if (operador == QLatin1String("Iniciado"))
        return value + QLatin1Char('%');
    if (operador == QLatin1String("Finalizado"))
        return QLatin1Char('%') + value;
    return value;
}

QString caseMapped(const QString &text, CaseOption caseOption)
{
    switch (caseOption) {
    case CaseOption::Maiusculas:
        return asciiUpper(text);
    case CaseOption::Minusculas:
        return asciiLower(text);
    case CaseOption::Identico:
        break;
    }
    return text;
}

// Whatever the typed value holds, the WHERE line has the tokens it has for an empty value, the
// last one being the single string literal that carries the value.
void checkWhereLine(const QString &line, const QString &operador, const QString &typed, CaseOption caseOption)
{
    const std::vector<db::OracleToken> tokens = tokensOf(line);
    // The same operator and case option with an empty value give the reference count. A quote that
    // closed the literal early would leave extra tokens or fail to tokenize.
    const std::vector<db::OracleToken> emptyValueTokens
        = tokensOf(whereLine(QStringLiteral("CAMPO"), operador, QString(), caseOption));
    require(tokens.size() == emptyValueTokens.size(), "the value adds no token outside its literal");
    require(tokens.back().kind == db::OracleTokenKind::Text, "the line ends in the value's literal");
    // The expected value is trimmed first, then case mapped, and gets its percent signs last.
    const QString value = caseMapped(trimmedOfBlanksAndControls(typed), caseOption);
    require(literalContent(tokens.back().text) == expectedPattern(operador, value),
        "the literal reads back as the trimmed value");
}

QStringList withoutMarkers(QStringList lines)
{
    // Removes each line equal to a marker, wherever it stands, so the comparison does not depend
    // on whether a marker is still there or has been replaced.
    lines.removeAll(SearchStatement::kWhereMarker);
    lines.removeAll(SearchStatement::kOrderByMarker);
    return lines;
}

QString quotedName(QString name)
{
    // A quote inside the name is doubled: a"b becomes "a""b".
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const QStringList &operators = operatorEntries();
    const bool single = input.ConsumeBool();
    const QString sql = fuzz::takeUtf8Text(input, kMaxTextLength);
    // Only a single choice takes an order field, so a multiple selection spends no input on it.
    const QString orderField = single ? fuzz::takeUtf8Text(input, kMaxTextLength) : QString();

    SearchStatement statement
        = single ? SearchStatement::singleChoice(sql, orderField) : SearchStatement::multiSelect(sql);
    // The statement as it must read, markers left aside: the caller's SELECT, then the last WHERE
    // line and the last ORDER BY line.
    const QStringList head = withoutMarkers(statement.lines().mid(0, 3));
    // Stays empty until the first search, and no WHERE line is expected before then.
    QString where;
    QString order = single && !orderField.isEmpty()
        ? QStringLiteral("ORDER BY \"") + trimmedOfBlanksAndControls(orderField) + QLatin1Char('"')
        : QString();

    const int operations = input.ConsumeIntegralInRange(1, kMaxOperations);
    // Stops when the input runs out, as further draws would only repeat default values.
    for (int i = 0; i < operations && input.remaining_bytes() > 0; ++i) {
        if (input.ConsumeBool()) {
            const QString &operador
                = operators.at(input.ConsumeIntegralInRange<qsizetype>(0, operators.size() - 1));
            // The cast relies on the case options being numbered 0 to 2; one beyond that would
            // never be drawn.
            const auto caseOption = CaseOption(input.ConsumeIntegralInRange(0, 2));
            const QString typed = fuzz::takeUtf8Text(input, kMaxTextLength);
            where = whereLine(QStringLiteral("CAMPO"), operador, typed, caseOption);
            checkWhereLine(where, operador, typed, caseOption);
            // A new search replaces the one before, just as where is overwritten, so conditions
            // never pile up.
            statement.applySearch(where);
        } else {
            const QString field = fuzz::takeUtf8Text(input, kMaxTextLength);
            order = QStringLiteral("ORDER BY ") + quotedName(field);
            statement.orderBy(field);
        }
        QStringList expected = head;
        // WHERE comes before ORDER BY whichever was set first: ordering and then searching must
        // give the same lines as the reverse.
        if (!where.isEmpty())
            expected << where;
        if (!order.isEmpty())
            expected << order;
        // The expected lines are stripped as well, so that a line reading just like a marker drops
        // out of both sides.
        require(withoutMarkers(statement.lines()) == withoutMarkers(expected),
            "the statement holds the caller's SELECT, the last search and the last order");
    }
    return 0;
}
