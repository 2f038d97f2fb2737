// What every documentation-picture tool does alike: it draws without a display unless the caller names one,
// and saves a window as it is drawn, saying where the picture went or why it did not.
#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>

namespace vc::shots {

// Before the application object is made: the platform is chosen when it starts.
inline void drawOffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline bool save(QWidget &window, const QString &path)
{
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace vc::shots
