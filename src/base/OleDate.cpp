#include "base/OleDate.h"

#include <cmath>

namespace agregar::oledate {

QDate epoch()
{
    return QDate(1899, 12, 30);
}

double fromDate(const QDate &date)
{
    return double(epoch().daysTo(date));
}

double fromDateTime(const QDateTime &dateTime)
{
    const double days = fromDate(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as the host's model does.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toDateTime(double days)
{
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    const qint64 msecs = qint64(std::llround(fraction * 86400000.0));
    return QDateTime(epoch().addDays(qint64(whole)), QTime(0, 0)).addMSecs(msecs);
}

} // namespace agregar::oledate
