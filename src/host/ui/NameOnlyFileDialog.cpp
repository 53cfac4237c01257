#include "host/ui/NameOnlyFileDialog.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace agregar::ui {
namespace {

// One for every dialog: the dialog's model asks it from a thread of its own, which may still run
// while the dialog is being destroyed.
NameOnlyIconProvider &nameOnlyIcons()
{
    static NameOnlyIconProvider icons;
    return icons;
}

} // namespace

NameOnlyIconProvider::NameOnlyIconProvider()
{
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    // Folders, drives and shortcuts are told apart without opening anything; only a file's type
    // would come from its content.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Arquivo") : QStringLiteral("Arquivo %1").arg(suffix.toUpper());
}

NameOnlyFileDialog::NameOnlyFileDialog(QWidget *parent, const QString &caption, const QString &folder)
    : QFileDialog(parent, caption, folder)
{
    // A native dialog reads files as it pleases; Qt's own one asks the provider below.
    setOption(QFileDialog::DontUseNativeDialog);
    // Resolving a Windows shortcut (.lnk) means reading it.
    setOption(QFileDialog::DontResolveSymlinks);
    setIconProvider(&nameOnlyIcons());
}

void NameOnlyFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    fitColumnTitles();
}

void NameOnlyFileDialog::fitColumnTitles()
{
    // Qt sizes the columns for English samples ("128.88 GB", "10/29/81 02:02PM"), narrower than
    // the Portuguese titles; each column is widened to its title, and the type column to the
    // folders' type too.
    auto *view = findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    const int typeColumn = 2;
    const int folderType
        = view->fontMetrics().horizontalAdvance(nameOnlyIcons().type(QFileInfo(directory().path())))
        + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    for (int column = 0; column < header->count(); ++column) {
        int width = std::max(header->sectionSize(column), header->sectionSizeHint(column));
        if (column == typeColumn)
            width = std::max(width, folderType);
        header->resizeSection(column, width);
    }
}

} // namespace agregar::ui
