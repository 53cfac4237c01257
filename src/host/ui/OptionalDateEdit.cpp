#include "host/ui/OptionalDateEdit.h"

namespace agregar::ui {
namespace {

// The lowest date stands for "empty" and is shown as a blank.
const QDate kEmpty(1899, 12, 30);

} // namespace

OptionalDateEdit::OptionalDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setMinimumDate(kEmpty);
    setSpecialValueText(QStringLiteral(" "));
    clearValue();
}

QDate OptionalDateEdit::value() const
{
    return date() == kEmpty ? QDate() : date();
}

void OptionalDateEdit::setValue(const QDate &value)
{
    setDate(value.isValid() ? value : kEmpty);
}

void OptionalDateEdit::clearValue()
{
    setDate(kEmpty);
}

} // namespace agregar::ui
