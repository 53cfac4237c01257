#include "host/U_VORTA7.h"

namespace agregar::vorta7 {

QString SubstituiTexto(const QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty())
        return text;
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(oldText, from); at >= 0; at = text.indexOf(oldText, from)) {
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
    return text.size() < width ? QString(width - text.size(), QLatin1Char('0')) + text : text;
}

QString EspacosDireita(const QString &text, int width)
{
    return text.size() < width ? text + QString(width - text.size(), QLatin1Char(' ')) : text;
}

} // namespace agregar::vorta7
