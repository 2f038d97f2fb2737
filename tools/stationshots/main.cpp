// Pictures for the documentation of the activator-unit station and the UID window, drawn without a display.
// The windows are made as the program makes them, over a line whose far end nobody serves, with the sample
// unit types; the program clock is moved by hand, so the test time shown is always the same.
//
// Usage: stationshots SAMPLE_INIFILES_FOLDER OUTPUT_FOLDER
// writes activator-station-run.png (a run at the connected step), activator-station-stopped.png (after
// STOP) and uid-window.png.

#include "common/Clock.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "stations/ui/TP2MasterProdForm.h"
#include "stations/ui/TUID.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <cstdio>

namespace {

bool save(QWidget &window, const QString &path)
{
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: stationshots SAMPLE_INIFILES_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(args[2]);
    QDir().mkpath(out.path());

    vc::ManualClock clock;
    vc::ScopedClock scoped(&clock);
    vc::LinkSession link([](vc::FrameDecoder &d, QObject *p) { return new vc::LoopbackLine(d, p); });
    vc::PromptService prompts;

    vc::TP2MasterProdForm station({link, nullptr, prompts, {}, {}}, args[1]);
    station.resize(1100, 620);
    station.show();
    station.station().open();
    station.OrderNr->setText(QStringLiteral("0010230394400701"));
    station.station().chooseType(3);
    station.btnStartClick();
    clock.advance(4200);
    station.BitBtn1Click();
    clock.advance(3100);
    if (!save(station, out.filePath(QStringLiteral("activator-station-run.png"))))
        return 1;
    station.BitBtn19Click();
    clock.advance(200);
    station.PCTestNr->setCurrentIndex(0);
    if (!save(station, out.filePath(QStringLiteral("activator-station-stopped.png"))))
        return 1;

    vc::TUID uid(link);
    vc::uid::CouplingRequest r;
    r.uid = QStringLiteral("0A1B2C3D4E5F0001");
    r.site = 127;
    r.group = QStringLiteral("Y");
    r.id = 1;
    uid.fill(r);
    uid.showRfCoupled(QStringLiteral("1"));
    uid.resize(360, 230);
    uid.show();
    return save(uid, out.filePath(QStringLiteral("uid-window.png"))) ? 0 : 1;
}
