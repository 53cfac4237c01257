#pragma once

#include <QString>

namespace agregar::testing {

// A tmpfs mounted on a folder for the life of a test: a small one to fill up, or one remounted
// read-only, which holds even for root (who is not stopped by permission bits). Needs root.
class TmpfsMount
{
public:
    // Creates the folder when missing; options as mount's -o ("size=16k").
    TmpfsMount(const QString &mountPoint, const QString &options);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool isMounted() const { return m_mounted; }
    // Changes the options of the mounted file system ("ro"); false when refused.
    bool remount(const QString &options) const;

private:
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace agregar::testing
