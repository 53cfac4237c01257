#include "base/Console.h"
#include "base/EndingSignals_posix.h"

#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace agregar::console {

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

namespace {

// The terminal as it was before the prompt, put back by the handler below: a program ended at
// its password prompt (Ctrl+C, the terminal closed) must not leave the shell without echo.
termios g_beforePrompt {};
struct sigaction g_previous[std::size(posix::kEndingSignals)];

std::size_t indexOf(int signal)
{
    std::size_t i = 0;
    while (i + 1 < std::size(posix::kEndingSignals) && posix::kEndingSignals[i] != signal)
        ++i;
    return i;
}

// Only what is safe in a signal handler: tcsetattr, sigaction, raise.
void restoreEchoAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_beforePrompt);
    sigaction(signal, &g_previous[indexOf(signal)], nullptr);
    raise(signal);
}

class EchoOffWhilePrompting
{
public:
    EchoOffWhilePrompting()
        : m_terminal(tcgetattr(STDIN_FILENO, &g_beforePrompt) == 0)
    {
        if (!m_terminal)
            return;
        struct sigaction action = {};
        action.sa_handler = &restoreEchoAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(posix::kEndingSignals); ++i) {
            sigaction(posix::kEndingSignals[i], nullptr, &g_previous[i]);
            if (g_previous[i].sa_handler != SIG_IGN)
                sigaction(posix::kEndingSignals[i], &action, nullptr);
        }
        termios silent = g_beforePrompt;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    ~EchoOffWhilePrompting()
    {
        if (!m_terminal)
            return;
        tcsetattr(STDIN_FILENO, TCSANOW, &g_beforePrompt);
        for (std::size_t i = 0; i < std::size(posix::kEndingSignals); ++i)
            sigaction(posix::kEndingSignals[i], &g_previous[i], nullptr);
    }
    EchoOffWhilePrompting(const EchoOffWhilePrompting &) = delete;
    EchoOffWhilePrompting &operator=(const EchoOffWhilePrompting &) = delete;

private:
    bool m_terminal;
};

} // namespace

QString readLineWithoutEcho()
{
    const EchoOffWhilePrompting echoOff;
    QTextStream in(stdin);
    return in.readLine();
}

} // namespace agregar::console
