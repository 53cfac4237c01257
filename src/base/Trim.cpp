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

} // namespace agregar
