#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace agregar::db {

// A name for a statement in the log: its first word and the first object it reads or writes
// ("SELECT VORTA_VEN.PRODUTO_AGREGAR", "DELETE VORTA.CLAUSULA_IN"). Made of keywords and names
// only, so no value written in the text (a literal, a password) can reach the log.
QString statementName(const QString &sql);

// Logs, under agregar.db, how long the statement took from here to the end of the scope, and
// whether it failed. The name is only worked out when the category is enabled.
class StatementLog
{
public:
    StatementLog(const QStringList &lines, const char *action);
    ~StatementLog();
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

private:
    const QStringList &m_lines;
    const char *m_action;
    int m_exceptionsAtStart;
    QElapsedTimer m_timer;
};

} // namespace agregar::db
