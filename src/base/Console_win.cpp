#include "base/Console.h"

#include <QTextStream>
#include <cstdio>
#include <windows.h>

namespace agregar::console {

bool inputIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool errorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

QString readLineWithoutEcho()
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (!GetConsoleMode(input, &saved)) {
        QTextStream in(stdin);
        return in.readLine();
    }
    SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    // Read as UTF-16 from the console itself, so accents typed by the user arrive whole.
    QString line;
    wchar_t ch = 0;
    DWORD read = 0;
    while (ReadConsoleW(input, &ch, 1, &read, nullptr) && read == 1 && ch != L'\n') {
        if (ch != L'\r')
            line.append(QChar(ch));
    }
    SetConsoleMode(input, saved);
    return line;
}

} // namespace agregar::console
