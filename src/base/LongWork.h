#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

namespace agregar {

// Thrown out of cancellable long work when the user asked to stop it.
class WorkCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "work cancelled by the user"; }
};

// Work that holds the user-interface thread for long (the export run, loading the product list,
// the import) runs inside a LongWork and pulses often: the statement layer pulses between rows,
// and the embedded database during one long statement. A pulse does something only when its time
// has come: every 100 ms it lets the work report its progress, and every 25 ms it lets this
// thread's Server (installed by the windows) serve the window system, so that the windows paint
// and the host's messages flow while the module's input is held back. Esc, seen by the server,
// stops cancellable work: the next pulse throws WorkCancelled. Without a server (the command
// line, the core's tests) only progress is reported. Works nest; the innermost one is served.
class LongWork
{
public:
    // Serves the window system once, now. Returns true when the user pressed Esc meanwhile.
    class Server
    {
    public:
        virtual ~Server() = default;
        virtual bool serve() = 0;
    };

    enum class Cancel { Refused, Allowed };

    explicit LongWork(Cancel cancel = Cancel::Refused);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    // Called during the work, at most every 100 ms and before the window system is served.
    void setProgress(std::function<void()> report) { m_progress = std::move(report); }
    // From now on Esc no longer stops the work: what it did can no longer be undone.
    void refuseCancel();

    // The work's regular call, cheap when nothing is due. Throws WorkCancelled when the user
    // stopped the work, or what its progress report threw.
    static void pulse();
    // The same, from inside a statement, where nothing may be thrown: true when the work must
    // stop; the next pulse or checkpoint throws why.
    static bool pulseInsideStatement() noexcept;
    // Serves the window system now, whatever the time since the last time, then throws as pulse
    // does: the last chance to stop before a step that cannot be undone.
    static void checkpoint();
    // Serves the window system now (paints what changed), inside work or not; never throws.
    static void serveNow();

    // This thread's server; nullptr removes it. Returns the one it replaces.
    static Server *installServer(Server *server);

    // How often progress is reported and the window system served. A serve comes late by the
    // stretch of work up to the next pulse and, on a busy machine, by the time the thread waits
    // for a processor: it is due at a quarter of the 100 ms that a window may go unserved, which
    // costs some microseconds each time. Tests change them.
    static constexpr std::chrono::milliseconds kProgressEvery { 100 };
    static constexpr std::chrono::milliseconds kServeEvery { 25 };
    static void setIntervals(std::chrono::milliseconds progress, std::chrono::milliseconds serve);

    // The clock the work is timed by, for its intervals and for what its progress tells of time;
    // a test may replace it (an empty function restores the steady clock).
    using Clock = std::chrono::steady_clock;
    static Clock::time_point now();
    static void setClock(std::function<Clock::time_point()> clock);

private:
    void tick();
    void serve();
    void throwIfStopped();

    LongWork *m_outer = nullptr;
    bool m_cancellable = false;
    bool m_cancelRequested = false;
    bool m_serving = false;
    std::exception_ptr m_failure;
    std::function<void()> m_progress;
    Clock::time_point m_lastReport;
    Clock::time_point m_lastServe;
};

} // namespace agregar
