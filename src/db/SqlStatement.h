#pragma once

#include "db/RowSource.h"
#include "db/StatementBindings.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

class QSqlField;

namespace agregar::db {

class DatabaseConnection;
class StatementRoute;

// A whole number as the session reads it: int, or qlonglong beyond 32 bits.
QVariant narrowestInteger(qint64 whole);
// A date and time as the session reads them: a wall-clock stamp labelled UTC, so that no
// daylight-saving gap can shift it.
QDateTime wallClock(const QDate &date, const QTime &time);
// A text in the embedded database's date form "yyyy-MM-dd HH:mm:ss" as its wall-clock stamp
// (labelled UTC); nothing for any other text or an impossible date.
std::optional<QDateTime> embeddedStamp(QByteArrayView text);
// The length of that form.
constexpr qsizetype kEmbeddedDateLength = 19;

// A statement object made for one use on the session's connection: its text as lines (sent
// joined by line breaks), parameters bound by name ignoring letter case, then open (a query whose
// rows are read once, first to last) or execute. Errors are DatabaseError with the database's own
// text; the statement text is never put in a message. Values read follow the session's type
// mapping (ColumnValues_p.h). Oracle gets the text as written, its :name parameters bound by name; a
// SQLite database gets it through the dialect adapter. On the embedded database (QSQLITE) the
// statement runs through SQLite's own interface (EmbeddedQuery), prepared once and run again for
// as long as its text stays the same: a statement object reused across rows rebinds and reruns.
// Which of these routes it takes is chosen once for the connection (makeStatementRoute, StatementRoute_p.h).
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
    bool isOpen() const;

    bool isEmpty() const override;
    bool eof() const override;
    void next() override;
    using RowSource::value;
    int columnIndex(const QString &column) const override;
    QVariant value(int index) const override;
    RawValue rawValue(int index) const override;
    int columnCount() const;
    QString columnName(int index) const;

private:
    StatementRoute &startOn();
    void describeColumns(const QStringList &names);
    void requireRow() const;

    DatabaseConnection &m_connection;
    QStringList m_lines;
    StatementBindings m_bindings;
    std::unique_ptr<StatementRoute> m_route;
    QStringList m_columnNames;
    QHash<QString, int> m_columns; // each name upper-cased and lower-cased
    bool m_hasRow = false;
    bool m_wasEmpty = true;
};

} // namespace agregar::db
