#include "host/ui/MessageBoxes.h"

#include "host/AgregarError.h"

#include <QApplication>
#include <QMessageBox>

namespace agregar::ui {
namespace {

class RealMessageBoxes : public MessageBoxes
{
public:
    bool askYesNo(QWidget *parent, const QString &text) override
    {
        return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    }

    void show(QWidget *parent, Kind kind, const QString &text) override
    {
        const QString title = QApplication::applicationDisplayName();
        switch (kind) {
        case Kind::Warning:
            QMessageBox::warning(parent, title, text);
            break;
        case Kind::Information:
            QMessageBox::information(parent, title, text);
            break;
        case Kind::Error:
            QMessageBox::critical(parent, title, text);
            break;
        }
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

void runShowingErrors(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
    } catch (const AgregarError &error) {
        MessageBoxes::current().show(parent, MessageBoxes::Kind::Error, error.text());
    } catch (const std::exception &error) {
        MessageBoxes::current().show(parent, MessageBoxes::Kind::Error, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace agregar::ui
