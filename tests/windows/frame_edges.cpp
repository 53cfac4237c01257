// Line edits and combo boxes at every fractional position and size a scale factor can give, on
// Qt's real windows platform, drawn by the module's style: the window is read back from the screen
// and each field's four borders must show. Run by scripts/windows/test.sh under Wine at 125 % and
// 150 % (QT_SCALE_FACTOR, WINEQT_SCALE_FACTOR under Wine).
//
//   frame_edges PICTURE.png [--estilo-do-qt]
//
// Exit 0 when every border shows, 1 otherwise, each missing one named. --estilo-do-qt draws with
// Qt's style alone, which loses some at 125 %: the check is seen to catch the fault.
#include "host/ui/WholeFrameStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

// A border is darker than the field's white and the window's grey around it.
bool darkIn(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 215)
                return true;
        }
    }
    return false;
}

// The borders of one field missing from the picture. The field paints the device pixels its
// corners round to; a border is looked for, halfway along its side, in the three outermost of them
// (a frame kept inside the field may stand one pixel in).
QStringList missingBorders(const QImage &image, const QRect &field, qreal scale)
{
    const int left = qRound(field.left() * scale);
    const int top = qRound(field.top() * scale);
    const int right = qRound((field.right() + 1) * scale) - 1;
    const int bottom = qRound((field.bottom() + 1) * scale) - 1;
    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    QStringList missing;
    if (!darkIn(image, QRect(QPoint(left, midY), QPoint(left + 2, midY))))
        missing << QStringLiteral("left");
    if (!darkIn(image, QRect(QPoint(right - 2, midY), QPoint(right, midY))))
        missing << QStringLiteral("right");
    if (!darkIn(image, QRect(QPoint(midX, top), QPoint(midX, top + 2))))
        missing << QStringLiteral("top");
    if (!darkIn(image, QRect(QPoint(midX, bottom - 2), QPoint(midX, bottom))))
        missing << QStringLiteral("bottom");
    return missing;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool qtStyleAlone = arguments.value(1) == QStringLiteral("--estilo-do-qt");
    if (arguments.isEmpty() || arguments.size() != (qtStyleAlone ? 2 : 1)) {
        out << "uso: frame_edges PICTURE.png [--estilo-do-qt]\n";
        return 2;
    }
    if (!qtStyleAlone)
        agregar::ui::useWholeFrameStyle();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bordas"));
    // Positions and sizes whose remainders by 4 logical pixels come in every pairing: at 125 % their
    // device pixels end in .0, .25, .5 and .75, at 150 % in .0 and .5.
    QList<QWidget *> fields;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QPoint at(10 + row + 130 * column, 10 + 63 * row);
            const QSize size(100 + column, 22 + column);
            auto *edit = new QLineEdit(QStringLiteral("Planilha"), &window);
            edit->setGeometry(QRect(at, size));
            auto *combo = new QComboBox(&window);
            combo->addItem(QStringLiteral("(01) Empresa"));
            combo->setGeometry(QRect(at + QPoint(0, 29), size));
            fields << edit << combo;
        }
    }
    window.resize(540, 280);
    window.show();
    // The emulated system paints slowly: the picture is taken once the window is on screen and
    // has had a second more.
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    for (int turn = 0; turn < 10; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
    const qreal scale = window.devicePixelRatio();
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    image.save(arguments.constFirst());
    out << "escala " << scale << (qtStyleAlone ? ", estilo do Qt" : ", estilo do módulo") << ", imagem "
        << image.width() << "x" << image.height() << "\n";
    int missing = 0;
    for (QWidget *field : std::as_const(fields)) {
        const QStringList borders = missingBorders(image, field->geometry(), scale);
        if (borders.isEmpty())
            continue;
        ++missing;
        const QRect at = field->geometry();
        out << field->metaObject()->className() << " em " << at.x() << "," << at.y() << " " << at.width()
            << "x" << at.height() << ": falta a borda " << borders.join(QStringLiteral(", ")) << "\n";
    }
    out << missing << " de " << fields.size() << " campos com borda faltando\n";
    return missing == 0 ? 0 : 1;
}
