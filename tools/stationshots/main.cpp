// Pictures for the documentation of the station windows and the UID window, drawn without a display.
// The windows are made as the program makes them, with the sample files; the program clock is moved by hand,
// so the times shown are always the same. The activator-unit station and the UID window run over a line whose
// far end nobody serves; each board station runs against a simulated board at the far end of its line, with
// the serial number of one fixed moment.
//
// Usage: stationshots SAMPLE_INIFILES_FOLDER OUTPUT_FOLDER
// writes activator-station-run.png (a run at the connected step), activator-station-stopped.png (after
// STOP), uid-window.png, and for the controller-board and booster stations <station>-station-run.png (the
// EEPROM write under way), <station>-station-pass.png (after PASS, on the label page the run made) and
// <station>-station-start.png (the first self-test page before Start).

#include "common/Clock.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "labels/LabelPrinting.h"
#include "link/LoopbackLine.h"
#include "production/core/SerialNumberSource.h"
#include "stations/core/BoardStation.h"
#include "stations/core/BoardStationRun.h"
#include "stations/ui/BoardStationForm.h"
#include "stations/ui/TP2MasterProdForm.h"
#include "stations/ui/TUID.h"
#include "Shots.h"
#include "unitsim/loopbackport.h"
#include "unitsim/simulator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using vc::shots::save;

// The pictures print nothing.
class NoPrinter final : public vc::LabelOutput
{
public:
    QCoro::Task<vc::PrintOutcome> print(QImage, vc::StopToken) override { co_return vc::PrintOutcome{true, {}}; }
    void setUp(QWidget *) override {}
};

// A board station from Start to PASS against a simulated board: one picture during the EEPROM write, one
// after PASS on the label page.
bool boardStation(const vc::BoardStationProfile &profile, vc::ManualClock &clock, const QString &samples,
                  const QDir &out, const QString &name)
{
    QTemporaryDir start;
    QDir(start.path()).mkpath(QStringLiteral("inifiles"));
    QFile::copy(samples + QStringLiteral("/Toestellen.ini"), start.filePath(QStringLiteral("inifiles/Toestellen.ini")));

    vc::LinkSession link([](vc::FrameDecoder &d, QObject *p) { return new vc::LoopbackLine(d, p); });
    vc::sim::SimOptions options;
    QStringList args{"--baud", "0", "--uid-broadcast", "0"};
    if (!profile.hasDipSwitchStep)
        args << "--device-type" << "9" << "--mode-switch" << "0";
    QString error;
    if (!options.parse(args, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    vc::sim::Simulator board(new vc::sim::LoopbackPort(&static_cast<vc::LoopbackLine &>(link.serial())), options);
    link.serial().OpenPort(QStringLiteral("loopback"), QStringLiteral("38400,N,8,1"));

    vc::PromptService prompts;
    // 13 October 2014, 16:23:12.325.
    const auto serial = [](int line) {
        const QDateTime time(QDate(2014, 10, 13), QTime(16, 23, 12, 325));
        return vc::SerialNumber{vc::SerialNumberSource::stationText(line, time), time};
    };
    vc::BoardStationRun::Context context{link,    prompts, start.filePath(QStringLiteral("inifiles")),
                                         start.filePath(QStringLiteral("ProductionLogfileDir")),
                                         nullptr, {},      {},
                                         {},      serial};
    vc::BoardStationForm::Setup setup;
    setup.startFolder = start.path() + QLatin1Char('/');
    setup.output = std::make_unique<NoPrinter>();
    setup.health = &link.health();
    vc::BoardStationForm station(std::make_unique<vc::BoardStationRun>(profile, std::move(context)),
                                 std::move(setup));
    // Wide enough for the booster's label and its printed copy side by side (a smaller screen scrolls them).
    station.resize(profile.hasDipSwitchStep ? 1200 : 1600, 720);
    station.show();
    station.run().open();
    // The first self-test page, with its picture of the jig, as the operator finds it before Start.
    if (!save(station, out.filePath(name + QStringLiteral("-station-start.png"))))
        return false;
    station.btnStartClick();
    if (!clock.advanceUntil([&] { return station.LogData->blockCount() >= 6; }, 60000, 10)
        || !save(station, out.filePath(name + QStringLiteral("-station-run.png"))))
        return false;
    if (!clock.advanceUntil([&] { return !station.run().isRunning(); }, 120000, 10)
        || station.run().testStep() != vc::BoardStationRun::kPassed) {
        std::fprintf(stderr, "the %s station did not pass\n", qPrintable(name));
        return false;
    }
    station.PCTestNr->setCurrentIndex(profile.labelStep());
    return save(station, out.filePath(name + QStringLiteral("-station-pass.png")));
}

} // namespace

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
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
    if (!save(uid, out.filePath(QStringLiteral("uid-window.png"))))
        return 1;

    return boardStation(vc::BoardStationProfile::controller(), clock, args[1], out, QStringLiteral("controller"))
                   && boardStation(vc::BoardStationProfile::booster(), clock, args[1], out, QStringLiteral("booster"))
               ? 0
               : 1;
}
