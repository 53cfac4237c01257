#pragma once

#include "host/ui/NameOnlyFileDialog.h"

class QLineEdit;
class QPushButton;

namespace agregar::exporting::ui {

// Chooses the output folder. Besides picking an existing folder, the user may type the name of
// one that does not exist yet: the dialog asks whether to create it and creates it with any
// missing parents. Nothing it lists is opened.
class FolderDialog : public agregar::ui::NameOnlyFileDialog
{
    Q_OBJECT

public:
    FolderDialog(QWidget *parent, const QString &caption, const QString &startFolder);

    // Where the folder button starts: the first drive's root on Windows ("C:\"), the user's home
    // folder, its counterpart, elsewhere.
    static QString startFolder();

    // The chosen folder once the dialog was accepted.
    QString folder() const;

    // Whether the folder is there, after offering to create a missing one with its parents; a
    // folder that cannot be created is told in a warning.
    static bool existsOrCreated(QWidget *parent, const QString &folder);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_chooseButton = nullptr;
    QLineEdit *m_nameField = nullptr;
};

} // namespace agregar::exporting::ui
