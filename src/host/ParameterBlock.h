#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace agregar {

// The host's NAME=VALUE block: lines split at CR, LF or CR LF; the text ends at its first NUL.
// Keys match the part before the first "=" ignoring letter case but not spaces; the value is the
// untrimmed rest of the line; the first line with a key counts; a missing key gives "".
class ParameterBlock
{
public:
    // From the host's 8-bit text, decoded as Windows-1252.
    static ParameterBlock fromAnsi(const char *block);
    static ParameterBlock fromText(const QString &text);

    QString value(const QString &key) const;
    const QStringList &lines() const { return m_lines; }

    // The host's block for these values, in the host's 8-bit code page (used by the host program).
    static QByteArray build(const QList<QPair<QString, QString>> &entries);

private:
    QStringList m_lines;
};

} // namespace agregar
