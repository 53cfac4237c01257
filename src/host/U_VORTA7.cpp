/*
 * Text helpers that return a changed copy, except SubstituiNoSQL, which rewrites the caller's list
 * line by line and so finds no match that spans two lines.
 */
#include "host/U_VORTA7.h"

namespace agregar::vorta7 {

QString SubstituiTexto(const QString &text, const QString &oldText, const QString &newText)
{
    // An empty search text matches everywhere without moving from forward, so the loop below would
    // never end.
    if (oldText.isEmpty())
        return text;
    qsizetype from = 0;
    qsizetype at = text.indexOf(oldText);
    if (at < 0)
        return text;
    QString result;
    // Replacing "," by ",," in "a,b,c" moves from to 2 and then 4, and gives "a,,b,,c".
    for (; at >= 0; at = text.indexOf(oldText, from)) {
        result += QStringView(text).mid(from, at - from);
        result += newText;
        from = at + oldText.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

void SubstituiNoSQL(QStringList &lines, const QString &oldText, const QString &newText)
{
    for (QString &line : lines)
        line = SubstituiTexto(line, oldText, newText);
}

QString ZerosEsquerda(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    QString padded(width, QLatin1Char('0'));
    // "7" at width 3 is copied over the last of three zeros: "007".
    std::copy(text.cbegin(), text.cend(), padded.begin() + (width - text.size()));
    return padded;
}

QString EspacosDireita(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    QString padded = text;
    padded.resize(width, QLatin1Char(' '));
    return padded;
}

} // namespace agregar::vorta7
