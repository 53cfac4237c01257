#include "module/LoadedModule.h"

#include <QStringList>
#include <QTest>
#include <dlfcn.h>
#include <mutex>
#include <thread>

using agregar::testing::isMapped;

namespace {

constexpr const char *kProbePath = AGREGAR_BINARY_DIR "/bin/libthread_exit_probe.so";

using Recorder = void (*)(const char *name);
using Touch = void (*)(Recorder recorder);

std::mutex g_mutex;
QStringList g_destroyed;

void recordDestroyed(const char *name)
{
    const std::lock_guard lock(g_mutex);
    g_destroyed << QString::fromLatin1(name);
}

QStringList takeDestroyed()
{
    const std::lock_guard lock(g_mutex);
    return std::exchange(g_destroyed, {});
}

} // namespace

// thread_local objects with destructors in a library that carries the module's own thread-exit
// destructors: they must not keep the library loaded, and must still die, on their thread when it
// ends and on the unloading thread when the library goes.
class ThreadExitDestructorsTest : public QObject
{
    Q_OBJECT

    void *m_library = nullptr;

    Touch load()
    {
        m_library = dlopen(kProbePath, RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            qFatal("cannot load %s: %s", kProbePath, dlerror());
        return reinterpret_cast<Touch>(dlsym(m_library, "probe_touch"));
    }

private slots:
    void init() { takeDestroyed(); }

    void aThreadsObjectsDieWhenItEnds()
    {
        const Touch touch = load();
        QVERIFY(touch);
        std::thread worker([touch] { touch(&recordDestroyed); });
        worker.join();
        QCOMPARE(takeDestroyed(), (QStringList { "segundo", "primeiro" }));
        QVERIFY(isMapped(kProbePath));
        dlclose(m_library);
        QVERIFY(takeDestroyed().isEmpty());
        QVERIFY(!isMapped(kProbePath));
    }

    // The C++ run-time's own registration would keep the library until this thread ends.
    void theUnloadingThreadsObjectsDieWithTheLibrary()
    {
        for (int round = 1; round <= 2; ++round) {
            const Touch touch = load();
            touch(&recordDestroyed);
            touch(&recordDestroyed);
            QVERIFY(takeDestroyed().isEmpty());
            dlclose(m_library);
            QCOMPARE(takeDestroyed(), (QStringList { "segundo", "primeiro" }));
            QVERIFY2(!isMapped(kProbePath), qPrintable(QString("load %1").arg(round)));
        }
    }
};

QTEST_APPLESS_MAIN(ThreadExitDestructorsTest)
#include "test_thread_exit_destructors.moc"
