// Pictures for the documentation of a window the program shows only for a moment: the order query window,
// which is up while a lookup runs. It is made here as the program makes it, runs one lookup of the sample
// order database and is drawn into a PNG without any display.
//
// Usage: windowshots SAMPLE_INIFILES_FOLDER OUTPUT.png
//
// "compare" draws the booster page with the window "Compare with unit" beside it, against a simulated
// booster in this process on the program clock: the sample default table loaded, the unit differing from
// it in three settings (eeprom-compare.png), and the same unit with one answer of its listing lost
// (eeprom-compare-unknown.png).
//
// Usage: windowshots compare SAMPLE_SETTINGS_FOLDER OUTPUT_FOLDER

#include "common/Clock.h"
#include "common/OperatingMode.h"
#include "common/Prompts.h"
#include "eeprom/EepromCompareWindow.h"
#include "eeprom/EepromEditor.h"
#include "eeprom/KvbSettingsPage.h"
#include "eeprom/SettingsTable.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "monitor/ModeSetup.h"
#include "production/db/OrderQuery.h"
#include "production/ui/TMTO.h"
#include "Shots.h"
#include "unitsim/controller.h"
#include "unitsim/loopbackport.h"
#include "unitsim/simulator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

// The page and the comparison window beside it, as one picture.
bool savePageAndComparison(vc::KvbSettingsPage &page, const QString &path)
{
    const QPixmap left = page.grab();
    const QPixmap right = page.compareWindow()->grab();
    QPixmap both(left.width() + 12 + right.width(), qMax(left.height(), right.height()));
    both.fill(Qt::white);
    {
        QPainter p(&both);
        p.drawPixmap(0, 0, left);
        p.drawPixmap(left.width() + 12, 0, right);
    }
    if (!both.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

int compareShots(const QString &settingsFolder, const QDir &out)
{
    vc::ManualClock clock;
    vc::ScopedClock scoped(&clock);
    vc::LinkSession link([](vc::FrameDecoder &d, QObject *p) { return new vc::LoopbackLine(d, p); });
    const QString table = QDir(settingsFolder).filePath(QLatin1String(vc::kDefaultTableName));
    vc::sim::SimOptions options;
    QString error;
    if (!options.parse({"--baud", "38400", "--uid-broadcast", "0", "--device-type", "9", "--mode-switch", "8",
                        "--eeprom", table},
                       &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    vc::sim::Simulator booster(new vc::sim::LoopbackPort(&static_cast<vc::LoopbackLine &>(link.serial())), options);
    if (!booster.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(booster.errorString()));
        return 1;
    }
    link.serial().OpenPort(QStringLiteral("loopback"), QStringLiteral("38400,N,8,1"));
    link.setOperatingMode(20);
    // As the booster leaves the link once it has answered: booster service mode's write set, unit 1.
    vc::DeviceState &s = link.state();
    vc::applyBoosterWriteSet(s);
    s.currentAddress = s.lastSourceAddress = 1;
    s.frameKindChar = 'Z';
    s.aliveCount = 10;
    s.infDone = true;

    vc::KvbSettingsPage page;
    vc::EepromEditor editor(link);
    editor.attach(&page, nullptr);
    editor.setSettingsFolder(settingsFolder);
    page.resize(page.minimumSize());
    page.show();
    // The default table opened from the list, as the operator would before comparing.
    if (!page.settingsFileList()->selectFile(QLatin1String(vc::kDefaultTableName))) {
        std::fprintf(stderr, "no %s in %s\n", vc::kDefaultTableName, qPrintable(settingsFolder));
        return 1;
    }
    editor.BitBtn14Click();

    // The unit has had three settings changed at the unit since the table was made.
    booster.unit().setEeprom(8, 28);   // min water temperature 1: 24 in the table
    booster.unit().setEeprom(84, 15);  // dead band TR: 1.0 in the table
    booster.unit().setEeprom(140, 0);  // blow residual heat: on in the table
    const auto compare = [&] {
        auto task = editor.compareWithUnit();
        return clock.advanceUntil([&] { return task.isReady(); }, 120000, 10);
    };
    if (!compare() || !savePageAndComparison(page, out.filePath(QStringLiteral("eeprom-compare.png"))))
        return 1;
    booster.unit().setLostInListing(133, true);
    if (!compare() || !savePageAndComparison(page, out.filePath(QStringLiteral("eeprom-compare-unknown.png"))))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("compare")) {
        const QDir out(args[3]);
        QDir().mkpath(out.path());
        return compareShots(args[2], out);
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: windowshots SAMPLE_INIFILES_FOLDER OUTPUT.png\n"
                             "       windowshots compare SAMPLE_SETTINGS_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir work;
    if (!QFile::copy(QDir(args[1]).filePath(QStringLiteral("production.sql")), work.filePath(QStringLiteral("production.sql")))) {
        std::fprintf(stderr, "no production.sql in %s\n", qPrintable(args[1]));
        return 1;
    }
    vc::PromptService prompts;
    vc::TMTO window(vc::OperatingMode::kProductionDatabase, work.path(), prompts);
    vc::OrderQuery &query = window.query();
    query.show();
    query.setLookup(QStringLiteral("0010230394400201"), QStringLiteral("MXC_BESTELREF"));
    QCoro::waitFor(window.GetWaardeClick());
    if (!prompts.openPrompts().isEmpty()) {
        std::fprintf(stderr, "the lookup failed: %s\n", qPrintable(prompts.openPrompts().first().prompt.text));
        return 1;
    }
    window.resize(620, 360);
    return vc::shots::save(window, args[2]) ? 0 : 1;
}
