/*
 * Cuts Oracle statement text into tokens in one forward pass, with no grammar: the first character
 * or two decide what a token is. Scanner alternates between gathering the blanks and comments
 * before a token and reading the token itself, until the text ends. The reading methods share one
 * position and one line counter, so each has to stop just past what it read. Text that fits no
 * rule ends in an exception carrying the line where the failing piece began.
 */
#include "db/OracleTokenizer.h"

#include "base/AgregarError.h"

namespace agregar::db {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

bool isSymbolChar(QChar c)
{
    return QStringView(u"(),.;+-*/%<>=|!:").contains(c);
}

class Scanner
{
public:
    explicit Scanner(const QString &sql)
        : m_sql(sql)
    {
    }

    std::vector<OracleToken> tokens()
    {
        std::vector<OracleToken> result;
        for (;;) {
            // Blanks and comments after the last token are read and then dropped, since no token
            // follows to carry them.
            const QString space = takeBlanksAndComments();
            if (atEnd())
                return result;
            OracleToken token = nextToken();
            token.spaceBefore = space;
            result.push_back(token);
        }
    }

private:
    bool atEnd() const { return m_pos >= m_sql.size(); }

    QChar peek(qsizetype ahead = 0) const
    {
        // Past the end this gives a null character, which is neither digit nor letter, so callers
        // can look ahead without a length check.
        return m_pos + ahead < m_sql.size() ? m_sql.at(m_pos + ahead) : QChar();
    }

    QChar take()
    {
        // The line counter moves only here, so line breaks have to be consumed through this
        // method.
        const QChar c = m_sql.at(m_pos++);
        if (c == QLatin1Char('\n'))
            ++m_line;
        return c;
    }

    template <typename Predicate> QString takeWhile(Predicate accepts)
    {
        QString taken;
        while (!atEnd() && accepts(peek()))
            taken += take();
        return taken;
    }

    bool startsWith(QLatin1String text) const { return QStringView(m_sql).mid(m_pos).startsWith(text); }

    QString takeBlanksAndComments()
    {
        QString space;
        while (!atEnd()) {
            if (peek().isSpace()) {
                space += take();
            } else if (startsWith(QLatin1String("--"))) {
                // The line break is left for the next round, which keeps it as a blank and counts
                // it.
                takeWhile([](QChar c) { return c != QLatin1Char('\n'); });
            } else if (startsWith(QLatin1String("/*"))) {
                skipBlockComment();
                space += QLatin1Char(' ');
            } else {
                break;
            }
        }
        return space;
    }

    void skipBlockComment()
    {
        const int line = m_line;
        // Both opening characters are skipped first, so a slash right after them does not close
        // the comment.
        m_pos += 2;
        while (!startsWith(QLatin1String("*/"))) {
            if (atEnd())
                throwUntranslatable(QStringLiteral("a comment is never closed"), line);
            take();
        }
        m_pos += 2;
    }

    OracleToken nextToken()
    {
        const int line = m_line;
        const QChar c = peek();
        if (c == QLatin1Char('\''))
            return { OracleTokenKind::Text, delimited(QStringLiteral("a string literal is never closed")), {},
                line };
        if (c == QLatin1Char('"'))
            return { OracleTokenKind::QuotedName, delimited(QStringLiteral("a quoted name is never closed")),
                {}, line };
        // Tested before the symbols because a colon is one too: :ID becomes a parameter, while :=
        // gives the symbols : and = one by one.
        if (c == QLatin1Char(':') && isIdentifierChar(peek(1))) {
            take();
            return { OracleTokenKind::Parameter, takeWhile(isIdentifierChar), {}, line };
        }
        if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit()))
            return { OracleTokenKind::Number, number(), {}, line };
        if (c.isLetter())
            return { OracleTokenKind::Word, takeWhile(isIdentifierChar).toUpper(), {}, line };
        if (isSymbolChar(c))
            return { OracleTokenKind::Symbol, take(), {}, line };
        throwUntranslatable(QStringLiteral("a character that Oracle SQL does not use"), line);
    }

    // A string literal or quoted name; the delimiter written twice stands for itself.
    QString delimited(const QString &unterminated)
    {
        const int line = m_line;
        const QChar delimiter = peek();
        QString text = take();
        for (;;) {
            if (atEnd())
                throwUntranslatable(unterminated, line);
            const QChar c = take();
            text += c;
            if (c == delimiter) {
                // Both characters of a doubled delimiter are kept: 'a''b' stays six characters
                // long, and '' alone ends at its second quote.
                if (peek() != delimiter)
                    return text;
                text += take();
            }
        }
    }

    QString number()
    {
        const auto isDigit = [](QChar c) { return c.isDigit(); };
        QString text = takeWhile(isDigit);
        if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
            text += take();
            text += takeWhile(isDigit);
        }
        // The letter e belongs to the number only when a digit follows, directly or after a sign:
        // 12.5E-3 is one number, while in 1e+ the number ends at 1.
        const bool signedExponent
            = (peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit();
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
            && (peek(1).isDigit() || signedExponent)) {
            text += take();
            if (signedExponent)
                text += take();
            text += takeWhile(isDigit);
        }
        return text;
    }

    // Held by reference: the text has to outlive the scanner.
    const QString &m_sql;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

std::vector<OracleToken> tokenizeOracle(const QString &sql)
{
    return Scanner(sql).tokens();
}

void throwUntranslatable(const QString &reason, int line)
{
    const QString where = line > 0 ? QStringLiteral(" (line %1)").arg(line) : QString();
    throw DatabaseError(
        QStringLiteral("The Oracle statement cannot be translated for SQLite: %1%2.").arg(reason, where));
}

} // namespace agregar::db
