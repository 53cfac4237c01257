/*
 * Builds the preview window around a ReportViewer: a toolbar, a page number field, a zoom list, a
 * menu with shortcuts and a status line. Execute attaches the report and shows the window; showing
 * it moves the focus to the page field, and entering that field produces the pages. From then on
 * the viewer holds the current page: buttons and keys ask it to move, and its signals write the
 * number and the status back to the controls. Producing, jumping to a typed page and printing run
 * inside runShowingErrors.
 */
#include "preview/ui/TCF_PreviewXE.h"

#include "host/ui/MessageBoxes.h"
#include "host/ui/VisibleFocus.h"
#include "preview/BandReport.h"
#include "preview/PageNumber.h"
#include "preview/ui/ReportViewer.h"
#include "preview/ui/TNumEdit.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <array>
#include <functional>
#include <utility>

namespace agregar::preview::ui {
namespace {

struct ZoomEntry
{
    const char16_t *caption;
    ReportViewer::TppZoomSetting setting;
    int percentage; // for zsPercentage
};

// The order here is the order of the list, and AdrockComboBox1Change uses the chosen row as an
// index into this table, so the two cannot drift apart. The first row must stay the page width:
// FormShow selects row 0, and the viewer starts in that mode. The percentage of a fitted mode is
// not read.
const std::array<ZoomEntry, 9> kZoomEntries = { {
    { u"Largura da Página", ReportViewer::zsPageWidth, 0 },
    { u"Página Inteira", ReportViewer::zsWholePage, 0 },
    { u"Tamanho Normal", ReportViewer::zsPercentage, 100 },
    { u"10%", ReportViewer::zsPercentage, 10 },
    { u"25%", ReportViewer::zsPercentage, 25 },
    { u"50%", ReportViewer::zsPercentage, 50 },
    { u"75%", ReportViewer::zsPercentage, 75 },
    { u"100%", ReportViewer::zsPercentage, 100 },
    { u"150%", ReportViewer::zsPercentage, 150 },
} };

// The parent owns the button and lends its style for the icon. An empty text, as on the four page
// buttons, leaves the glyph alone.
QToolButton *toolButton(
    QWidget *parent, const QString &text, const QString &hint, QStyle::StandardPixmap glyph)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(glyph));
    button->setAutoRaise(true);
    // Toolbar buttons never take the focus away from the page field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The controls stand left to right in the order of the list. Adding one to the layout makes the
// box its parent in place of the dialog it was created with.
QGroupBox *group(QWidget *parent, const QString &title, const QList<QWidget *> &controls)
{
    auto *box = new QGroupBox(title, parent);
    // As wide as its controls: the page field's line edit would otherwise stretch the group.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    for (QWidget *control : controls)
        layout->addWidget(control);
    return box;
}

} // namespace

// The order counts: connectHandlers uses the widgets made by createControls, and nameControls also
// needs the menu items made by createMenu. All of them are plain pointers that those two steps
// fill in.
TCF_PreviewXE::TCF_PreviewXE(const FormatSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("CF_PreviewXE"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    createControls(settings);
    createMenu();
    connectHandlers();
    nameControls();
    agregar::ui::keepFocusVisible(this);
}

void TCF_PreviewXE::createControls(const FormatSettings &settings)
{
    B_Sair = toolButton(
        this, QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(this, QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
        QStyle::SP_FileDialogDetailedView);
    for (QToolButton *button : { B_Sair, B_Imprime })
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_PrimeiraPagina
        = toolButton(this, QString(), QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    B_PaginaAnterior
        = toolButton(this, QString(), QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    B_ProximaPagina
        = toolButton(this, QString(), QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    B_UltimaPagina
        = toolButton(this, QString(), QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);

    NumEdit1 = new TNumEdit(settings, this);
    NumEdit1->setAlignment(TNumEdit::taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(64);

    AdrockComboBox1 = new QComboBox(this);
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomEntry &entry : kZoomEntries)
        AdrockComboBox1->addItem(QString::fromUtf16(entry.caption));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(4, 4, 4, 4);
    toolbar->addWidget(B_Sair);
    toolbar->addWidget(B_Imprime);
    toolbar->addWidget(divider);
    toolbar->addWidget(group(this, QStringLiteral("Paginação"),
        { B_PrimeiraPagina, B_PaginaAnterior, NumEdit1, B_ProximaPagina, B_UltimaPagina }));
    toolbar->addWidget(group(this, QStringLiteral("Zoom"), { AdrockComboBox1 }));
    toolbar->addStretch();

    ppViewer1 = new ReportViewer(this);

    L_Status = new QLabel(QStringLiteral("..."), this);
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    L_Status->setContentsMargins(6, 2, 6, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    // The stretch gives the viewer the spare height; the toolbar and the status line keep their
    // own.
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(L_Status);
}

void TCF_PreviewXE::createMenu()
{
    PopupMenu1 = new QMenu(this);
    // The window holds the items too, so that their shortcuts act wherever the focus is.
    const auto item
        = [this](const QString &text, const QKeySequence &shortcut, const std::function<void()> &action) {
              QAction *menuItem = PopupMenu1->addAction(text);
              menuItem->setShortcut(shortcut);
              addAction(menuItem);
              connect(menuItem, &QAction::triggered, this, action);
              return menuItem;
          };
    mnImprime
        = item(QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_ImprimeClick(); });
    PopupMenu1->addSeparator();
    // The shortcut only puts the focus in the field; the jump comes with Enter or when the field
    // is left.
    mnIrParaPagina = item(QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G),
        [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    mnZoom = item(QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); });
    PopupMenu1->addSeparator();
    // As a shortcut of the window, Escape is taken before the dialog's own handling of the key and
    // closes through the same handler as the button.
    mnSair = item(QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), [this] { B_SairClick(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &position) { PopupMenu1->popup(mapToGlobal(position)); });
}

void TCF_PreviewXE::connectHandlers()
{
    connect(B_Sair, &QToolButton::clicked, this, &TCF_PreviewXE::B_SairClick);
    connect(B_Imprime, &QToolButton::clicked, this, &TCF_PreviewXE::B_ImprimeClick);
    connect(B_PrimeiraPagina, &QToolButton::clicked, ppViewer1, &ReportViewer::FirstPage);
    connect(B_PaginaAnterior, &QToolButton::clicked, ppViewer1, &ReportViewer::PriorPage);
    connect(B_ProximaPagina, &QToolButton::clicked, ppViewer1, &ReportViewer::NextPage);
    connect(B_UltimaPagina, &QToolButton::clicked, ppViewer1, &ReportViewer::LastPage);
    connect(NumEdit1, &TNumEdit::OnEnter, this, &TCF_PreviewXE::NumEdit1Enter);
    connect(NumEdit1, &TNumEdit::OnExit, this, &TCF_PreviewXE::NumEdit1Exit);
    // The filter shows the dialog the field's keys first, which is how they scroll the viewer
    // while the focus stays in the field.
    NumEdit1->installEventFilter(this);
    connect(ppViewer1, &ReportViewer::OnPageChange, this, &TCF_PreviewXE::ppViewer1PageChange);
    connect(ppViewer1, &ReportViewer::OnStatusChange, this, &TCF_PreviewXE::ppViewer1StatusChange);
    // activated is sent only for a choice made by the user, so setCurrentIndex in FormShow does
    // not run the handler.
    connect(AdrockComboBox1, &QComboBox::activated, this, &TCF_PreviewXE::AdrockComboBox1Change);
}

void TCF_PreviewXE::nameControls()
{
    const std::pair<QObject *, const char *> controls[]
        = { { B_Sair, "B_Sair" }, { B_Imprime, "B_Imprime" }, { B_PrimeiraPagina, "B_PrimeiraPagina" },
              { B_PaginaAnterior, "B_PaginaAnterior" }, { NumEdit1, "NumEdit1" },
              { B_ProximaPagina, "B_ProximaPagina" }, { B_UltimaPagina, "B_UltimaPagina" },
              { AdrockComboBox1, "AdrockComboBox1" }, { ppViewer1, "ppViewer1" }, { L_Status, "L_Status" },
              { PopupMenu1, "PopupMenu1" }, { mnImprime, "mnImprime" }, { mnIrParaPagina, "mnIrParaPagina" },
              { mnZoom, "mnZoom" }, { mnSair, "mnSair" } };
    for (const auto &[control, name] : controls)
        control->setObjectName(QLatin1String(name));
}

void TCF_PreviewXE::setReport(BandReport &report)
{
    ppViewer1->setReport(&report);
}

// Blocks until the window closes, and the viewer keeps the report's address, so the report has to
// live at least that long. No pages exist yet when exec starts.
void TCF_PreviewXE::Execute(BandReport &report)
{
    setReport(report);
    setWindowState(windowState() | Qt::WindowMaximized);
    exec();
}

void TCF_PreviewXE::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from the task bar is no new showing.
    if (!event->spontaneous())
        FormShow();
}

void TCF_PreviewXE::FormShow()
{
    // Cleared before the focus moves: a window shown a second time would otherwise find the flag
    // set and not produce the pages of its new report.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    // The page field holds the focus when the window opens, so entering it produces the pages.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_PreviewXE::NumEdit1Enter()
{
    if (Executed)
        return;
    agregar::ui::runShowingErrors(this, [this] {
        ppViewer1->PrintToDevices();
        // Set only once the pages are there: if PrintToDevices throws, this line is skipped and
        // the next entry into the field tries again. Later entries, such as the return from the
        // zoom list, keep the pages already produced.
        Executed = true;
    });
}

// Leaving the field confirms the number in it, as Enter does.
void TCF_PreviewXE::NumEdit1Exit()
{
    goToTypedPage();
}

// A value that is no integer raises ConversionError before GotoPage is reached, so the page stays.
// One outside the report is brought into range: 99 in a report of 5 pages shows page 5, and the
// viewer's page change signal then writes 5 over the 99, even if page 5 was already showing.
void TCF_PreviewXE::goToTypedPage()
{
    agregar::ui::runShowingErrors(
        this, [this] { ppViewer1->GotoPage(pageNumberOf(NumEdit1->Value(), m_settings)); });
}

bool TCF_PreviewXE::eventFilter(QObject *watched, QEvent *event)
{
    // The page field handles every key itself as well.
    if (watched == NumEdit1 && event->type() == QEvent::KeyPress)
        NumEdit1KeyDown(*static_cast<QKeyEvent *>(event));
    return QDialog::eventFilter(watched, event);
}

void TCF_PreviewXE::NumEdit1KeyDown(const QKeyEvent &event)
{
    QScrollBar &vertical = *ppViewer1->verticalScrollBar();
    QScrollBar &horizontal = *ppViewer1->horizontalScrollBar();
    // Only these three modifiers are compared, so Ctrl with the keypad's End still counts, while
    // Ctrl+Shift+End does not.
    const bool ctrlAlone = (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
        == Qt::ControlModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        goToTypedPage();
        break;
    case Qt::Key_PageUp:
        // A page that fits the window has a maximum of 0, so each press turns the page at once.
        // Going back lands at the bottom of the earlier page; the maximum is read after the turn,
        // since the new page may have another height.
        if (vertical.value() == 0) {
            ppViewer1->PriorPage();
            vertical.setValue(vertical.maximum());
        } else {
            // The scroll bar cuts the value off at 0: with a single step of 20, a press at 150
            // asks for -50 and lands on 0, and the next press turns the page.
            vertical.setValue(vertical.value() - 10 * vertical.singleStep());
        }
        break;
    case Qt::Key_PageDown:
        // The mirror of Page Up. NextPage leaves the scroll position alone, unlike GotoPage, so
        // the move to the top is made here.
        if (vertical.value() >= vertical.maximum()) {
            ppViewer1->NextPage();
            vertical.setValue(0);
        } else {
            vertical.setValue(vertical.value() + 10 * vertical.singleStep());
        }
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->LastPage();
        else
            vertical.setValue(vertical.maximum());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->FirstPage();
        else
            vertical.setValue(0);
        break;
    case Qt::Key_Left:
        horizontal.setValue(horizontal.value() - horizontal.singleStep());
        break;
    case Qt::Key_Right:
        horizontal.setValue(horizontal.value() + horizontal.singleStep());
        break;
    case Qt::Key_Up:
        vertical.setValue(vertical.value() - vertical.singleStep());
        break;
    case Qt::Key_Down:
        vertical.setValue(vertical.value() + vertical.singleStep());
        break;
    default:
        break;
    }
}

void TCF_PreviewXE::ppViewer1PageChange()
{
    NumEdit1->setValue(ppViewer1->AbsolutePageNo());
}

void TCF_PreviewXE::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->Status());
}

void TCF_PreviewXE::AdrockComboBox1Change(int index)
{
    const ZoomEntry &entry = kZoomEntries.at(size_t(index));
    // setZoomPercentage also switches the mode, so one call is enough in either case.
    if (entry.setting == ReportViewer::zsPercentage)
        ppViewer1->setZoomPercentage(entry.percentage);
    else
        ppViewer1->setZoomSetting(entry.setting);
    // With the focus back in the page field, its keys scroll the viewer again through the event
    // filter.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_PreviewXE::B_SairClick()
{
    close();
}

void TCF_PreviewXE::B_ImprimeClick()
{
    // Print reports failure by throwing, from the printer as from saving a PDF, so the call needs
    // this wrapper.
    agregar::ui::runShowingErrors(this, [this] { ppViewer1->Print(); });
}

} // namespace agregar::preview::ui
