#include "base/LongWork.h"

namespace agregar {
namespace {

// Each thread serves its own windows; work on another thread never reaches this one's server.
thread_local LongWork *t_current = nullptr;
thread_local LongWork::Server *t_server = nullptr;

std::chrono::milliseconds g_reportEvery = LongWork::kProgressEvery;
std::chrono::milliseconds g_serveEvery = LongWork::kServeEvery;
std::function<LongWork::Clock::time_point()> g_clock;

} // namespace

LongWork::LongWork(Cancel cancel)
    : m_outer(t_current)
    , m_cancellable(cancel == Cancel::Allowed)
    , m_lastReport(now())
    , m_lastServe(m_lastReport)
{
    t_current = this;
}

LongWork::~LongWork()
{
    t_current = m_outer;
}

void LongWork::refuseCancel()
{
    m_cancellable = false;
    m_cancelRequested = false;
}

void LongWork::tick()
{
    const Clock::time_point time = now();
    if (m_progress && time - m_lastReport >= g_reportEvery) {
        m_lastReport = time;
        m_progress();
    }
    if (time - m_lastServe >= g_serveEvery)
        serve();
}

void LongWork::serve()
{
    // A pulse reached from the serving itself (a timer's statement) does not serve again.
    if (!t_server || m_serving)
        return;
    m_serving = true;
    const bool escape = t_server->serve();
    m_serving = false;
    m_lastServe = now();
    if (escape && m_cancellable)
        m_cancelRequested = true;
}

void LongWork::throwIfStopped()
{
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    if (m_cancelRequested)
        throw WorkCancelled();
}

void LongWork::pulse()
{
    if (LongWork *work = t_current) {
        work->tick();
        work->throwIfStopped();
    }
}

bool LongWork::pulseInsideStatement() noexcept
{
    LongWork *work = t_current;
    if (!work)
        return false;
    try {
        work->tick();
    } catch (...) {
        work->m_failure = std::current_exception();
    }
    return work->m_failure || work->m_cancelRequested;
}

void LongWork::checkpoint()
{
    if (LongWork *work = t_current) {
        work->serve();
        work->throwIfStopped();
    }
}

void LongWork::serveNow()
{
    if (LongWork *work = t_current)
        work->serve();
    else if (t_server)
        t_server->serve();
}

LongWork::Server *LongWork::installServer(Server *server)
{
    return std::exchange(t_server, server);
}

void LongWork::setIntervals(std::chrono::milliseconds progress, std::chrono::milliseconds serve)
{
    g_reportEvery = progress;
    g_serveEvery = serve;
}

LongWork::Clock::time_point LongWork::now()
{
    return g_clock ? g_clock() : Clock::now();
}

void LongWork::setClock(std::function<Clock::time_point()> clock)
{
    g_clock = std::move(clock);
}

} // namespace agregar
