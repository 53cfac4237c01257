/*
 * Splits the host's connection text into lines and looks values up in them by key, or builds such
 * a text from pairs. fromAnsi only decodes and leaves the splitting to fromText.
 */
#include "host/ParameterBlock.h"

#include "base/AnsiCodePage.h"

namespace agregar {

ParameterBlock ParameterBlock::fromAnsi(const char *block)
{
    // A null block becomes an empty text: no lines, and "" for every key.
    return fromText(block ? ansi::decode(QByteArray(block)) : QString());
}

ParameterBlock ParameterBlock::fromText(const QString &text)
{
    ParameterBlock result;
    const qsizetype nul = text.indexOf(QChar(0));
    const QString content = nul >= 0 ? text.left(nul) : text;
    QString line;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar ch = content.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            result.m_lines.append(line);
            line.clear();
            // Skipping the LF of a CR LF keeps "A=1\r\nB=2" at two lines, without an empty one
            // between them.
            if (ch == QLatin1Char('\r') && i + 1 < content.size() && content.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            line.append(ch);
        }
    }
    // A last line without a line end still counts.
    if (!line.isEmpty())
        result.m_lines.append(line);
    return result;
}

QString ParameterBlock::value(const QString &key) const
{
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" separates: "PASSWORD=a=b" gives "a=b".
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QByteArray ParameterBlock::build(const QList<QPair<QString, QString>> &entries)
{
    QString text;
    for (const auto &[key, value] : entries)
        text += key + QLatin1Char('=') + value + QStringLiteral("\r\n");
    return ansi::encode(text);
}

} // namespace agregar
