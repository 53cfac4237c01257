#pragma once

#include <QDir>
#include <QTest>
#include <QWidget>

namespace agregar::testing {

// Saves what a window shows as build/screenshots/NAME.png, for people to look at; never compared.
inline void saveScreenshot(QWidget &widget, const QString &name)
{
    QVERIFY(QDir().mkpath(AGREGAR_BINARY_DIR "/screenshots"));
    QVERIFY(widget.grab().save(AGREGAR_BINARY_DIR "/screenshots/" + name + ".png"));
}

} // namespace agregar::testing
