#pragma once

#include <QLineEdit>

class QDate;

namespace agregar::ui {

// A date field (dd/mm/yyyy, no time of day) that may be empty, as the module's date fields are.
// Digits are typed over a "__/__/____" mask; a field not holding a whole, real date reads as empty.
// A click into a field without digits puts the cursor on its first position, where typing starts.
class OptionalDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    // An invalid QDate when the field is empty or incomplete.
    QDate value() const;
    void setValue(const QDate &date);
    void clearValue();
    bool isEmpty() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool holdsNoDigit() const;
};

} // namespace agregar::ui
