/*
 * Keeps one number as the text of a line edit: Value reads it back out of the text at each call,
 * and setValue and setDecimals write it in again. A key press is turned into a character, run
 * through the numedit rules on a snapshot of text and caret, and the outcome is applied to the
 * field. With the focus the field paints as a plain line edit; without it the formatted value is
 * painted instead and the text stays as it is. m_entered ties the focus handlers together, so that
 * OnEnter and OnExit mark real arrivals and departures and not window switches.
 */
#include "preview/ui/TNumEdit.h"

#include "preview/NumEditRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>

namespace agregar::preview::ui {
namespace {

// The edit control's own space between its frame and the text.
constexpr int kHorizontalMargin = 2;

Qt::Alignment qtAlignment(TNumEdit::TAlignment alignment)
{
    switch (alignment) {
    case TNumEdit::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TNumEdit::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    // Leaves the switch for the common return, so any value outside the enum is right-aligned too.
    case TNumEdit::taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The character a key press types, as the editing rules see it; null for keys that only edit or
// move (Delete, arrows, Tab, Escape, other Ctrl combinations), which the edit control handles.
QChar typedCharacter(const QKeyEvent &event)
{
    // Matched by key code alone, so Backspace with Ctrl held also counts as a plain backspace.
    // Return never reaches QLineEdit, which therefore does not emit returnPressed.
    switch (event.key()) {
    case Qt::Key_Backspace:
        return QChar(numedit::kBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    default:
        break;
    }
    // The clipboard keys must be matched before the modifier test below, which would turn Ctrl+C
    // into null.
    if (event.matches(QKeySequence::Copy))
        return QChar(numedit::kCopy);
    if (event.matches(QKeySequence::Paste))
        return QChar(numedit::kPaste);
    if (event.matches(QKeySequence::Cut))
        return QChar(numedit::kCut);
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    const QString text = event.text();
    return text.size() == 1 && text.at(0).isPrint() ? text.at(0) : QChar();
}

bool isWindowOrPopupSwitch(const QFocusEvent &event)
{
    return event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason;
}

} // namespace

// Calls the base setAlignment directly, because the class's own setter returns early when the
// value equals the default already in m_alignment.
TNumEdit::TNumEdit(const FormatSettings &settings, QWidget *parent)
    : QLineEdit(parent)
    , m_settings(settings)
{
    QLineEdit::setAlignment(qtAlignment(m_alignment));
}

void TNumEdit::setAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    QLineEdit::setAlignment(qtAlignment(alignment));
    if (hasFocus())
        selectAll();
}

void TNumEdit::setDecimals(int decimals)
{
    // The value is read from the old text and written with the new count. Digits dropped this way
    // are gone: going from 2 decimals to 0 and back does not restore them.
    m_decimals = std::clamp(decimals, 0, 255);
    rewriteText(numedit::fixedText(exactValue(), m_decimals, m_settings.decimalSeparator));
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == m_showSeparator)
        return;
    m_showSeparator = show;
    update();
}

double TNumEdit::Value() const
{
    return double(exactValue());
}

long double TNumEdit::exactValue() const
{
    return numedit::readValue(text(), m_settings.decimalSeparator);
}

void TNumEdit::setValue(double value)
{
    rewriteText(numedit::fixedText(value, m_decimals, m_settings.decimalSeparator));
}

void TNumEdit::rewriteText(const QString &text)
{
    setText(text);
    if (hasFocus())
        selectAll();
    update();
}

bool TNumEdit::inRange() const
{
    // Two zeros mean no range, so a field cannot be limited to 0 alone. With 0 and 10 the check
    // applies, and both ends are allowed.
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const long double value = exactValue();
    return m_minValue <= value && value <= m_maxValue;
}

bool TNumEdit::event(QEvent *event)
{
    // The window's shortcuts win over the field's own editing keys (Ctrl+Z, Esc...), as the
    // host's menu shortcuts do.
    if (event->type() == QEvent::ShortcutOverride) {
        // Leaving the override unclaimed lets Qt look for a matching shortcut first. If there is
        // none, the key still arrives in keyPressEvent.
        event->ignore();
        return false;
    }
    return QLineEdit::event(event);
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QChar typed = typedCharacter(*event);
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    // With a selection the caret may stand at its far end, so its start is passed: "123" with "23"
    // selected by dragging right has the cursor at 3 but gives 1.
    const numedit::EditState before { text(), hasSelectedText() ? selectionStart() : cursorPosition(),
        selectionLength() };
    const numedit::KeyResult result
        = numedit::typeCharacter(before, typed, m_decimals, m_settings.decimalSeparator);
    if (result.beep)
        QApplication::beep();
    // Without horizontal scrolling the field takes no more text than it can show.
    if (result.state.text.size() > before.text.size() && !fitsVisibleWidth(result.state.text))
        return;
    // The text goes in before the caret, since setText moves the cursor to the end. Unchanged text
    // is not set again, which would clear the undo history.
    if (result.state != before) {
        if (result.state.text != before.text)
            setText(result.state.text);
        setCursorPosition(result.state.caret);
    }
    if (result.clipboardCommand == numedit::kCopy)
        copy();
    else if (result.clipboardCommand == numedit::kPaste)
        paste();
    else if (result.clipboardCommand == numedit::kCut)
        cut();
}

bool TNumEdit::fitsVisibleWidth(const QString &text) const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The same rectangle paintFormattedValue draws in. With 100 pixels of contents, text up to 96
    // wide fits.
    const QRect contents
        = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    return fontMetrics().horizontalAdvance(text) <= contents.width() - 2 * kHorizontalMargin;
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A click gives the focus first and delivers the press afterwards, which would undo the
    // selection made here. The flag lets mousePressEvent select again.
    m_selectAllOnPress = event->reason() == Qt::MouseFocusReason;
    if (m_entered)
        return;
    m_entered = true;
    setText(numedit::fixedText(exactValue(), m_decimals, m_settings.decimalSeparator));
    emit OnEnter();
    // Selected after the signal, so text set by a directly connected slot is selected as well.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_selectAllOnPress = false;
    // Without an open enter there is nothing to check or report, and a window or popup switch
    // leaves the enter open.
    if (!m_entered || isWindowOrPopupSwitch(*event))
        return;
    if (!inRange()) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
            emit OnOutOfRange(this);
        else
            QApplication::beep();
        // Runs even if the slot has corrected the value, as the range is not tested again here.
        // m_entered is still true, so the returning focus emits no second OnEnter.
        setFocus(Qt::OtherFocusReason);
        selectAll();
        // A field being hidden or disabled cannot keep the focus: it has left after all.
        m_entered = hasFocus();
        return;
    }
    m_entered = false;
    update();
    emit OnExit();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    const bool selectAllAfter = m_selectAllOnPress && event->button() == Qt::LeftButton;
    // Any button uses up the flag, so only the press that brought the focus can select everything.
    m_selectAllOnPress = false;
    QLineEdit::mousePressEvent(event);
    if (selectAllAfter)
        selectAll();
}

void TNumEdit::hideEvent(QHideEvent *event)
{
    // Shown again, the field is entered anew.
    m_entered = false;
    QLineEdit::hideEvent(event);
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus())
        QLineEdit::paintEvent(event);
    else
        paintFormattedValue();
}

void TNumEdit::paintFormattedValue()
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents
        = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const long double value = exactValue();
    const QString shown = m_showSeparator
        ? numedit::numberText(value, m_decimals, m_settings)
        : numedit::fixedText(value, m_decimals, m_settings.decimalSeparator);
    const int textWidth = fontMetrics().horizontalAdvance(shown);
    // The alignment is worked out here by hand. Centred, contents from 0 to 99 and text 40 wide
    // give (0 + 99 + 1 - 40) / 2 = 30, which leaves 30 pixels on either side.
    int left = contents.left() + kHorizontalMargin;
    if (m_alignment == taRightJustify)
        left = contents.right() - textWidth - kHorizontalMargin;
    else if (m_alignment == taCenter)
        left = (contents.left() + contents.right() + 1 - textWidth) / 2;
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter.drawText(
        QRect(left, contents.top(), textWidth, contents.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace agregar::preview::ui
