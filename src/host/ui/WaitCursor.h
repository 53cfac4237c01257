#pragma once

namespace agregar::ui {

// The hourglass for the time some work runs (a statement, a check of the files), restored however
// it ends.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace agregar::ui
