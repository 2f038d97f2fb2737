// Pictures for the documentation of a window the program shows only for a moment: the order query window,
// which is up while a lookup runs. It is made here as the program makes it, runs one lookup of the sample
// order database and is drawn into a PNG without any display.
//
// Usage: windowshots SAMPLE_INIFILES_FOLDER OUTPUT.png

#include "common/OperatingMode.h"
#include "common/Prompts.h"
#include "production/db/OrderQuery.h"
#include "production/ui/TMTO.h"
#include "Shots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <cstdio>

int main(int argc, char **argv)
{
    vc::shots::drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: windowshots SAMPLE_INIFILES_FOLDER OUTPUT.png\n");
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
