/*
 * Keeps one statement and one result in step: each change to the statement is followed by a full
 * run that refills the result.
 */
#include "search/SingleChoiceSearch.h"

namespace agregar::search {

SearchMatch matchOf(const ResultSetModel &result)
{
    switch (result.rowCount()) {
    case 0:
        return SearchMatch::None;
    case 1:
        return SearchMatch::One;
    default:
        return SearchMatch::Several;
    }
}

// The statement starts over an empty SELECT merely to have its markers; open must supply the real
// one before a search or an order can run.
SingleChoiceSearch::SingleChoiceSearch(db::DatabaseConnection &connection)
    : m_connection(connection)
    , m_statement(SearchStatement::singleChoice(QString(), QString()))
{
}

void SingleChoiceSearch::open(const QString &sql, const QString &orderField)
{
    m_result.close();
    m_statement = SearchStatement::singleChoice(sql, orderField);
    reopen();
}

void SingleChoiceSearch::close()
{
    m_result.close();
}

SearchMatch SingleChoiceSearch::search(
    const QString &fieldName, const QString &operador, const QString &searchText, CaseOption caseOption)
{
    // Only the WHERE line is replaced, so an order chosen earlier still applies to the narrowed
    // rows.
    m_statement.applySearch(whereLine(fieldName, operador, searchText, caseOption));
    reopen();
    return matchOf(m_result);
}

void SingleChoiceSearch::orderBy(const QString &fieldName)
{
    m_statement.orderBy(fieldName);
    reopen();
}

void SingleChoiceSearch::reopen()
{
    m_result.open(m_connection, m_statement.lines());
}

} // namespace agregar::search
