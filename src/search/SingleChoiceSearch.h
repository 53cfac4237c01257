#pragma once

#include "search/ResultSetModel.h"
#include "search/SearchStatement.h"

namespace agregar::db {
class DatabaseConnection;
}

namespace agregar::search {

// How many rows a search found, counted up to two: one row confirms the choice, two or more
// end the search command where it stands.
enum class SearchMatch { None, One, Several };
SearchMatch matchOf(const ResultSetModel &result);

// The pick list's statement and in-memory result: open over a caller's SELECT, narrow it by a
// search on one column, reorder it by a column. Every search and order runs the whole statement
// again; when that fails the result stays closed and empty, while the new clause stays in the
// statement for the next search or order to replace.
class SingleChoiceSearch
{
public:
    explicit SingleChoiceSearch(db::DatabaseConnection &connection);

    // Builds the statement from nothing and loads the result. Throws DatabaseError.
    void open(const QString &sql, const QString &orderField);
    void close();

    SearchMatch search(
        const QString &fieldName, const QString &operador, const QString &searchText, CaseOption caseOption);
    void orderBy(const QString &fieldName);

    const SearchStatement &statement() const { return m_statement; }
    ResultSetModel &result() { return m_result; }
    const ResultSetModel &result() const { return m_result; }

private:
    void reopen();

    db::DatabaseConnection &m_connection;
    SearchStatement m_statement;
    ResultSetModel m_result;
};

} // namespace agregar::search
