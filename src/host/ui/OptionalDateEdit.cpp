#include "host/ui/OptionalDateEdit.h"

#include <QDate>
#include <QMouseEvent>
#include <QRegularExpression>

namespace agregar::ui {
namespace {

const QString kFormat = QStringLiteral("dd/MM/yyyy");

} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
}

QDate OptionalDateEdit::value() const
{
    return QDate::fromString(text(), kFormat);
}

void OptionalDateEdit::setValue(const QDate &date)
{
    setText(date.isValid() ? date.toString(kFormat) : QString());
}

void OptionalDateEdit::clearValue()
{
    clear();
}

bool OptionalDateEdit::isEmpty() const
{
    return !value().isValid();
}

bool OptionalDateEdit::holdsNoDigit() const
{
    return !text().contains(QRegularExpression(QStringLiteral("[0-9]")));
}

void OptionalDateEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The mask would keep the cursor where the click fell, so the digits would land in the year.
    if (event->button() == Qt::LeftButton && holdsNoDigit())
        setCursorPosition(0);
}

} // namespace agregar::ui
