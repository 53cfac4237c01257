#include "base/Trim.h"

namespace agregar {

bool isBlankOrControl(QChar ch)
{
    return ch == QLatin1Char(' ') || ch.category() == QChar::Other_Control;
}

QString trimmedOfBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QByteArrayView trimmedOfBlanksAndControls(QByteArrayView asciiText)
{
    while (!asciiText.isEmpty() && isBlankOrControl(QLatin1Char(asciiText.front())))
        asciiText = asciiText.sliced(1);
    while (!asciiText.isEmpty() && isBlankOrControl(QLatin1Char(asciiText.back())))
        asciiText.chop(1);
    return asciiText;
}

} // namespace agregar
