#include "base/AgregarError.h"
#include "host/ui/MessageBoxes.h"
#include "support/QtPortuguese.h"
#include "support/Screenshots.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <new>
#include <optional>

using namespace agregar;
using agregar::testing::saveScreenshot;

// The real boxes, as a clerk sees them: titled by their window, with Qt's buttons in Portuguese.
class MessageBoxesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTranslator> portuguese;

private slots:
    void initTestCase() { portuguese = agregar::testing::installQtPortuguese(); }

    void titleIsTheWindowsCaption_data()
    {
        QTest::addColumn<QString>("caption"); // of the window; "-" for no window at all
        QTest::addColumn<bool>("fromAField"); // the box is raised from a field inside the window
        QTest::addColumn<QString>("title");
        QTest::newRow("no window") << "-" << false << "AGREGAR-RS";
        QTest::newRow("the window itself")
            << "Exportação Arquivo Agregar Carnes RS" << false << "Exportação Arquivo Agregar Carnes RS";
        QTest::newRow("a field of the window")
            << "Configuração Produtos AGREGAR-RS" << true << "Configuração Produtos AGREGAR-RS";
        QTest::newRow("a window without caption") << "  " << false << "AGREGAR-RS";
    }

    void titleIsTheWindowsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(bool, fromAField);
        QFETCH(QString, title);
        QWidget window;
        window.setWindowTitle(caption);
        auto *field = new QLineEdit(&window);
        QWidget *parent = caption == "-" ? nullptr : fromAField ? static_cast<QWidget *>(field) : &window;
        const auto question
            = ui::createQuestionBox(parent, "Deseja gerar os arquivos de exportação marcados?");
        QCOMPARE(question->windowTitle(), title);
        for (const auto kind : { ui::MessageBoxes::Kind::Warning, ui::MessageBoxes::Kind::Information,
                 ui::MessageBoxes::Kind::Error })
            QCOMPARE(ui::createMessageBox(parent, kind, "Nenhum arquivo foi gerado!")->windowTitle(), title);
    }

    // A box is as wide as its title in bold with the title bar's icon and three buttons beside it
    // (40 px each at least): a narrower one has its title cut in the middle by the window system.
    void boxIsWideEnoughForItsTitle_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("question");
        QTest::newRow("export, a message") << "Exportação Arquivo Agregar Carnes RS" << false;
        QTest::newRow("export, a question") << "Exportação Arquivo Agregar Carnes RS" << true;
        QTest::newRow("import") << "Importação Produtos AGREGAR Carnes RS" << false;
    }

    void boxIsWideEnoughForItsTitle()
    {
        QFETCH(QString, caption);
        QFETCH(bool, question);
        QWidget window;
        window.setWindowTitle(caption);
        const auto box = question ? ui::createQuestionBox(&window, "Deseja gerar os arquivos?")
                                  : ui::createMessageBox(&window, ui::MessageBoxes::Kind::Information, "OK!");
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QFont bold = box->font();
        bold.setBold(true);
        const int needed = QFontMetrics(bold).horizontalAdvance(caption) + 4 * 40;
        QVERIFY2(box->width() >= needed, qPrintable(QString("%1 < %2").arg(box->width()).arg(needed)));
    }

    void questionAnswersSimOrNao()
    {
        QWidget window;
        window.setWindowTitle("Exportação Arquivo Agregar Carnes RS");
        const auto question
            = ui::createQuestionBox(&window, "Deseja gerar os arquivos de exportação marcados?");
        QCOMPARE(question->button(QMessageBox::Yes)->text(), "&Sim");
        QCOMPARE(question->button(QMessageBox::No)->text(), "&Não");
        QCOMPARE(question->defaultButton(), question->button(QMessageBox::Yes));
        QCOMPARE(ui::createMessageBox(
                     &window, ui::MessageBoxes::Kind::Information, "Arquivos gerados com sucesso!")
                     ->button(QMessageBox::Ok)
                     ->text(),
            "OK");
        question->show();
        QVERIFY(QTest::qWaitForWindowExposed(question.get()));
        saveScreenshot(*question, "confirmacao_sim_nao");
    }

    // What a window's action or a host call (inside the ERP's process) reports, never the
    // library's English name of the exception.
    void errorsAreToldInPortuguese_data()
    {
        QTest::addColumn<std::function<void()>>("action");
        QTest::addColumn<QString>("text");

        QTest::newRow("the module's own")
            << std::function<void()>([] { throw AgregarError("Pasta não encontrada"); })
            << "Pasta não encontrada";
        QTest::newRow("an allocation that failed")
            << std::function<void()>([] { throw std::bad_alloc(); }) << outOfMemoryText();
    }

    void errorsAreToldInPortuguese()
    {
        QFETCH(std::function<void()>, action);
        QFETCH(QString, text);

        QCOMPARE(ui::errorTextOf(action), std::optional<QString>(text));
        QVERIFY(outOfMemoryText().startsWith("Memória insuficiente"));
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "test_message_boxes.moc"
