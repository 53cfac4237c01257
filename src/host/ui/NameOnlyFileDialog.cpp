#include "host/ui/NameOnlyFileDialog.h"

#include "host/ui/VisibleFocus.h"

#include <QFileInfo>
#include <QFileSystemModel>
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
    keepFocusVisible(this);
    if (auto *model = findChild<QFileSystemModel *>())
        connect(model, &QFileSystemModel::directoryLoaded, this, &NameOnlyFileDialog::fitTypeColumn);
}

void NameOnlyFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    fitColumnTitles();
}

void NameOnlyFileDialog::fitColumnTitles()
{
    // Qt sizes the columns for English samples ("128.88 GB", "10/29/81 02:02PM"), narrower than
    // the Portuguese titles: each column is widened to its title.
    if (QTreeView *view = detailView()) {
        QHeaderView *header = view->header();
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(
                column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
    }
}

void NameOnlyFileDialog::fitTypeColumn()
{
    // The types ("Arquivo CSV", "Pasta") are known once a folder is listed: their column is
    // widened to them, never narrowed below what the clerk made it.
    if (QTreeView *view = detailView()) {
        const int typeColumn = 2;
        // Public in the base class, protected in the tree's.
        const int contents = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(typeColumn);
        view->header()->resizeSection(
            typeColumn, std::max(view->header()->sectionSize(typeColumn), contents));
    }
}

QTreeView *NameOnlyFileDialog::detailView() const
{
    return findChild<QTreeView *>(QStringLiteral("treeView"));
}

} // namespace agregar::ui
