#pragma once

#include <QDateEdit>

namespace agregar::ui {

// A date field (dd/mm/yyyy, no time of day) that may be empty, as the module's date fields are.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT

public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);

    // An invalid QDate when the field is empty.
    QDate value() const;
    void setValue(const QDate &date);
    void clearValue();
    bool isEmpty() const { return !value().isValid(); }
};

} // namespace agregar::ui
