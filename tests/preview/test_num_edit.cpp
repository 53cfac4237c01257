/*
 * Drives a numeric field in a real window with keys and clicks, and checks its text, selection,
 * focus and signals. init builds a new window for each test, with a plain line edit beside the
 * field that holds the focus at first, so that a test can enter and leave the field. The typing
 * rules are checked one by one in test_num_edit_rules.cpp; here a few of them go through the
 * widget.
 */
#include "preview/ui/TNumEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace agregar;
using agregar::preview::ui::TNumEdit;

class NumEditTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // The window owns both widgets, so these pointers are valid only between init and cleanup.
    TNumEdit *field = nullptr;
    QLineEdit *other = nullptr;

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Made before field because Tab follows the order of creation: it leads from other to
        // field, and from field round to other again.
        other = new QLineEdit(window.get());
        field = new TNumEdit(FormatSettings::brazilian(), window.get());
        layout->addWidget(other);
        layout->addWidget(field);
        window->show();
        // Focus needs an active window; if this fails, the test itself is not run.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        other->setFocus();
    }

    void cleanup() { window.reset(); }

    void typedKeysFollowTheEditingRules()
    {
        field->setFocus();
        // Entering selects the whole text, so the first key typed replaces the zero.
        QCOMPARE(field->selectedText(), QString("0,00"));
        // The full stop types a comma, and the 5 is refused because two decimals are already
        // there.
        QTest::keyClicks(field, "12.345");
        QCOMPARE(field->text(), QString("12,34"));
        QCOMPARE(field->Value(), 12.34);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString("12,3"));
        // Left takes the caret from 4 to 3, before the last digit. The sign added in front pushes
        // it back to 4, so it stays before that digit.
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Minus);
        QCOMPARE(field->text(), QString("-12,3"));
        QCOMPARE(field->cursorPosition(), 4);
        QTest::keyClick(field, Qt::Key_Home);
        // Home puts the caret before the sign, where a digit is refused; the letter is refused
        // anywhere.
        QTest::keyClicks(field, "7a");
        QCOMPARE(field->text(), QString("-12,3"));
        // Delete is the edit control's own: it may take the sign away.
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QString("12,3"));
    }

    void enteringRewritesTheTextAndSelectsIt()
    {
        field->setDecimals(2);
        // Entering reads this as 1234.5 and writes it back with two decimals and no thousands
        // separator.
        field->setText("1.234,5");
        QSignalSpy entered(field, &TNumEdit::OnEnter);
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QString("1234,50"));
        QCOMPARE(field->selectedText(), QString("1234,50"));
        QCOMPARE(entered.count(), 1);
        // The text stays as typed when the focus leaves; only the display is formatted.
        QTest::keyClicks(field, "7");
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(other->hasFocus());
        QCOMPARE(field->text(), QString("7"));
    }

    void rangeCheckOnLeaving_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("keepsFocus");
        QTest::newRow("above the range") << 1.0 << 10.0 << "11" << true << true;
        QTest::newRow("above the range, beep") << 1.0 << 10.0 << "11" << false << true;
        QTest::newRow("below the range") << 1.0 << 10.0 << "0,5" << true << true;
        QTest::newRow("inside the range") << 1.0 << 10.0 << "5" << true << false;
        QTest::newRow("on the bound") << 1.0 << 10.0 << "10" << true << false;
        // A maximum of 0 is a real bound while the minimum is 1, so no value fits. The check is
        // off when both are 0, as in the next row.
        QTest::newRow("maximum 0 refuses all") << 1.0 << 0.0 << "5" << true << true;
        QTest::newRow("no range") << 0.0 << 0.0 << "-999" << true << false;
    }

    void rangeCheckOnLeaving()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QString, text);
        QFETCH(bool, receiver);
        QFETCH(bool, keepsFocus);
        field->setMinValue(minimum);
        field->setMaxValue(maximum);
        QSignalSpy exited(field, &TNumEdit::OnExit);
        QList<TNumEdit *> outOfRange;
        // Connected in some rows only, because the field must keep the focus whether or not anyone
        // listens.
        if (receiver)
            connect(field, &TNumEdit::OnOutOfRange, this, [&](TNumEdit *sender) { outOfRange << sender; });
        // The focus comes first because entering rewrites the text: "11" set earlier would become
        // "11,00" and no longer match the row.
        field->setFocus();
        field->setText(text);

        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->hasFocus(), keepsFocus);
        QCOMPARE(other->hasFocus(), !keepsFocus);
        QCOMPARE(exited.count(), keepsFocus ? 0 : 1);
        QCOMPARE(outOfRange, receiver && keepsFocus ? QList<TNumEdit *> { field } : QList<TNumEdit *> {});
        if (keepsFocus) {
            QCOMPARE(field->selectedText(), text);
            QCOMPARE(field->text(), text);
        }
    }

    void clickIntoTheFieldSelectsAll()
    {
        field->setValue(12.5);
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QVERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QString("12,50"));
        // The field already has the focus, so this click is an ordinary one and drops the
        // selection.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QVERIFY(field->selectedText().isEmpty());
    }

    void textStopsAtTheVisibleWidth()
    {
        // Without decimals, the limit on decimal digits plays no part, and only the width can stop
        // the typing.
        field->setDecimals(0);
        field->setFixedWidth(60);
        field->setFocus();
        QTest::keyClicks(field, "12345678901234567890");
        // Loose bounds, since the number of digits that fit depends on the font.
        QVERIFY(field->text().size() > 2);
        QVERIFY2(field->text().size() < 20, qPrintable(field->text()));
        QVERIFY(QString("12345678901234567890").startsWith(field->text()));
    }

    void unfocusedDisplayScreenshot()
    {
        auto *plain = new TNumEdit(FormatSettings::brazilian(), window.get());
        window->layout()->addWidget(plain);
        plain->show();
        field->setValue(1234.5);
        plain->setValue(1234.5);
        plain->setShowSeparator(false);
        plain->setAlignment(TNumEdit::taCenter);
        // Both fields must be without the focus to be pictured in their display form.
        other->setFocus();
        QDir().mkpath(AGREGAR_BINARY_DIR "/screenshots");
        QVERIFY(window->grab().save(AGREGAR_BINARY_DIR "/screenshots/num_edit_unfocused.png"));
        // The thousands separator belongs to the display only and does not enter the text.
        QCOMPARE(field->text(), QString("1234,50"));
    }
};

QTEST_MAIN(NumEditTest)
#include "test_num_edit.moc"
