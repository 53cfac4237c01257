/*
 * Supplies the parts that search dialogs share: the confirm, cancel and search commands, and the
 * panel where a field, an operator, a text and a case option are chosen. The panel runs no query
 * itself. It signals that a search is wanted or that the text has changed, and its owner can then
 * read the finished WHERE line from it. Enter has two meanings, confirming the dialog or searching
 * from the text box, and an event filter on the text box keeps them apart.
 */
#include "search/ui/SearchPanel.h"

#include "host/ui/FlatToolButton.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace agregar::search::ui {

namespace {

QList<QKeySequence> enterKeys()
{
    // Both Enter keys; a menu names the first, "Enter", the name on the clerk's keyboard (and the
    // one Qt's Portuguese texts give), in every menu alike.
    return { QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return) };
}

} // namespace

// Connects OK and Cancela to the dialog's accept and reject, both as actions and as buttons. The
// localizar action and B_Localiza get no connection here, so the caller has to wire them to its
// own search. The new objects are children of the dialog or its toolbar, and the toolbar still has
// to be placed in a layout.
SearchCommands addSearchCommands(QDialog *dialog)
{
    SearchCommands commands;
    commands.localizar = new QAction(QStringLiteral("&Localizar"), dialog);
    commands.localizar->setShortcut(Qt::Key_F3);
    auto *ok = new QAction(QStringLiteral("OK"), dialog);
    ok->setShortcuts(enterKeys());
    auto *cancela = new QAction(QStringLiteral("Cancela"), dialog);
    cancela->setShortcut(Qt::Key_Escape);
    auto *separator = new QAction(dialog);
    separator->setSeparator(true);
    // The order of this list is the order of the context menu, which Qt fills from the dialog's
    // own actions.
    for (QAction *action : { commands.localizar, separator, ok, cancela }) {
        // The keys work while the focus is on the dialog or on one of its child widgets, such as
        // the grid or the panel.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        dialog->addAction(action);
    }
    dialog->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(ok, &QAction::triggered, dialog, &QDialog::accept);
    QObject::connect(cancela, &QAction::triggered, dialog, &QDialog::reject);

    commands.toolbar = new QWidget(dialog);
    commands.toolbar->setObjectName(QStringLiteral("ToolBar1"));
    auto *toolbarLayout = new QHBoxLayout(commands.toolbar);
    toolbarLayout->setContentsMargins(2, 2, 2, 2);
    QStyle *style = dialog->style();
    commands.B_OK = agregar::ui::flatToolButton(commands.toolbar, QStringLiteral("B_OK"),
        QStringLiteral("&OK"), style->standardIcon(QStyle::SP_DialogOkButton));
    commands.B_Cancela = agregar::ui::flatToolButton(commands.toolbar, QStringLiteral("B_Cancela"),
        QStringLiteral("&Cancela"), style->standardIcon(QStyle::SP_DialogCancelButton));
    commands.B_Localiza = agregar::ui::flatToolButton(commands.toolbar, QStringLiteral("B_Localiza"),
        QStringLiteral("&Localizar"), style->standardIcon(QStyle::SP_FileDialogContentsView),
        QStringLiteral("Localiza um registro"));
    // The button starts disabled and nothing here turns it on; that is left to the caller.
    commands.B_Localiza->setEnabled(false);
    for (QToolButton *button : { commands.B_OK, commands.B_Cancela, commands.B_Localiza })
        toolbarLayout->addWidget(button);
    toolbarLayout->addStretch();
    QObject::connect(commands.B_OK, &QToolButton::clicked, dialog, &QDialog::accept);
    QObject::connect(commands.B_Cancela, &QToolButton::clicked, dialog, &QDialog::reject);
    return commands;
}

SearchPanel::SearchPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QHBoxLayout(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(130);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operatorEntries());
    Word_Search = new QLineEdit(this);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    // Without this filter, eventFilter would not see the text box's events and Enter there would
    // not be kept from the shortcuts.
    Word_Search->installEventFilter(this);
    auto *searchTextMenu = new QAction(QStringLiteral("Localizar"), Word_Search);
    searchTextMenu->setShortcuts(enterKeys());
    // Limits the entry's Enter keys to the text box itself, unlike the dialog's OK, whose keys
    // cover all its children.
    searchTextMenu->setShortcutContext(Qt::WidgetShortcut);
    Word_Search->addAction(searchTextMenu);
    Word_Search->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(searchTextMenu, &QAction::triggered, this, &SearchPanel::searchFromTextRequested);
    // Enter typed in the box arrives here, because eventFilter holds back the shortcuts; the
    // action above serves a pick from the context menu. Both raise the same signal.
    connect(Word_Search, &QLineEdit::returnPressed, this, &SearchPanel::searchFromTextRequested);
    connect(Word_Search, &QLineEdit::textChanged, this, &SearchPanel::searchTextChanged);
    auto *caseOptions = new QVBoxLayout;
    caseOptions->setSpacing(0);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), this);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // The radio buttons share a parent, so Qt lets just one be checked at a time; this one is the
    // starting choice.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), this);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), this);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    for (QRadioButton *radio : { RadioMaiuscula, RadioMinuscula, RadioIdentico })
        caseOptions->addWidget(radio);
    panelLayout->addWidget(ComboBox1);
    panelLayout->addWidget(ComboBox2);
    panelLayout->addWidget(Word_Search, 1);
    panelLayout->addLayout(caseOptions);
}

void SearchPanel::setFields(const QStringList &entries, int selected, int defaultOperator)
{
    ComboBox1->clear();
    ComboBox1->addItems(entries);
    // Filling an empty combo box makes Qt select its first entry, so the index is set even when it
    // is -1, which clears the choice.
    ComboBox1->setCurrentIndex(selected);
    // The default operator counts from 1: 3 picks index 2, "Contendo", while 0 or 10 is outside
    // the nine entries and leaves the box without a choice.
    ComboBox2->setCurrentIndex(
        defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

QString SearchPanel::fieldName() const
{
    return ComboBox1->currentText();
}

QString SearchPanel::operador() const
{
    return ComboBox2->currentText();
}

QString SearchPanel::searchText() const
{
    return Word_Search->text();
}

CaseOption SearchPanel::caseOption() const
{
    if (RadioMinuscula->isChecked())
        return CaseOption::Minusculas;
    if (RadioIdentico->isChecked())
        return CaseOption::Identico;
    // Maiusculas is the fallback when neither of the other two buttons is checked.
    return CaseOption::Maiusculas;
}

QString SearchPanel::currentWhereLine() const
{
    return whereLine(fieldName(), operador(), searchText(), caseOption());
}

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the search text searches instead of confirming the dialog.
    if (watched == Word_Search && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting a ShortcutOverride tells Qt that the text box wants the key for itself.
            // Enter then comes back as an ordinary key press, which makes the line edit emit
            // returnPressed, and no shortcut fires.
            event->accept();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace agregar::search::ui
