/*
 * Creates, finds and destroys the application's windows. createAll() walks the fixed name list,
 * make() picks a maker for a name, and the result joins m_windows, the list the lookups search. A
 * maker can look up windows made before its own, so the list order is also the dependency order.
 * The typed accessors are casts over window() and give nullptr before creation, after the window's
 * destruction, or when the object is of another type. Factories and hooks have to be set before
 * createAll() to take effect.
 */
#include "app/AppWindows.h"

#include "app/PlaceholderWindow.h"

#include "app/TForm1.h"
#include "app/TForm3.h"
#include "common/Platform.h"
#include "link/TRS232.h"

namespace vc {

namespace {
AppWindows *g_current = nullptr;
}

// Sets nest like a stack: the new one remembers the set it displaces, and the destructor puts that
// one back.
AppWindows::AppWindows(int operatingMode) : m_mode(operatingMode), m_previous(g_current)
{
    g_current = this;
}

AppWindows::~AppWindows()
{
    // The reverse order deletes a window before those it was built on, such as the serial window
    // before its parent. An entry whose widget is already gone holds a null QPointer, and deleting
    // null does nothing.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        delete it->second.data();
    m_windows.clear();
    // A newer set may have taken over in the meantime; then current() is left alone.
    if (g_current == this)
        g_current = m_previous;
}

AppWindows *AppWindows::current()
{
    return g_current;
}

const QStringList &AppWindows::creationOrder()
{
    // The position matters to the makers: the TProductie factory looks up TMTO, TPASS and
    // TFAILFORM while it runs, so these stand before it. TStatistiek comes later and can only be
    // looked up once the user asks for it.
    static const QStringList order{
        QStringLiteral("TForm1"),           QStringLiteral("TRS232"),           QStringLiteral("TForm3"),
        QStringLiteral("TProgressForm"),    QStringLiteral("TMTO"),             QStringLiteral("TFAILFORM"),
        QStringLiteral("TPASS"),            QStringLiteral("TPrintLabel"),      QStringLiteral("TProductie"),
        QStringLiteral("TBedieningspaneel"), QStringLiteral("TStatistiek"),     QStringLiteral("TPelmoFormSelectie"),
        QStringLiteral("TDVFormSelectie"),  QStringLiteral("TSOFormSelectie"),  QStringLiteral("TKVBProdForm"),
        QStringLiteral("TUID"),             QStringLiteral("TOMXC002ProdForm"), QStringLiteral("TP2MasterProdForm"),
    };
    return order;
}

QString AppWindows::defaultCaption(const QString &className)
{
    static const QHash<QString, QString> captions{
        {QStringLiteral("TRS232"), QStringLiteral("Communication box")},
        {QStringLiteral("TForm3"), QStringLiteral("Message")},
        {QStringLiteral("TProgressForm"), QStringLiteral("Progress")},
        {QStringLiteral("TMTO"), QStringLiteral("Venster waar het OMXC.001 kenmerk uit MTO opgevraagd wordt")},
        {QStringLiteral("TFAILFORM"), QStringLiteral("PASS/FAIL")},
        {QStringLiteral("TPASS"), QStringLiteral("PASS")},
        {QStringLiteral("TPrintLabel"), QStringLiteral("PrintLabel")},
        {QStringLiteral("TProductie"), QStringLiteral("Production page")},
        {QStringLiteral("TBedieningspaneel"), QStringLiteral("Bedieningspaneel")},
        {QStringLiteral("TStatistiek"), QStringLiteral("Statistiek")},
        {QStringLiteral("TPelmoFormSelectie"), QStringLiteral("Pelmo")},
        {QStringLiteral("TDVFormSelectie"), QStringLiteral("Duvan")},
        {QStringLiteral("TSOFormSelectie"), QStringLiteral("Solen")},
        {QStringLiteral("TKVBProdForm"), QStringLiteral("KVB production station")},
        {QStringLiteral("TUID"), QStringLiteral("Set site,group,ID ")},
        {QStringLiteral("TOMXC002ProdForm"), QStringLiteral("OMXC002 production station")},
        {QStringLiteral("TP2MasterProdForm"), QStringLiteral("Activator unit station")},
    };
    // A class without an entry, such as TForm1, gets its own class name as caption.
    return captions.value(className, className);
}

void AppWindows::setFactory(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

void AppWindows::createAll()
{
    // The main window is registered while its handler runs, so a nested call from there also
    // returns here.
    if (isCreated())
        return;
    for (const QString &name : creationOrder()) {
        QWidget *w = make(name);
        // A name the maker has already set is kept.
        if (w->objectName().isEmpty())
            w->setObjectName(name);
        m_windows.emplace_back(name, w);
    }
    if (windowsCreated)
        windowsCreated(*this);
}

QWidget *AppWindows::make(const QString &className)
{
    // Tested before the factories, so a factory set for TForm1 is never used.
    if (className == QLatin1String("TForm1")) {
        auto *form = new TForm1(m_mode);
        // Registered before its creation handler runs, so the handler finds the main window here (and only
        // the main window: every other window comes later).
        m_windows.emplace_back(className, form);
        // The hooks plugged in here must be in place before FormCreate() runs.
        if (prepareMainWindow)
            prepareMainWindow(*form);
        form->FormCreate();
        // Takes the temporary entry out again, because createAll() adds the returned window
        // itself. It removes whatever is last, so the creation handler must not add windows to the
        // list.
        m_windows.pop_back();
        return form;
    }
    // An empty std::function counts as no factory and falls through to the built-in makers below.
    if (const auto it = m_factories.constFind(className); it != m_factories.cend() && *it)
        return (*it)(*this);
    if (className == QLatin1String("TRS232")) {
        // Used without a null check: this relies on TForm1 being first in creationOrder().
        TForm1 *main = mainWindow();
        // A child of the main window, so it opens centred on it.
        auto *serial = new TRS232(main->link(), main);
        QObject::connect(serial, &TRS232::manualCommandRequested, main, &TForm1::sendManualCommand);
        QObject::connect(serial, &TRS232::openDeviceManagerRequested, main, &TForm1::openDeviceManager);
        QObject::connect(serial, &TRS232::openIniFileRequested, main,
                         [](const QString &path) { openInTextEditor(path); });
        return serial;
    }
    if (className == QLatin1String("TForm3"))
        return new TForm3(mainWindow());

    auto *w = new PlaceholderWindow(className, defaultCaption(className));
    // Closing the production window or the station window ends the program in their modes; a hidden
    // window would otherwise keep running and hold the single-instance lock.
    const OperatingMode mode(m_mode);
    // Applies to the placeholder only; a window from a factory has to arrange its own way of
    // ending the program.
    if ((mode.isProductionLine() && className == QLatin1String("TProductie"))
        || (mode.isStation() && className == stationWindowClass(mode)))
        w->onUserClose = [this] {
            if (TForm1 *main = mainWindow())
                main->close();
        };
    return w;
}

TRS232 *AppWindows::serialWindow() const
{
    return qobject_cast<TRS232 *>(window(QStringLiteral("TRS232")));
}

// The seam is reached with dynamic_cast from QWidget, so a window offers it simply by deriving
// from it.
ProductionWindowSeam *AppWindows::production() const
{
    return dynamic_cast<ProductionWindowSeam *>(productionWindow());
}

StationWindowSeam *AppWindows::station(const QString &className) const
{
    // The empty name is what stationWindowClass() returns outside the station modes, so its result
    // can be passed straight in.
    return className.isEmpty() ? nullptr : dynamic_cast<StationWindowSeam *>(window(className));
}

UidWindowSeam *AppWindows::uid() const
{
    return dynamic_cast<UidWindowSeam *>(window(QStringLiteral("TUID")));
}

LabelWindowSeam *AppWindows::labelWindow() const
{
    return dynamic_cast<LabelWindowSeam *>(window(QStringLiteral("TPrintLabel")));
}

QString AppWindows::stationWindowClass(OperatingMode mode)
{
    if (mode.isBoosterStation())
        return QStringLiteral("TKVBProdForm");
    if (mode.isControllerStation())
        return QStringLiteral("TOMXC002ProdForm");
    if (mode.isActivatorStation())
        return QStringLiteral("TP2MasterProdForm");
    return {};
}

QWidget *AppWindows::window(const QString &className) const
{
    for (const auto &[name, w] : m_windows)
        if (name == className)
            return w.data();
    // Reached for an unknown name and for one not created yet; a destroyed window gives nullptr
    // through its QPointer above.
    return nullptr;
}

TForm1 *AppWindows::mainWindow() const
{
    return qobject_cast<TForm1 *>(window(QStringLiteral("TForm1")));
}

AppContext *AppWindows::context() const
{
    TForm1 *main = mainWindow();
    // Points into the main window, so it must not be kept beyond that window's life.
    return main ? &main->context() : nullptr;
}

TForm3 *AppWindows::messageWindow() const
{
    return qobject_cast<TForm3 *>(window(QStringLiteral("TForm3")));
}

} // namespace vc
