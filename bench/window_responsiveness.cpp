// Usage: AGREGAR_PASSWORD=P bench_window_responsiveness DB USER COMPANY FIRST_DAY LAST_DAY FOLDER
//        (days as dd/mm/yyyy)
// Exports a company's period through the export window, as a clerk pressing "Exportar" would, and
// measures how long the window system went unserved: a timer due every millisecond notes each
// turn of the event loop, and the longest gap between two turns from the press to the closing
// message is printed, with the run's own length, how many gaps passed 100 ms, and the longest
// stretch of processor time between two turns (what the module itself spent, whatever the load). Questions
// are answered Yes; any box other than the closing success message fails the run.

#include "base/AgregarError.h"
#include "erp/EmbeddedSession.h"
#include "export/ui/TF_ApuracaoAgregarCarnes.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "host/ui/MessageBoxes.h"
#include "host/ui/OptionalDateEdit.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <QTimer>
#include <ctime>
#include <functional>

using namespace agregar;

namespace {

class AnsweringBoxes : public ui::MessageBoxes
{
public:
    AnsweringBoxes() { install(this); }
    ~AnsweringBoxes() override { install(nullptr); }
    AnsweringBoxes(const AnsweringBoxes &) = delete;
    AnsweringBoxes &operator=(const AnsweringBoxes &) = delete;

    QStringList shown;

    bool askYesNo(QWidget *, const QString &) override { return true; }
    void show(QWidget *, Kind, const QString &text) override { shown << text; }
};

// The turns of the event loop, as the moments a timer due every millisecond fired, each with the
// processor time the thread had used and the progress caption then shown. On a busy machine the
// wall-clock gaps include the time the thread waited for a processor; the processor-time gaps do
// not.
class LoopTurns
{
public:
    explicit LoopTurns(std::function<QString()> caption)
        : m_caption(std::move(caption))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_clock.start();
        m_timer.start();
    }

    void begin()
    {
        m_turns.clear();
        note();
    }
    void end() { note(); }

    // The longest gap, in milliseconds, and the caption shown when it ended.
    std::pair<qint64, QString> longestGap() const { return longest(&Turn::wall); }
    std::pair<qint64, QString> longestProcessorGap() const { return longest(&Turn::processor); }
    qsizetype gapsOver(qint64 ms) const
    {
        qsizetype over = 0;
        for (qsizetype i = 1; i < m_turns.size(); ++i)
            over += m_turns.at(i).wall - m_turns.at(i - 1).wall > ms * 1000000;
        return over;
    }
    qint64 lengthMs() const { return (m_turns.constLast().wall - m_turns.constFirst().wall) / 1000000; }
    qsizetype count() const { return m_turns.size() - 2; }

private:
    struct Turn
    {
        qint64 wall;
        qint64 processor;
        QString caption;
    };

    void note()
    {
        timespec used {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
        m_turns.append(
            { m_clock.nsecsElapsed(), qint64(used.tv_sec) * 1000000000 + used.tv_nsec, m_caption() });
    }

    std::pair<qint64, QString> longest(qint64 Turn::*clock) const
    {
        std::pair<qint64, QString> found { 0, QString() };
        for (qsizetype i = 1; i < m_turns.size(); ++i) {
            const qint64 gap = m_turns.at(i).*clock - m_turns.at(i - 1).*clock;
            if (gap > found.first)
                found = { gap, m_turns.at(i).caption };
        }
        found.first /= 1000000;
        return found;
    }

    std::function<QString()> m_caption;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Turn> m_turns;
};

template <typename Widget> Widget *child(QWidget &window, const char *name)
{
    auto *widget = window.findChild<Widget *>(QString::fromLatin1(name));
    if (!widget)
        throw AgregarError(QStringLiteral("the window has no %1").arg(QString::fromLatin1(name)));
    return widget;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    erp::registerEmbeddedSession();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString dateFormat = QStringLiteral("dd/MM/yyyy");
    const QDate first = args.size() == 7 ? QDate::fromString(args.at(4), dateFormat) : QDate();
    const QDate last = args.size() == 7 ? QDate::fromString(args.at(5), dateFormat) : QDate();
    if (!first.isValid() || !last.isValid()) {
        err << "usage: AGREGAR_PASSWORD=P bench_window_responsiveness DB USER COMPANY FIRST_DAY LAST_DAY "
               "FOLDER\n";
        return 2;
    }
    try {
        TGlobal_Library library;
        library.DBSyncXE(ParameterBlock::fromAnsi(ParameterBlock::build(
            {
                { QStringLiteral("SERVER NAME"), args.at(1) },
                { QStringLiteral("USER NAME"), args.at(2) },
                { QStringLiteral("PASSWORD"), qEnvironmentVariable("AGREGAR_PASSWORD") },
                { QStringLiteral("DEFAULT COMPANY"), args.at(3) },
            })
                                                      .constData()));
        AnsweringBoxes boxes;
        exporting::ui::TF_ApuracaoAgregarCarnes window(library);
        window.show();
        child<ui::OptionalDateEdit>(window, "cxDataInicial")->setValue(first);
        child<ui::OptionalDateEdit>(window, "cxDataFinal")->setValue(last);
        child<QLineEdit>(window, "cxbtneditSalvar")->setText(QDir::toNativeSeparators(args.at(6)));
        QAction *exportar = child<QAction>(window, "btnExportar");

        const QLabel *panel = child<QLabel>(window, "pnlGerandoArquivo");
        LoopTurns turns(
            [panel] { return panel->isVisible() ? panel->text() : QStringLiteral("(sem aviso)"); });
        QTimer::singleShot(50, &window, [&] {
            turns.begin();
            exportar->trigger();
            turns.end();
            app.quit();
        });
        app.exec();
        if (boxes.shown != QStringList { QStringLiteral("Arquivos gerados com sucesso!") }) {
            err << "the run did not succeed: " << boxes.shown.join(QStringLiteral(" | ")) << '\n';
            return 1;
        }
        const auto [gap, during] = turns.longestGap();
        const auto [processorGap, processorDuring] = turns.longestProcessorGap();
        out << "longest gap: " << gap << " ms\n";
        out << "run: " << turns.lengthMs() << " ms, " << turns.count() << " turns of the event loop, "
            << turns.gapsOver(100) << " gaps over 100 ms\n";
        out << "longest gap ended under: " << during << '\n';
        out << "longest processor time between two turns: " << processorGap
            << " ms, under: " << processorDuring << '\n';
    } catch (const AgregarError &error) {
        err << error.text() << '\n';
        return 1;
    }
    return 0;
}
