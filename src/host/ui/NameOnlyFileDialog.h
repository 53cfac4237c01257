#pragma once

#include <QFileDialog>
#include <QFileIconProvider>

class QTreeView;

namespace agregar::ui {

// Icons and types of the entries a file dialog lists, told from their names alone. Qt's own
// provider opens files to guess them (their content decides a type, an executable its icon), and
// closing any descriptor of a file drops every POSIX lock this process holds on it: the embedded
// database, listed in its folder, would lose its locks.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    NameOnlyIconProvider();
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
    using QFileIconProvider::icon;
};

// Qt's own file dialog, the same on every platform, that never opens a file merely to list it
// (no type, icon or shortcut read from a file's content), with its column titles and types whole.
class NameOnlyFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit NameOnlyFileDialog(
        QWidget *parent = nullptr, const QString &caption = QString(), const QString &folder = QString());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitColumnTitles();
    void fitTypeColumn();
    QTreeView *detailView() const;
};

} // namespace agregar::ui
