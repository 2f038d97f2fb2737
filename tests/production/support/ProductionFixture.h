#pragma once
// The production window in a temporary start folder: the ini folder with the shipped device-type and
// language files, a loopback line whose far end only records what the tool sent, prompts answered by the
// test, and the test clock.

#include "common/Clock.h"
#include "common/Prompts.h"
#include "link/LinkSession.h"
#include "link/LoopbackLine.h"
#include "production/ui/TProductie.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace prodtest {

using namespace vc;

inline void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A start folder's ini folder with the shipped device-type and language files, a line to nobody, and the
// window on the test clock.
struct Fixture
{
    explicit Fixture(int mode = 9, bool shippedFiles = true)
    {
        QDir(dir.path()).mkpath(QStringLiteral("inifiles"));
        if (shippedFiles)
            for (const char *name : {"Toestellen.ini", "Language.ini"})
                QFile::copy(QStringLiteral(VELOCON_SAMPLES_DIR "/inifiles/") + QLatin1String(name), ini(name));
        link.serial().OpenPort(QStringLiteral("loop"), QStringLiteral("38400,N,8,1"));
        QObject::connect(&line(), &LoopbackLine::bytesArrived, &line(), [this](const QByteArray &b) { sent += b; });
        this->mode = mode;
    }
    TProductie &window()
    {
        if (!made) {
            made = std::make_unique<TProductie>(
                TProductie::Context{link, prompts, OperatingMode(mode), dir.filePath(QStringLiteral("inifiles"))});
            made->hooks.endProgram = [this] { ++programEnded; };
        }
        return *made;
    }
    QString ini(const char *name) const { return dir.filePath(QStringLiteral("inifiles/") + QLatin1String(name)); }
    LoopbackLine &line() { return static_cast<LoopbackLine &>(link.serial()); }

    ManualClock clock;
    ScopedClock scoped{&clock};
    PromptService prompts;
    QTemporaryDir dir;
    LinkSession link{[](FrameDecoder &d, QObject *p) { return new LoopbackLine(d, p); }};
    QByteArray sent;
    int mode = 9;
    int programEnded = 0;
    std::unique_ptr<TProductie> made;
};

} // namespace prodtest
