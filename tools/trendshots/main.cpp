// Pictures for the documentation of the trend charts: the live monitor's "Trend" page after an hour of a
// unit whose water inlet cools off and comes back, with a lost link of two minutes in between, and the log
// chart window over a day's log file with a few damaged lines. Both are fed here as the program feeds them
// (the poll tick's unit record, the log writer's lines) and drawn into PNG files without any display.
//
// Usage: trendshots OUTPUT_FOLDER

#include "charts/TrendChart.h"
#include "link/DeviceState.h"
#include "logging/LogChartWindow.h"
#include "logging/LogLineWriter.h"
#include "monitor/StatusView.h"
#include "monitor/TrendPage.h"
#include "Shots.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// The unit at minute t of the day: the boiler's water drops from 55 to about 30 degrees between 14:20 and
// 14:35 and recovers, the room follows slowly, the fan backs off when the water is cold.
void unitAt(vc::UnitRecord &unit, double t)
{
    const double dip = t > 860 && t < 875 ? std::sin((t - 860) / 15 * M_PI) : 0;
    const double water = 55 - 25 * dip + 0.6 * std::sin(t * 1.7);
    unit.storeInfo(1, std::round(water * 10) / 10);
    unit.storeInfo(2, std::round((water + 0.8 * dip) * 10) / 10);
    const double room = 20.4 + 0.9 * std::sin(t / 25) - 1.2 * std::max(0.0, dip - 0.3);
    unit.storeInfo(3, std::round(room * 10) / 10);
    unit.storeInfo(4, std::round((room + 0.1) * 10) / 10);
    unit.storeInfo(40, 21.0);
    unit.storeInfo(11, 21.0);
    unit.storeInfo(15, 1);
    unit.storeInfo(53, std::round(std::clamp(70 - 60 * dip + 10 * std::sin(t / 9), 0.0, 100.0)));
    unit.storeInfo(14, dip > 0.5 ? 1 : 3);
    unit.storeInfo(6, 2);
    unit.storeInfo(28, 2);
}

qint64 naive(const QDateTime &t)
{
    return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch();
}

} // namespace

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: trendshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(args[1]);
    QDir().mkpath(out.path());

    // The live page: an hour at one tick a second, the link lost from minute 41 to 43.
    vc::DeviceState state;
    state.currentAddress = 1;
    vc::TrendPage page(1);
    const QDateTime start(QDate(2026, 1, 14), QTime(14, 0, 0));
    qint64 now = naive(start);
    page.setClock([&now] { return now; });
    page.resize(1100, 620);
    page.show();
    for (int s = 0; s < 3600; ++s, now += 1000) {
        unitAt(*state.currentUnit(), 840 + s / 60.0);
        page.tick(state, s < 41 * 60 || s >= 43 * 60);
    }
    page.chart()->refresh();
    page.chart()->showCursor(naive(start.addSecs(27 * 60)));
    if (!vc::shots::save(page, out.filePath(QStringLiteral("trend-page.png"))))
        return 1;

    // A day's log file of the same unit, ten seconds a line, with a cut line and a line of garbage.
    QTemporaryDir work;
    const QString log = work.filePath(QStringLiteral("2026_01_14_Velocon_Logdata.xls"));
    {
        QFile f(log);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
            return 1;
        }
        vc::DeviceState day;
        day.currentAddress = 1;
        QByteArray text = vc::LogLineWriter::headerLine(vc::StatusView::processorInfoFields(vc::DisplayState()));
        const QDateTime midnight(QDate(2026, 1, 14), QTime(0, 0));
        for (int line = 0; line < 8640; ++line) {
            unitAt(*day.currentUnit(), line / 6.0);
            const QDateTime at = midnight.addSecs(line * 10);
            text += at.date().toString(QStringLiteral("yyyy/MM/dd")).toLatin1() + '\t'
                + at.time().toString(QStringLiteral("hh:mm:ss")).toLatin1() + '\t';
            vc::StatusView::appendProcessorInfoLine(day, text);
            text += "\t\r";
            if (line == 3000)
                text += "2026/01/14\t08:20:10\t45.1\t\r";
            if (line == 6000)
                text += "\x01\x02garbage\r";
        }
        f.write(text);
    }
    vc::LogChartWindow window;
    QEventLoop loop;
    QObject::connect(&window, &vc::LogChartWindow::loaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    window.open(log);
    window.show();
    loop.exec();
    if (window.table().lines == 0) {
        std::fprintf(stderr, "the log was not read: %s\n", qPrintable(window.message()->text()));
        return 1;
    }
    window.resize(1200, 680);
    vc::trend::TrendChart *chart = window.chart();
    chart->refresh();
    chart->showCursor(naive(QDateTime(QDate(2026, 1, 14), QTime(14, 27, 0))));
    if (!vc::shots::save(window, out.filePath(QStringLiteral("log-chart.png"))))
        return 1;
    // Zoomed on the afternoon's dip.
    chart->zoomTo(naive(QDateTime(QDate(2026, 1, 14), QTime(14, 0, 0))),
                  naive(QDateTime(QDate(2026, 1, 14), QTime(15, 0, 0))));
    chart->showCursor(naive(QDateTime(QDate(2026, 1, 14), QTime(14, 27, 0))));
    return vc::shots::save(window, out.filePath(QStringLiteral("log-chart-zoomed.png"))) ? 0 : 1;
}
