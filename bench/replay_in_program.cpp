// "read external logfile" in the running program: every window of customer mode built and wired as main()
// builds them, the serial window on screen (its ComMemo lists every replayed frame), the button clicked and
// the capture chosen in the file dialog. Prints the capture's size, the wall time from the click to the
// end of the replay and the rate, and the processor time the process took meanwhile (on a busy machine the
// wall time also holds the time other programs had the processor) and the process's peak resident memory.
// Under xvfb-run it draws on a real (virtual) display; with QT_QPA_PLATFORM=offscreen it draws into memory.
//
//   replay_in_program [--size-mb N] [--capture FILE] [--serial-window shown|hidden] [--keep DIR]
//
// A generated capture (--size-mb, default 100) is written into a temporary start folder first.

#include "BenchFiles.h"
#include "app/AppLauncher.h"
#include "app/AppWindows.h"
#include "app/AppWiring.h"
#include "app/TForm1.h"
#include "common/Dialogs.h"
#include "common/Prompts.h"
#include "link/TRS232.h"
#include "logging/LogReplay.h"
#include "logging/LogfilesPage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser args;
    args.addOption({QStringLiteral("size-mb"), QStringLiteral("Size of the generated capture."), QStringLiteral("N"),
                    QStringLiteral("100")});
    args.addOption({QStringLiteral("capture"), QStringLiteral("Replay this file instead."), QStringLiteral("FILE")});
    args.addOption({QStringLiteral("serial-window"), QStringLiteral("shown or hidden during the replay."),
                    QStringLiteral("STATE"), QStringLiteral("shown")});
    args.addOption({QStringLiteral("keep"), QStringLiteral("Start folder to use and keep (else a temporary one)."),
                    QStringLiteral("DIR")});
    args.process(app);

    QTemporaryDir temporary;
    const QString start = args.isSet(QStringLiteral("keep")) ? args.value(QStringLiteral("keep")) : temporary.path();
    QDir().mkpath(start + QStringLiteral("/inifiles"));
    QDir::setCurrent(start);
    {
        QFile settings(QStringLiteral("inifiles/setings.ini"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write("[Communication]\r\nVER=1\r\n") <= 0) {
            std::fprintf(stderr, "cannot write the settings file in %s\n", qPrintable(start));
            return 1;
        }
    }
    QString capture = args.value(QStringLiteral("capture"));
    if (capture.isEmpty()) {
        capture = QDir(start).filePath(QStringLiteral("capture.log"));
        if (vc::bench::writeCapture(capture, args.value(QStringLiteral("size-mb")).toInt()) <= 0) {
            std::fprintf(stderr, "cannot write the capture\n");
            return 1;
        }
    }
    const qint64 size = QFileInfo(capture).size();

    // Message boxes get their first button, the file dialog the capture; operator prompts their last button.
    vc::ScriptedDialogs dialogs;
    dialogs.fileAnswers = QStringList{capture};
    vc::Dialogs::install(&dialogs);
    vc::PromptService prompts;
    vc::PromptService::install(&prompts);
    prompts.autoAnswer = [](const vc::PromptService::Open &o) { return int(o.prompt.buttons.size()) - 1; };

    vc::AppWindows windows(1);
    vc::wireSubsystems(windows);
    vc::AppLauncher launcher(windows);
    const bool showSerial = args.value(QStringLiteral("serial-window")) != QLatin1String("hidden");

    QElapsedTimer clock;
    std::clock_t cpuStart = 0;
    int exitCode = 0;
    QObject::connect(&launcher, &vc::AppLauncher::windowsCreated, &app, [&] {
        vc::LogfilesPage *page = vc::AppSubsystems::of(windows.mainWindow())->logfiles;
        TRS232 *serial = windows.serialWindow();
        serial->setVisible(showSerial);
        QObject::connect(&page->replay(), &vc::LogReplay::finished, &app, [&, serial](vc::LogReplay::Outcome o) {
            const double s = double(clock.nsecsElapsed()) / 1e9;
            const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            const double mb = double(size) / (1024.0 * 1024.0);
            std::printf("capture %.1f MB, replay %.3f s wall (%.1f MB/s), %.3f s processor (%.1f MB/s), peak %.1f MB, "
                        "outcome %d, serial window %s, ComMemo %d lines\n",
                        mb, s, mb / s, cpu, mb / cpu, vc::bench::peakResidentMb(), int(o),
                        showSerial ? "shown" : "hidden", serial->comMemo()->document()->blockCount());
            std::fflush(stdout);
            exitCode = o == vc::LogReplay::Outcome::Finished ? 0 : 2;
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
        // A moment for the windows to show, as a person would take to click.
        QTimer::singleShot(500, page, [&clock, &cpuStart, page] {
            clock.start();
            cpuStart = std::clock();
            page->Button1->click();
        });
    });
    launcher.start();
    app.exec();
    vc::PromptService::install(nullptr);
    vc::Dialogs::install(nullptr);
    return exitCode;
}
