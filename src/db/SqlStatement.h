#pragma once

#include "db/RowSource.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace agregar::db {

class DatabaseConnection;

// A statement object made for one use on the session's connection: its text as lines (sent
// joined by line breaks), parameters bound by name ignoring letter case, then open (a query whose
// rows are read once, first to last) or execute. Errors are DatabaseError with the database's own
// text; the statement text is never put in a message. Values read follow the session's type
// mapping: fractional numbers as double, whole numbers as int (qlonglong beyond 32 bits), dates as
// QDateTime, Null as a null QVariant.
class SqlStatement : public RowSource
{
public:
    explicit SqlStatement(DatabaseConnection &connection, QStringList lines = {});
    ~SqlStatement() override;

    QStringList &lines() { return m_lines; }
    void setLines(const QStringList &lines);
    QString text() const;

    void bindDouble(const QString &name, double value);
    void bindInteger(const QString &name, qint32 value);
    void bindDate(const QString &name, const QDate &date);
    void bindDateTime(const QString &name, const QDateTime &dateTime);
    void bindString(const QString &name, const QString &value);
    // Null, numbers, texts, dates and date-times, as the variant holds them.
    void bindVariant(const QString &name, const QVariant &value);
    void clearBindings() { m_bindings.clear(); }

    // Runs a query and stands on its first row (eof() when it has none).
    void open();
    // Runs a statement or an anonymous block that returns no rows.
    void execute();
    void close();
    bool isOpen() const { return m_query != nullptr; }

    bool isEmpty() const override;
    bool eof() const override;
    void next() override;
    QVariant value(const QString &column) const override;
    QVariant value(int index) const;
    int columnCount() const;
    QString columnName(int index) const;

private:
    std::unique_ptr<QSqlQuery> prepare(const QString &sql, const QStringList &parameterNames) const;
    QVariant boundValue(const QString &name) const;
    void fetchNext();
    QVariant mapped(const QVariant &raw) const;
    void requireRow() const;

    DatabaseConnection &m_connection;
    QStringList m_lines;
    QHash<QString, QVariant> m_bindings; // names upper-cased
    std::unique_ptr<QSqlQuery> m_query;
    QHash<QString, int> m_columns; // upper-cased names
    QStringList m_columnNames;
    bool m_hasRow = false;
    bool m_wasEmpty = true;
    bool m_embedded = true;
};

} // namespace agregar::db
