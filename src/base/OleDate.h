#pragma once

#include <QDateTime>

namespace agregar::oledate {

// Date-times as the host counts them: days since 30 December 1899, the fraction being the time
// of day (0.125 = 3 hours). An empty date field holds a value not above zero.
double fromDateTime(const QDateTime &dateTime);
double fromDate(const QDate &date);
QDateTime toDateTime(double days);
QDate epoch(); // 30 December 1899, day zero

} // namespace agregar::oledate
