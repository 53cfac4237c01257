/*
 * Times a statement until the end of the scope and writes one debug line with its name, its action
 * and whether it failed. The name is built in the destructor, from the tokens of the text. The
 * lines are held by reference, so they must outlive the log object and are read as they stand at
 * the end.
 */
#include "db/StatementLog.h"

#include "base/AgregarError.h"
#include "base/Log.h"
#include "db/OracleTokenizer.h"

#include <QSet>
#include <exception>

namespace agregar::db {
namespace {

bool isName(const OracleToken &token)
{
    return token.kind == OracleTokenKind::Word || token.kind == OracleTokenKind::QuotedName;
}

// The dotted name starting at index: SCHEMA.TABLE or TABLE.
QString dottedName(const std::vector<OracleToken> &tokens, size_t index)
{
    QString name = tokens[index].text;
    while (index + 2 < tokens.size() && tokens[index + 1].text == QLatin1String(".")
        && isName(tokens[index + 2])) {
        name += QLatin1Char('.') + tokens[index + 2].text;
        index += 2;
    }
    return name;
}

} // namespace

QString statementName(const QString &sql)
{
    static const QSet<QString> objectKeywords = { QStringLiteral("FROM"), QStringLiteral("INTO"),
        QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("TABLE") };
    std::vector<OracleToken> tokens;
    try {
        tokens = tokenizeOracle(sql);
    } catch (const AgregarError &) {
        // The destructor calls this, where an escaping exception would end the program, so
        // unreadable text gets a fixed name.
        return QStringLiteral("(comando ilegível)");
    }
    if (tokens.empty() || tokens.front().kind != OracleTokenKind::Word)
        return QStringLiteral("(comando)");
    QString verb = tokens.front().text;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        // DELETE FROM A.B passes over DELETE, as a keyword follows it, and takes A.B after FROM;
        // DELETE A.B matches at once.
        const bool objectFollows = isName(tokens[i + 1]) && !objectKeywords.contains(tokens[i + 1].text);
        if (tokens[i].kind == OracleTokenKind::Word && objectKeywords.contains(tokens[i].text)
            && objectFollows)
            return verb + QLatin1Char(' ') + dottedName(tokens, i + 1);
    }
    return verb;
}

StatementLog::StatementLog(const QStringList &lines, const char *action)
    : m_lines(lines)
    , m_action(action)
    , m_exceptionsAtStart(std::uncaught_exceptions())
{
    m_timer.start();
}

StatementLog::~StatementLog()
{
    // Compared with the count at the start, so a statement run while an earlier exception unwinds
    // is not taken as failed.
    const bool failed = std::uncaught_exceptions() > m_exceptionsAtStart;
    qCDebug(log::db).noquote() << statementName(m_lines.join(QLatin1Char('\n'))) << QLatin1String(m_action)
                               << (failed ? QLatin1String("falhou após") : QLatin1String("em"))
                               << m_timer.elapsed() << "ms";
}

} // namespace agregar::db
