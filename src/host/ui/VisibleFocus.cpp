#include "host/ui/VisibleFocus.h"

#include <QEvent>
#include <QWidget>

namespace agregar::ui {
namespace {

// Marks its window again each time it shows: showing a window may take the mark away.
class FocusMark : public QObject
{
public:
    explicit FocusMark(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
        window->setAttribute(Qt::WA_KeyboardFocusChange);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget *>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
        return false;
    }
};

} // namespace

void keepFocusVisible(QWidget *window)
{
    // The styles draw the focus frame once the window carries this mark, which Qt itself sets at
    // the first Tab or access key.
    new FocusMark(window);
}

} // namespace agregar::ui
