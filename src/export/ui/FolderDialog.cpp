#include "export/ui/FolderDialog.h"

#include "host/ui/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace agregar::exporting::ui {

FolderDialog::FolderDialog(QWidget *parent, const QString &caption, const QString &startFolder)
    : NameOnlyFileDialog(parent, caption, startFolder)
{
    setObjectName(QStringLiteral("FolderDialog"));
    // Qt's own dialog (as every NameOnlyFileDialog), so that a typed folder always reaches accept().
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    // Qt's dialog disables its button while the typed name is no existing folder; here such a
    // name is a folder to create, so the button stays available whenever a name is typed.
    if (auto *buttons = findChild<QDialogButtonBox *>())
        m_chooseButton = buttons->button(QDialogButtonBox::Open);
    m_nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (m_chooseButton && m_nameField)
        m_chooseButton->installEventFilter(this);
}

bool FolderDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chooseButton && event->type() == QEvent::EnabledChange && !m_chooseButton->isEnabled()
        && !m_nameField->text().trimmed().isEmpty())
        m_chooseButton->setEnabled(true);
    return NameOnlyFileDialog::eventFilter(watched, event);
}

QString FolderDialog::folder() const
{
    const QStringList chosen = selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

bool FolderDialog::existsOrCreated(QWidget *parent, const QString &folder)
{
    if (QFileInfo::exists(folder))
        return true;
    using Messages = agregar::ui::MessageBoxes;
    const QString shown = QDir::toNativeSeparators(folder);
    if (!Messages::current().askYesNo(
            parent, QStringLiteral("A pasta %1 não existe. Deseja criá-la?").arg(shown)))
        return false;
    if (!QDir().mkpath(folder)) {
        Messages::current().show(
            parent, Messages::Kind::Warning, QStringLiteral("Não foi possível criar a pasta %1.").arg(shown));
        return false;
    }
    return true;
}

void FolderDialog::accept()
{
    const QString typed = folder();
    if (!typed.isEmpty() && !existsOrCreated(this, typed))
        return;
    NameOnlyFileDialog::accept();
}

} // namespace agregar::exporting::ui
