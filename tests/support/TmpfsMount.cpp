#include "support/TmpfsMount.h"

#include <QDir>
#include <QProcess>
#include <unistd.h>

namespace agregar::testing {

TmpfsMount::TmpfsMount(const QString &mountPoint, const QString &options)
    : m_mountPoint(mountPoint)
{
    m_mounted = geteuid() == 0 && QDir().mkpath(mountPoint)
        && QProcess::execute(QStringLiteral("mount"),
               { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                   QStringLiteral("tmpfs"), mountPoint })
            == 0;
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), { m_mountPoint });
}

bool TmpfsMount::remount(const QString &options) const
{
    return m_mounted
        && QProcess::execute(QStringLiteral("mount"),
               { QStringLiteral("-o"), QStringLiteral("remount,") + options, m_mountPoint })
        == 0;
}

} // namespace agregar::testing
