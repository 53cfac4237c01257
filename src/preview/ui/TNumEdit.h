#pragma once

#include "base/FormatSettings.h"

#include <QLineEdit>

namespace agregar::preview::ui {

// A single-line field for one number with a fixed count of decimals. Typed characters are
// filtered, the minus key toggles the sign, and the field shows its value formatted while it does
// not have the focus. With a range set, the focus does not leave while the value lies outside it.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(int Decimals READ Decimals WRITE setDecimals)
    Q_PROPERTY(double MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(bool ShowSeparator READ ShowSeparator WRITE setShowSeparator)
    Q_PROPERTY(double Value READ Value WRITE setValue)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TNumEdit(const FormatSettings &settings, QWidget *parent = nullptr);

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment alignment);
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals); // 0 to 255
    // Both 0: no range check.
    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    // The text is the only store of the number.
    double Value() const;
    void setValue(double value);

signals:
    void OnEnter();
    void OnExit();
    // The focus was about to leave with the value outside the range; without a receiver the field beeps.
    void OnOutOfRange(agregar::preview::ui::TNumEdit *sender);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    long double exactValue() const;
    bool inRange() const;
    void rewriteText(const QString &text);
    bool fitsVisibleWidth(const QString &text) const;
    void paintFormattedValue();

    FormatSettings m_settings;
    TAlignment m_alignment = taRightJustify;
    int m_decimals = 2;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_showSeparator = true;
    // The field is its window's focused control: a focus that only left with the window or a
    // popup and came back is no new enter.
    bool m_entered = false;
    bool m_selectAllOnPress = false;
};

} // namespace agregar::preview::ui
