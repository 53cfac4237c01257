#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace agregar {

// The module reports failures as exceptions carrying the text the user sees.
class AgregarError : public std::runtime_error
{
public:
    explicit AgregarError(const QString &text)
        : std::runtime_error(text.toUtf8().toStdString())
        , m_text(text)
    {
    }
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};

// What the user reads when an allocation failed: the work in progress is abandoned, nothing else.
inline QString outOfMemoryText()
{
    return QStringLiteral(
        "Memória insuficiente para concluir a operação: feche outros programas e tente de novo.");
}

// Raised by the database or by the statement layer; the text is the database's own.
class DatabaseError : public AgregarError
{
public:
    using AgregarError::AgregarError;
};

// A value that does not convert (a number typed as text, an invalid date).
class ConversionError : public AgregarError
{
public:
    using AgregarError::AgregarError;
};

// Creating, writing or reading a file failed.
class FileError : public AgregarError
{
public:
    using AgregarError::AgregarError;
};

} // namespace agregar
