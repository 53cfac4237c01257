#include "host/ui/MessageBoxes.h"

#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "host/ui/VisibleFocus.h"

#include <QGridLayout>
#include <QMessageBox>

namespace agregar::ui {
namespace {

QString boxTitle(const QWidget *parent)
{
    const QString caption = parent ? parent->window()->windowTitle().trimmed() : QString();
    return caption.isEmpty() ? QStringLiteral("AGREGAR-RS") : caption;
}

QMessageBox::Icon iconOf(MessageBoxes::Kind kind)
{
    switch (kind) {
    case MessageBoxes::Kind::Warning:
        return QMessageBox::Warning;
    case MessageBoxes::Kind::Information:
        return QMessageBox::Information;
    case MessageBoxes::Kind::Error:
        break;
    }
    return QMessageBox::Critical;
}

// Room a title bar takes besides its text: the window's icon and three buttons (minimise, maximise,
// close) as Windows draws them, in the box's own pixels.
constexpr int kTitleBarControls = 32 + 3 * 46;

// The box is laid out as wide as its title and the title bar's controls: a window system cuts a
// longer title in its middle ("Exportação ... ar Carnes RS"). Title bars tend to draw in bold.
void fitTitle(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarControls;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(width - grid->contentsMargins().left() - grid->contentsMargins().right(), 0,
                      QSizePolicy::Minimum, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

// What every box of the module is given once built.
std::unique_ptr<QMessageBox> finished(std::unique_ptr<QMessageBox> box)
{
    fitTitle(*box);
    keepFocusVisible(box.get());
    return box;
}

class RealMessageBoxes : public MessageBoxes
{
public:
    bool askYesNo(QWidget *parent, const QString &text) override
    {
        return createQuestionBox(parent, text)->exec() == QMessageBox::Yes;
    }

    void show(QWidget *parent, Kind kind, const QString &text) override
    {
        createMessageBox(parent, kind, text)->exec();
    }
};

MessageBoxes *&installed()
{
    static MessageBoxes *boxes = nullptr;
    return boxes;
}

} // namespace

MessageBoxes &MessageBoxes::current()
{
    static RealMessageBoxes real;
    return installed() ? *installed() : real;
}

void MessageBoxes::install(MessageBoxes *boxes)
{
    installed() = boxes;
}

std::unique_ptr<QMessageBox> createQuestionBox(QWidget *parent, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, boxTitle(parent), text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    return finished(std::move(box));
}

std::unique_ptr<QMessageBox> createMessageBox(QWidget *parent, MessageBoxes::Kind kind, const QString &text)
{
    return finished(
        std::make_unique<QMessageBox>(iconOf(kind), boxTitle(parent), text, QMessageBox::Ok, parent));
}

void paintAreaUnderClosedBox(QWidget *window)
{
    window->window()->update();
    LongWork::serveNow();
}

void runShowingErrors(QWidget *parent, const std::function<void()> &action)
{
    if (const auto error = errorTextOf(action))
        MessageBoxes::current().show(parent, MessageBoxes::Kind::Error, *error);
}

std::optional<QString> errorTextOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AgregarError &error) {
        return error.text();
    } catch (const std::bad_alloc &) {
        return outOfMemoryText();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

} // namespace agregar::ui
