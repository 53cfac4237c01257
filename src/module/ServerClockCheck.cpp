/*
 * Compares two clock readings and supplies the text for a refusal.
 */
#include "module/ServerClockCheck.h"

namespace agregar::module {
namespace {

constexpr double kThreeHours = 0.125;

} // namespace

bool clocksAgree(double server, double local)
{
    // Server 10.5 accepts local times from 10.375 to 10.625, both included.
    return !(server - kThreeHours > local) && !(server + kThreeHours < local);
}

QString clockMismatchMessage()
{
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

} // namespace agregar::module
