/*
 * Checks that WholeFrameStyle shrinks a field's frame by one unit where display scaling would cut
 * off its right or bottom border, and leaves it alone elsewhere. The first tests call the
 * calculation, frameInsideArea, with a rectangle and the transform that places it on screen. The
 * last one paints a real line edit through the style and reads from a RecordingStyle which
 * rectangle arrived.
 */
#include "host/ui/WholeFrameStyle.h"
#include "support/RecordingStyle.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTransform>

using agregar::testing::RecordingStyle;
using agregar::ui::WholeFrameStyle;

class WholeFrameStyleTest : public QObject
{
    Q_OBJECT

    static QTransform placedAt(qreal scale, int x, int y)
    {
        return QTransform::fromScale(scale, scale) * QTransform::fromTranslate(x * scale, y * scale);
    }

private slots:
    // The fields measured on screen under Wine (Qt's windows platform): those whose border was
    // cut off, and neighbours that kept theirs.
    void framesStayInsideTheField_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QRect>("field");
        QTest::addColumn<QSize>("frame");
        QTest::newRow("125 %, right border cut: starts at .5, width .75")
            << 1.25 << QRect(402, 136, 103, 25) << QSize(102, 25);
        QTest::newRow("125 %, bottom border cut: starts at .5, height .75")
            << 1.25 << QRect(140, 10, 101, 23) << QSize(101, 22);
        QTest::newRow("125 %, whole: starts at .5, width .5")
            << 1.25 << QRect(402, 136, 102, 25) << QSize(102, 25);
        QTest::newRow("125 %, whole: starts at .25, width .75")
            << 1.25 << QRect(401, 137, 103, 25) << QSize(103, 25);
        QTest::newRow("175 %, right border cut") << 1.75 << QRect(142, 136, 101, 23) << QSize(100, 23);
        QTest::newRow("100 %") << 1.0 << QRect(402, 136, 103, 25) << QSize(103, 25);
    }

    void framesStayInsideTheField()
    {
        QFETCH(qreal, scale);
        QFETCH(QRect, field);
        QFETCH(QSize, frame);
        const QRect local(QPoint(0, 0), field.size());
        QCOMPARE(WholeFrameStyle::frameInsideArea(local, placedAt(scale, field.x(), field.y())),
            QRect(QPoint(0, 0), frame));
    }

    // At 150 % positions and sizes fall on whole or half device pixels, which both round alike.
    void framesAt150PercentAreLeftAlone()
    {
        // Starts of 0, 1.5, 3 and 4.5 device pixels meet widths of 150, 151.5, 153 and 154.5.
        for (int x = 0; x < 4; ++x) {
            for (int width = 100; width < 104; ++width) {
                const QRect field(0, 0, width, 23);
                QCOMPARE(WholeFrameStyle::frameInsideArea(field, placedAt(1.5, x, x)), field);
            }
        }
    }

    // The style hands the fitted rectangle to the style it wraps when a line edit paints.
    void aLineEditIsFramedInsideItself()
    {
        auto *recording = new RecordingStyle;
        // Declared before the field so that it outlives it, since setStyle does not take
        // ownership.
        WholeFrameStyle style(recording);
        QLineEdit field;
        field.setStyle(&style);
        field.resize(103, 25);
        QImage screen(QSize(700, 50) * 1.25, QImage::Format_ARGB32_Premultiplied);
        screen.setDevicePixelRatio(1.25);
        field.render(&screen, QPoint(402, 0));
        const QList<RecordingStyle::Primitive> panels = recording->drawnOf(QStyle::PE_PanelLineEdit);
        QVERIFY(!panels.isEmpty());
        QCOMPARE(panels.constFirst().rect, QRect(0, 0, 102, 25));

        recording->clear();
        field.render(&screen, QPoint(401, 0));
        // value(0) gives an empty rectangle if nothing was drawn, so the comparison fails without
        // an out-of-range access.
        QCOMPARE(recording->drawnOf(QStyle::PE_PanelLineEdit).value(0).rect, QRect(0, 0, 103, 25));
    }
};

QTEST_MAIN(WholeFrameStyleTest)
#include "test_whole_frame_style.moc"
