#pragma once

#include <QByteArrayView>
#include <QString>

namespace agregar {

// Whether the character is a blank or a control character: the space and every character of
// Unicode's control category (C0 with tab and line breaks, DEL, C1). Other spaces, the no-break
// space among them, are text.
bool isBlankOrControl(QChar ch);

// The text without its leading and trailing blanks and control characters.
QString trimmedOfBlanksAndControls(const QString &text);
// The same for a text known to be ASCII, one byte per character.
QByteArrayView trimmedOfBlanksAndControls(QByteArrayView asciiText);

} // namespace agregar
