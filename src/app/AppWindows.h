#pragma once
// The program's windows: created once at start-up in a fixed order (the main window first) and alive until
// the program ends. Windows reach each other here through typed seams (WindowSeams.h), so none needs to
// know how another is made or what widgets it holds.
// A subsystem supplies the maker of its window with setFactory(); a window nobody supplies yet is created
// as an empty window of that name, so the order and the lifetimes are the real ones.

#include "common/AppContext.h"
#include "common/WindowSeams.h"
#include "link/TRS232.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TForm1;
class TForm3;

namespace vc {

class AppWindows
{
public:
    using Factory = std::function<QWidget *(AppWindows &windows)>;

    explicit AppWindows(int operatingMode);
    // Destroys the windows, the last created first.
    ~AppWindows();
    AppWindows(const AppWindows &) = delete;
    AppWindows &operator=(const AppWindows &) = delete;

    // The set of windows in force (the last one constructed and not yet destroyed), or nullptr.
    static AppWindows *current();

    // Class names in creation order.
    static const QStringList &creationOrder();
    // The caption an empty window of that class gets.
    static QString defaultCaption(const QString &className);

    int operatingMode() const { return m_mode; }

    // Replaces the maker of a window other than the main window (before createAll()); the factory runs
    // in creation order, so it finds every window created before its own.
    void setFactory(const QString &className, Factory factory);
    // Runs after the main window is built and before its creation handler: for plugging pages and hooks
    // into the main window.
    std::function<void(TForm1 &)> prepareMainWindow;
    // Runs once every window exists: for the parts that need the other windows.
    std::function<void(AppWindows &)> windowsCreated;

    // Creates every window once, in creationOrder().
    void createAll();
    bool isCreated() const { return !m_windows.empty(); }

    QWidget *window(const QString &className) const;
    TForm1 *mainWindow() const;
    // The program's mode, folders and settings version, for the windows made after the main window; nullptr
    // before it exists.
    AppContext *context() const;
    TForm3 *messageWindow() const;
    TRS232 *serialWindow() const;
    QWidget *productionWindow() const { return window(QStringLiteral("TProductie")); }

    // The typed seams of the windows others use; nullptr when the window does not offer it.
    ProductionWindowSeam *production() const;
    StationWindowSeam *station(const QString &className) const;
    UidWindowSeam *uid() const;
    LabelWindowSeam *labelWindow() const;
    // The class name of the window a station mode shows ("TKVBProdForm", ...); empty for other modes.
    static QString stationWindowClass(OperatingMode mode);

private:
    QWidget *make(const QString &className);

    int m_mode;
    QHash<QString, Factory> m_factories;
    std::vector<std::pair<QString, QPointer<QWidget>>> m_windows;
    AppWindows *m_previous = nullptr;
};

} // namespace vc
