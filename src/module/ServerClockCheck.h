#pragma once

#include <QString>

namespace agregar::module {

// The export works on invoice dates, so a modal export window opens only when the server's
// clock and the local clock are at most three hours (0.125 day) apart. Both are date-times in
// days since 30 December 1899; a difference of exactly three hours still passes.
bool clocksAgree(double server, double local);

QString clockMismatchMessage();

} // namespace agregar::module
