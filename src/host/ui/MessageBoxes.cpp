#include "host/ui/MessageBoxes.h"

#include "base/AgregarError.h"
#include "base/LongWork.h"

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
    return box;
}

std::unique_ptr<QMessageBox> createMessageBox(QWidget *parent, MessageBoxes::Kind kind, const QString &text)
{
    return std::make_unique<QMessageBox>(iconOf(kind), boxTitle(parent), text, QMessageBox::Ok, parent);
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
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
    return std::nullopt;
}

} // namespace agregar::ui
