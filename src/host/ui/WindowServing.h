#pragma once

#include "base/LongWork.h"

namespace agregar::ui {

// While it lives, long work on this thread (LongWork) serves the window system as a modal loop
// would: paints, timers, the host's own messages and whatever else is pending are delivered,
// while the input to the module's windows (keys, mouse, a close from the title bar) is dropped, as
// when the work held the thread; Esc is noted, for work that it may stop. A window action that
// starts long work holds one for its length.
class WindowServing final : private LongWork::Server
{
public:
    WindowServing();
    ~WindowServing() override;
    WindowServing(const WindowServing &) = delete;
    WindowServing &operator=(const WindowServing &) = delete;

private:
    bool serve() override;

    LongWork::Server *m_outer = nullptr;
};

} // namespace agregar::ui
