/*
 * Tests how running work and a database statement treat events that wait in the queue. Each test
 * posts keys, clicks or a callback first, then calls a pulse or runs a long statement, and checks
 * what was delivered, dropped or turned into WorkCancelled. One database and session are shared by
 * the whole class, while the window with its field and button is rebuilt for each test. Events are
 * served in a test only while a WindowServing object is alive, so its scope and that of LongWork
 * decide what each check sees.
 */
#include "base/AgregarError.h"
#include "base/LongWork.h"
#include "db/SqlStatement.h"
#include "host/TGlobal_Library.h"
#include "host/ui/WindowServing.h"
#include "support/ErpFixture.h"
#include "support/PostedInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace agregar;
using agregar::testing::ErpFixture;
using agregar::testing::postClick;
using agregar::testing::postKey;
using agregar::testing::WhenDelivered;

namespace {

// A million rows joined and counted inside the database: one row comes back, at the end, so no
// row is read while it runs.
const QStringList kLongCount = { "SELECT count(*) AS N FROM NUMEROS a, NUMEROS b" };
// With NUMEROS holding 1 to 1000, the condition keeps 100 rows of b for each of the 1000 rows of
// a, so 100000 rows are written.
const QStringList kLongInsert = { "INSERT INTO COPIA SELECT a.N FROM NUMEROS a, NUMEROS b WHERE b.N <= 100" };

} // namespace

// Long work serves the windows as a modal loop does, with the user's input dropped, Esc aside.
class LongWorkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ErpFixture> fixture;
    // Declared after the fixture that opens it, so it is also destroyed first if cleanupTestCase
    // does not run.
    std::unique_ptr<TGlobal_Library> library;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, as is the button: both pointers dangle between
    // cleanup and the next init.
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
    int clicks = 0;

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ErpFixture>();
        fixture->exec("CREATE TABLE NUMEROS (N INTEGER)");
        fixture->exec("CREATE TABLE COPIA (N INTEGER)");
        // The recursion starts at 1 and adds one while n < 1000, so it ends with 1000 rows; joined
        // with itself the table gives the 1000000 that the count test expects.
        fixture->exec("INSERT INTO NUMEROS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                      "WHERE n < 1000) SELECT n FROM c");
        library = fixture->openSession("1");
    }

    void init()
    {
        // Every pulse is due: what a pulse does no longer depends on the machine's speed.
        LongWork::setIntervals(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        button = new QPushButton("OK", window.get());
        layout->addWidget(field);
        layout->addWidget(button);
        clicks = 0;
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // Deletes the field and button too. The intervals are static settings, so they are put
        // back for code that runs after this test.
        window.reset();
        LongWork::setIntervals(LongWork::kProgressEvery, LongWork::kServeEvery);
    }

    void cleanupTestCase()
    {
        // The session goes before the fixture it was opened from.
        library.reset();
        fixture.reset();
    }

    void inputIsDroppedWhileOtherEventsAreServed()
    {
        bool delivered = false;
        {
            const ui::WindowServing serving;
            const LongWork work;
            postKey(field, Qt::Key_X, "x");
            postClick(button);
            const WhenDelivered other([&delivered] { delivered = true; });
            // With zero intervals this single call must serve the queue: the callback runs, while
            // the key and the click posted before it are discarded rather than kept for later.
            LongWork::pulse();
            QVERIFY(delivered);
            QCOMPARE(field->text(), "");
            QCOMPARE(clicks, 0);
        }
        // Once the work is over, input reaches the window again.
        postKey(field, Qt::Key_Y, "y");
        postClick(button);
        QCoreApplication::processEvents();
        QCOMPARE(field->text(), "y");
        QCOMPARE(clicks, 1);
    }

    void escapeStopsOnlyWorkThatMayBeCancelled_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<bool>("refusedLater");
        QTest::addColumn<bool>("stops");
        QTest::newRow("cancellable") << true << false << true;
        QTest::newRow("not cancellable") << false << false << false;
        // Permission is given at construction and withdrawn before Esc is posted, so the pulse
        // must not throw.
        QTest::newRow("cancel refused since") << true << true << false;
    }

    void escapeStopsOnlyWorkThatMayBeCancelled()
    {
        QFETCH(bool, cancellable);
        QFETCH(bool, refusedLater);
        QFETCH(bool, stops);
        const ui::WindowServing serving;
        LongWork work(cancellable ? LongWork::Cancel::Allowed : LongWork::Cancel::Refused);
        if (refusedLater)
            work.refuseCancel();
        postKey(field, Qt::Key_Escape);
        bool stopped = false;
        try {
            LongWork::pulse();
        } catch (const WorkCancelled &) {
            stopped = true;
        }
        QCOMPARE(stopped, stops);
    }

    void withoutServingWindowsNothingIsServed()
    {
        const LongWork work(LongWork::Cancel::Allowed);
        bool delivered = false;
        const WhenDelivered other([&delivered] { delivered = true; });
        postKey(field, Qt::Key_Escape);
        // Esc is waiting and cancelling is allowed, yet without a WindowServing the pulse neither
        // delivers the callback nor throws; an exception here would fail the test.
        LongWork::pulse();
        QVERIFY(!delivered);
    }

    // The statement returns its one row at its end: only the database's own pulses serve meanwhile,
    // and while they do, the connection takes no other statement.
    void aLongStatementServesTheWindowsFromInside()
    {
        const ui::WindowServing serving;
        const LongWork work;
        bool delivered = false;
        QString nested;
        // Runs inside count.open(), on the same connection. The refusal is caught here so that it
        // doesn't unwind through event delivery, and its text is kept; nested stays empty if the
        // second statement is accepted.
        const WhenDelivered during([&] {
            delivered = true;
            try {
                db::SqlStatement other(library->DBXConnection(), { "SELECT 1 AS X FROM DUAL" });
                other.open();
            } catch (const DatabaseError &error) {
                nested = error.text();
            }
        });
        db::SqlStatement count(library->DBXConnection(), kLongCount);
        count.open();
        QVERIFY(delivered);
        QCOMPARE(nested, "O banco de dados está ocupado com outro comando.");
        QCOMPARE(count.value("N").toInt(), 1000000);
    }

    void escapeStopsAReadingStatementButNoWrite()
    {
        const ui::WindowServing serving;
        {
            // The inner scope ends the first work and its cancelled statement before the second
            // work starts.
            const LongWork work(LongWork::Cancel::Allowed);
            postKey(field, Qt::Key_Escape);
            db::SqlStatement count(library->DBXConnection(), kLongCount);
            QVERIFY_THROWS_EXCEPTION(WorkCancelled, count.open());
        }
        const LongWork work(LongWork::Cancel::Allowed);
        postKey(field, Qt::Key_Escape);
        db::SqlStatement insert(library->DBXConnection(), kLongInsert);
        insert.execute();
        QCOMPARE(fixture->scalar("SELECT count(*) FROM COPIA").toInt(), 100000);
        // The insert ran to its end with all its rows despite the Esc, but the request isn't lost:
        // the next pulse outside the statement throws.
        QVERIFY_THROWS_EXCEPTION(WorkCancelled, LongWork::pulse());
    }
};

QTEST_MAIN(LongWorkTest)
#include "test_long_work.moc"
