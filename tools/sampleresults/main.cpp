// Fills an SQLite results database with made-up results of the last weeks, so the yield dashboard has
// something to show in a demonstration:
//
//   sampleresults DATABASE_FILE [DAYS, default 28]
//
// The rows end today. A results table that has rows is left as it is, so only a demonstration's first start
// fills it; a missing file with production.sql beside it is made from that script first (the line's order
// database, which also holds the results in the line's modes with a database).

#include "SampleResults.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: sampleresults DATABASE_FILE [DAYS]\n");
        return 2;
    }
    const int days = args.size() == 3 ? args[2].toInt() : 28;
    if (days <= 0) {
        std::fprintf(stderr, "DAYS must be a positive number\n");
        return 2;
    }
    const QList<vc::ResultRow> rows = vc::samples::sampleResults(QDate::currentDate(), days);
    QString error;
    int inserted = 0;
    if (!vc::samples::writeSampleResults(args[1], rows, &inserted, &error)) {
        std::fprintf(stderr, "cannot fill %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    if (inserted > 0)
        std::printf("%d sample results in %s\n", inserted, qPrintable(args[1]));
    return 0;
}
