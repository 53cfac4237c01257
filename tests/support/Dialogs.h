#pragma once

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace agregar::testing {

// Acts on the dialog once its modal loop runs; a failed check closes it so the test ends.
inline void whenShown(QDialog &dialog, const std::function<void()> &action)
{
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        dialog.activateWindow();
        if (QTest::qWaitForWindowActive(&dialog))
            action();
        else
            QTest::qFail("the dialog did not become active", __FILE__, __LINE__);
        if (QTest::currentTestFailed() && dialog.isVisible())
            dialog.reject();
    });
}

} // namespace agregar::testing
