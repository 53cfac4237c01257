// Usage: AGREGAR_PASSWORD=P bench_product_load DB USER COMPANY FIRST_DAY LAST_DAY   (days as yyyy-mm-dd)
// Times what the product configuration window does when it loads a company and period: the
// product list of that company and period, held in the window's model. Prints the rows, the wall
// time and the processor time of the load alone (without the program's start, the logon and the
// company list), in milliseconds.

#include "base/AgregarError.h"
#include "erp/EmbeddedSession.h"
#include "host/ParameterBlock.h"
#include "host/TGlobal_Library.h"
#include "products/ProdutoAgregarConfiguracao.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

#include <ctime>

using namespace agregar;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    erp::registerEmbeddedSession();
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const QDate first = args.size() == 6 ? QDate::fromString(args.at(4), Qt::ISODate) : QDate();
    const QDate last = args.size() == 6 ? QDate::fromString(args.at(5), Qt::ISODate) : QDate();
    if (!first.isValid() || !last.isValid()) {
        QTextStream(stderr)
            << "usage: AGREGAR_PASSWORD=P bench_product_load DB USER COMPANY FIRST_DAY LAST_DAY\n";
        return 2;
    }
    try {
        TGlobal_Library library;
        library.DBSyncXE(ParameterBlock::fromAnsi(ParameterBlock::build(
            {
                { QStringLiteral("SERVER NAME"), args.at(1) },
                { QStringLiteral("USER NAME"), args.at(2) },
                { QStringLiteral("PASSWORD"), qEnvironmentVariable("AGREGAR_PASSWORD") },
            })
                                                      .constData()));
        products::ProdutoAgregarConfiguracao configuration(library.DBXConnection(), FormatSettings::system());
        configuration.companies().reload(library.DBXConnection());
        if (!configuration.companies().locate(args.at(3).toInt())) {
            QTextStream(stderr) << "company " << args.at(3) << " is not in the user's list\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        const std::clock_t processorStart = std::clock();
        configuration.load(first, last);
        const std::clock_t processorEnd = std::clock();
        out << "product list: " << configuration.products().rowCount() << " products in " << timer.elapsed()
            << " ms, processor " << qint64((processorEnd - processorStart) * 1000 / CLOCKS_PER_SEC)
            << " ms\n";
    } catch (const AgregarError &error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
