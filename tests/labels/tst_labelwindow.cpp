// The label window: each page's label against a reference picture, composing that no covering window
// changes, the capture offsets, the automatic sequence on the test clock, the special label's serial
// numbers and copies, "SAVE", the template files, and the stations' pages.

#include "common/Clock.h"
#include "labels/LabelLayout.h"
#include "labels/LabelPage.h"
#include "labels/TPrintLabel.h"
#include "production/core/SerialNumberSource.h"
#include "support/LabelTestKit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace vc;
using namespace vc::test;
using Page = LabelWindowSeam::Page;
using Field = LabelWindowSeam::Field;

namespace {

// Opened without text translation, so the CRLF line ends reach the comparisons byte for byte. A
// file that cannot be opened reads as empty, which fails a comparison with expected text.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folder first, since a fresh start folder has no "inifiles" yet. A short write counts
// as failure, so no test goes on with half a settings file.
bool writeAll(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A start folder with its own device-type file and, on request, template files.
struct StartFolder
{
    // The folder is deleted with this object. Tests declare it before their Window, so the window
    // is destroyed first and never outlives its files.
    QTemporaryDir dir;
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QString deviceTypeFile() const { return path() + QStringLiteral("inifiles/Toestellen.ini"); }
    // JPEG changes colours slightly, so whoever looks for this colour again has to allow a few
    // levels. The QVERIFY here leaves only this helper: the failure is recorded, but the calling
    // test runs on.
    void writeTemplate(const QString &name, QColor colour) const
    {
        QDir().mkpath(path() + QStringLiteral("ProductieLabels"));
        QImage img(352, 471, QImage::Format_RGB32);
        img.fill(colour);
        QVERIFY(img.save(path() + QStringLiteral("ProductieLabels/") + name, "JPG"));
    }
};

struct Window
{
    explicit Window(const StartFolder &folder, SerialNumberSource *serials = nullptr, QWidget *centreOn = nullptr)
    {
        auto out = std::make_unique<RecordingOutput>();
        // Taken before the move below, which leaves out null.
        output = out.get();
        TPrintLabel::Setup setup;
        setup.startFolder = folder.path();
        setup.messages = &messages;
        setup.output = std::move(out);
        setup.serials = serials;
        setup.centreOn = centreOn;
        window = std::make_unique<TPrintLabel>(std::move(setup));
    }
    RecordingMessages messages;
    RecordingOutput *output = nullptr;
    std::unique_ptr<TPrintLabel> window;
};

// The texts a product of each family carries after intake and the record writer.
void fillProduct(TPrintLabel &w, Page page)
{
    // The same six texts go to whichever page is asked for; one that has no such field ignores the
    // text, as seamFields() checks. The reference pictures show these texts, so changing one here
    // means making the pictures anew.
    w.setField(page, Field::Type, QStringLiteral("DVN-2000"));
    w.setField(page, Field::ProductReference, QStringLiteral("MXC.DV22"));
    w.setField(page, Field::SerialNumber, QStringLiteral("2014101316231232"));
    w.setField(page, Field::Power, QStringLiteral("45W"));
    w.setField(page, Field::SupplyVoltage, QStringLiteral("24VDC"));
    w.setField(page, Field::ArticleCode, QStringLiteral("HVEW0123456789AB02"));
}

// A template whose every pixel tells where it stands: red = x, green = y (both below 256 here), blue 0x80.
QImage coordinateTemplate(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // Coordinates wrap at 256: column 300 is stored as red 44. The check in offsets() masks its
    // expected coordinates the same way.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(x & 0xff, y & 0xff, 0x80));
    return img;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase() first, and repeats a test
// for each row of its _data slot. What the tests share is the installed clock, whose time runs on
// from one test to the next, so they count time from where they start and never from zero.
class TestLabelWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void pagesInTheirOrder();
    void referenceLabels_data();
    void referenceLabels();
    void fontsMatchTheOriginalsMetrics();
    void coveredOrHiddenWindowGivesSamePicture();
    void offsets_data();
    void offsets();
    void autoPrint_data();
    void autoPrint();
    void autoPrintFailedPrintIsToldAndGoesOn();
    void autoPrintWaitsForASlowPrinter_data();
    void autoPrintWaitsForASlowPrinter();
    void boosterOrderStaysAtStepOne();
    void autoPrintStoppedLeavesWindowAlone();
    void specialLabelSerialNumbers();
    void specialCopies();
    void specialCopiesOneSeriesAndCancel();
    void windowPageFollowsOffsetEdits();
    void saveWritesOnlyItsSection();
    void offsetsReadAtCreation();
    void offsetsFromTheScreenCopyAreToldUntilSaved();
    void templates_data();
    void templates();
    void seamFields_data();
    void seamFields();
    void qrCode();
    void stationPageRecomposesWhenOffsetsChange();
    void stationPageSettingsAndTemplate();
    void opensInsideTheScreen_data();
    void opensInsideTheScreen();
};

void TestLabelWindow::initTestCase()
{
    // One clock for the whole run: the window's 500 ms timer is made on it.
    static ManualClock clock;
    // The tests cast Clock::instance() back to ManualClock, so this has to happen before them, and
    // the clock is static because it must outlive this function.
    Clock::install(&clock);
}

// Fixes the order of the profiles, since templates() and others turn a plain index into a Page.
// Both lists are indexed up to kPageCount, so a new page needs an entry in each.
void TestLabelWindow::pagesInTheirOrder()
{
    const QStringList captions{"Solen", "Duvan", "Mirat", "Nirvel Duvan", "Pelmo", "Osnel", "KVB"};
    const QStringList sections{"SO", "DV", "MI", "NV", "PE", "OSNEL", "KVB"};
    for (int i = 0; i < LabelWindowSeam::kPageCount; ++i) {
        QCOMPARE(labelWindowProfiles()[i].caption, captions[i]);
        QCOMPARE(labelWindowProfiles()[i].offsetSection, sections[i]);
    }
    // A family number is one above the index of its page: 2 gives the second caption, 5 the fifth.
    // Families 6 and 0 give no page, although a KVB page exists; boosterOrderStaysAtStepOne()
    // shows what the automatic sequence makes of that.
    QCOMPARE(LabelWindowSeam::pageOfFamily(2), Page::Duvan);
    QCOMPARE(LabelWindowSeam::pageOfFamily(5), Page::Pelmo);
    QVERIFY(!LabelWindowSeam::pageOfFamily(6)); // KV
    QVERIFY(!LabelWindowSeam::pageOfFamily(0));
}

// The row names are also file names: row "dv" is compared with label-dv.png, so renaming a row
// means renaming its picture. Solen has two rows because its label looks different with the mains
// sticker.
void TestLabelWindow::referenceLabels_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("sticker");
    QTest::newRow("so-mains") << int(Page::Solen) << true;
    QTest::newRow("so") << int(Page::Solen) << false;
    QTest::newRow("dv") << int(Page::Duvan) << false;
    QTest::newRow("mi") << int(Page::Mirat) << false;
    QTest::newRow("nv") << int(Page::NirvelDuvan) << false;
    QTest::newRow("pe") << int(Page::Pelmo) << false;
    QTest::newRow("osnel") << int(Page::Osnel) << false;
    QTest::newRow("kvb-mains") << int(Page::Kvb) << true;
}

void TestLabelWindow::referenceLabels()
{
    QFETCH(int, page);
    QFETCH(bool, sticker);
    StartFolder folder;
    Window w(folder);
    const Page p = Page(page);
    fillProduct(*w.window, p);
    // fillProduct() has put 24VDC on the page. On these two pages the voltage has to agree with
    // the sticker, so the mains rows get 240Vac instead.
    if (p == Page::Solen || p == Page::Kvb)
        w.window->setField(p, Field::SupplyVoltage, sticker ? QStringLiteral("240Vac") : QStringLiteral("24VDC"));
    w.window->setMainsStickerVisible(p, sticker);
    // This page has no Type field, so its texts come through the special-label calls. The mode has
    // to be on before makeLabel(): without it each label gets a new serial number, and no fixed
    // picture could match.
    if (p == Page::Osnel) {
        w.window->setSpecialLabelMode(true);
        w.window->setSpecialLabelTexts({"Osnel 600", "MXC.DV22", "60W", "230Vac"});
        w.window->setSpecialSerialNumber(QStringLiteral("2014101316231232"));
    }
    w.window->makeLabel(p);
    const QImage label = w.window->page(p)->printedLabel();
    // One pixel wider and two taller than the 352 x 471 template; offsets() checks that this
    // margin stays white.
    QCOMPARE(label.size(), QSize(353, 473));
    QString why;
    QVERIFY2(matchesReference(label, QStringLiteral("label-") + QString::fromLatin1(QTest::currentDataTag()), &why),
             qPrintable(why));
}

// Checks the fonts apart from the pictures, so that a missing font shows up by name and not just
// as differing pixels in every reference. QFontInfo tells the font really used, where
// QLabel::font() would only repeat the one asked for. Two families are accepted for each, because
// the Liberation fonts have the same character widths as their Arial counterparts.
void TestLabelWindow::fontsMatchTheOriginalsMetrics()
{
    StartFolder folder;
    Window w(folder);
    const QLabel *narrow = w.window->page(Page::Duvan)->canvas()->fieldLabel(LabelField::Type);
    const QLabel *bold = w.window->page(Page::Duvan)->canvas()->fieldLabel(LabelField::ColourSticker);
    const QString narrowFamily = QFontInfo(narrow->font()).family();
    const QString regularFamily = QFontInfo(bold->font()).family();
    QVERIFY2(narrowFamily == "Liberation Sans Narrow" || narrowFamily == "Arial Narrow", qPrintable(narrowFamily));
    QVERIFY2(regularFamily == "Liberation Sans" || regularFamily == "Arial", qPrintable(regularFamily));
    QVERIFY(QFontInfo(bold->font()).bold());
    QCOMPARE(QFontInfo(narrow->font()).pixelSize(), 27);
}

// Makes one label under three conditions: window never shown, window covered with another page in
// front, and window partly off the screen. All three have to be the same picture, which a label
// copied from the screen would not be.
void TestLabelWindow::coveredOrHiddenWindowGivesSamePicture()
{
    StartFolder folder;
    Window w(folder);
    fillProduct(*w.window, Page::Duvan);
    w.window->makeLabel(Page::Duvan);
    // Made before the first show(), so nothing of the window has been on the screen yet.
    const QImage whileHidden = w.window->page(Page::Duvan)->printedLabel();

    w.window->show();
    w.window->selectPage(Page::Kvb); // another page on top of the DV page as well
    QWidget cover;
    cover.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // A colour far from those of a label, so that even a small part of the cover in the picture
    // would count as a difference.
    cover.setStyleSheet(QStringLiteral("background: magenta"));
    cover.setGeometry(w.window->geometry());
    cover.show();
    cover.raise();
    w.window->makeLabel(Page::Duvan);
    QCOMPARE(differingPixels(w.window->page(Page::Duvan)->printedLabel(), whileHidden), 0);

    w.window->move(-300, -200); // partly off the screen
    w.window->selectPage(Page::Duvan);
    w.window->makeLabel(Page::Duvan);
    QCOMPARE(differingPixels(w.window->page(Page::Duvan)->printedLabel(), whileHidden), 0);
    QString why;
    // The same picture as row "dv" of referenceLabels(). Without this check three equally wrong
    // labels would pass.
    QVERIFY2(matchesReference(whileHidden, QStringLiteral("label-dv"), &why), qPrintable(why));
}

// A and B move the left and top edge of the area taken from the template, C and D its right and
// bottom edge. With A=C and B=D the area keeps its size and only shifts; otherwise it is stretched
// or squeezed into the label. Negative A or B, and positive C or D, reach outside the template.
void TestLabelWindow::offsets_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::newRow("zero copies the template") << 0 << 0 << 0 << 0;
    QTest::newRow("A=C, B=D shift 1:1") << 10 << 5 << 10 << 5;
    QTest::newRow("design values 30,7,7,30") << 30 << 7 << 7 << 30;
    QTest::newRow("beyond the template") << -6 << -4 << -6 << -4;
    QTest::newRow("far beyond the template") << -80 << -60 << 80 << 60;
}

// Checks the source rectangle by its numbers first, then a composed label by its pixels, so that a
// wrong rectangle and wrong drawing can be told apart.
void TestLabelWindow::offsets()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, d);
    const QSize size(352, 471);
    const QRect source = captureRect(size, {a, b, c, d});
    QCOMPARE(source.topLeft(), QPoint(a, b));
    QCOMPARE(source.width(), size.width() + c - a);
    QCOMPARE(source.height(), size.height() + d - b);
    // The design values worked out by hand: 352 + 7 - 30 = 329 wide and 471 + 30 - 7 = 494 high,
    // so the picture is stretched sideways and squeezed in height.
    if (a == 30 && b == 7 && c == 7 && d == 30)
        QCOMPARE(source.size(), QSize(352 - 23, 471 + 23));

    // The KVB page without texts or sticker shows nothing but the template.
    StartFolder folder;
    Window w(folder);
    LabelPage *page = w.window->page(Page::Kvb);
    page->canvas()->setTemplate(coordinateTemplate(size));
    page->setFieldText(LabelField::FamilyCaption, QString());
    // Setting offsets makes no new label by itself, so compose() has to follow.
    page->setOffsets({a, b, c, d});
    const QImage label = page->compose();

    // Every pixel of the label's template area comes from the source rectangle, stretched to fit.
    for (int y = 0; y < size.height(); y += 7) {
        for (int x = 0; x < size.width(); x += 5) {
            // Maps the centre of a label pixel back into the source rectangle. With 30,7,7,30,
            // label column 100 gives 30 + 100.5 * 329 / 352 = 123.9, so red should be 123; row 70
            // gives 7 + 70.5 * 494 / 471 = 80.9, so green should be 80.
            const double sx = source.left() + (x + 0.5) * source.width() / size.width();
            const double sy = source.top() + (y + 0.5) * source.height() / size.height();
            const QRgb got = label.pixel(x, y);
            // Where the source lies outside the template there is nothing to copy, and the label
            // has to show the area colour exactly.
            if (sx < 0 || sy < 0 || sx >= size.width() || sy >= size.height()) {
                QCOMPARE(QColor(got), LabelPage::areaColour());
                continue;
            }
            // One level of play, because scaling may pick the neighbouring row or column when a
            // point falls close to a pixel's edge.
            QVERIFY2(qAbs(qRed(got) - (int(sx) & 0xff)) <= 1 && qAbs(qGreen(got) - (int(sy) & 0xff)) <= 1,
                     qPrintable(QStringLiteral("label %1,%2 shows %3,%4; source %5,%6")
                                    .arg(x).arg(y).arg(qRed(got)).arg(qGreen(got)).arg(sx).arg(sy)));
        }
    }
    // The printed label is a pixel wider and two taller than the template: that margin stays white.
    QCOMPARE(QColor(label.pixel(352, 10)), QColor(Qt::white));
    QCOMPARE(QColor(label.pixel(10, 472)), QColor(Qt::white));
}

// Both questions in all four combinations: whether the label is really printed, and whether the
// window closes by itself or waits for the operator.
void TestLabelWindow::autoPrint_data()
{
    QTest::addColumn<bool>("printing");
    QTest::addColumn<bool>("configureOnly");
    QTest::newRow("printing, operator ends") << true << false;
    QTest::newRow("printing, configure only ends by itself") << true << true;
    QTest::newRow("not printing, configure only") << false << true;
    QTest::newRow("not printing, operator ends") << false << false;
}

// Follows the sequence tick by tick, 500 ms each: step 2 brings up the product's page, step 3
// composes the label, step 4 prints it. After that a configure-only product ends on the next tick,
// and any other waits for "Printing OK".
void TestLabelWindow::autoPrint()
{
    QFETCH(bool, printing);
    QFETCH(bool, configureOnly);
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    Window w(folder);
    fillProduct(*w.window, Page::Mirat);
    w.window->enablePrintingBox()->setChecked(printing);
    // Starts on a different page, so that finding Mirat in front at step 2 proves the sequence
    // switched to it.
    w.window->selectPage(Page::Kvb);

    bool done = false;
    LabelWindowSeam::AutoPrintEnd end{};
    LabelWindowSeam &seam = *w.window;
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine, so it
    // needs a name that lives as long as the coroutine runs. Called as a temporary, it would use
    // dead references after its first wait.
    auto run = [&]() -> QCoro::Task<void> {
        // Family 3 is the Mirat page filled above. The second entry is a function, so the sequence
        // can ask about configure-only when it needs the answer; the empty braces at the end are a
        // stop token that nobody stops.
        end = co_await seam.runAutoPrint({3, [configureOnly] { return configureOnly; }}, {});
        done = true;
    };
    run();
    QVERIFY(w.window->isVisible());
    QTRY_COMPARE(w.window->autoPrintStep(), 1);

    QVERIFY(clock.advanceUntil([&] { return w.window->autoPrintStep() == 2; }, 500));
    QCOMPARE(w.window->activePage(), Page::Mirat);
    // Step 2 only changes the page. A print this early would show a label that has not been made
    // yet.
    QVERIFY(w.output->printed.isEmpty());

    clock.advance(500);
    QCOMPARE(w.window->autoPrintStep(), 3);
    // Kept for the check one tick later that the printer got this very picture.
    const QImage composed = w.window->page(Page::Mirat)->printedLabel();
    QString why;
    QVERIFY2(matchesReference(composed, QStringLiteral("label-mi"), &why), qPrintable(why));

    clock.advance(500);
    QCOMPARE(w.window->autoPrintStep(), 4);
    // With the printing box off the sequence goes through the same steps and only the print is
    // left out.
    QCOMPARE(w.output->printed.size(), printing ? 1 : 0);
    if (printing)
        QCOMPARE(differingPixels(w.output->printed.first(), composed), 0);

    clock.advance(500);
    QCOMPARE(done, configureOnly);
    QCOMPARE(w.window->isVisible(), !configureOnly);
    // Five more seconds show that no time limit closes the window while the operator has not
    // answered.
    if (!configureOnly) {
        clock.advance(5000);
        QCOMPARE(w.window->autoPrintStep(), 4);
        QVERIFY(!done);
        w.window->page(Page::Mirat)->printingOkButton()->click();
        QTRY_VERIFY(done);
    }
    QCOMPARE(end, LabelWindowSeam::AutoPrintEnd::Finished);
    QCOMPARE(w.window->autoPrintStep(), 0);
    QVERIFY(!w.window->isVisible());
    // Counted again at the end: the waiting time and the button must not have printed a second
    // label.
    QCOMPARE(w.output->printed.size(), printing ? 1 : 0);
}

// The failed print must not stop the sequence: it still reaches step 4, and the operator gets one
// red message naming page and reason. The recording window starts out yellow, so red proves that
// the colour was set.
void TestLabelWindow::autoPrintFailedPrintIsToldAndGoesOn()
{
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    Window w(folder);
    w.output->failWith = QStringLiteral("printer out of paper");
    w.window->show();
    w.window->startAutoPrint(1);
    // Three ticks, from step 1 to step 4, where the print is started and fails.
    clock.advance(1500);
    QCOMPARE(w.window->autoPrintStep(), 4);
    QCOMPARE(w.messages.lines.size(), 1);
    QVERIFY2(w.messages.lines.first().contains("printer out of paper")
                 && w.messages.lines.first().contains("Solen"),
             qPrintable(w.messages.lines.first()));
    QCOMPARE(w.messages.colour, MessageWindow::Colour::Red);
    QVERIFY(w.messages.shown > 0);
    clock.advance(1500); // no retry
    QCOMPARE(w.messages.lines.size(), 1);
}

// A printer that takes its time: the sequence goes on ticking, and a configure-only product's window closes
// only once the job has ended, so a failed print is told while the label window is still up. The window
// going while the job prints ends the wait without touching the window.
void TestLabelWindow::autoPrintWaitsForASlowPrinter_data()
{
    QTest::addColumn<QString>("failWith");
    QTest::addColumn<bool>("closeWhilePrinting");
    QTest::newRow("printed") << QString() << false;
    QTest::newRow("failed") << QStringLiteral("printer out of paper") << false;
    QTest::newRow("window goes while printing") << QString() << true;
}

void TestLabelWindow::autoPrintWaitsForASlowPrinter()
{
    QFETCH(QString, failWith);
    QFETCH(bool, closeWhilePrinting);
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    Window w(folder);
    // Set before the sequence starts, so that the print begun at step 4 waits for letGo().
    w.output->hold = true;
    w.output->failWith = failWith;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        const auto end = co_await static_cast<LabelWindowSeam &>(*w.window).runAutoPrint({1, [] { return true; }}, {});
        // True only for a sequence that really finished; ending in any other way leaves done
        // false.
        done = end == LabelWindowSeam::AutoPrintEnd::Finished;
    };
    run();
    QTRY_COMPARE(w.window->autoPrintStep(), 1);
    clock.advance(1500);
    QCOMPARE(w.window->autoPrintStep(), 4);
    QCOMPARE(w.output->started, 1);
    QCOMPARE(w.window->printsRunning(), 1);
    // The product is configure-only, so without the print still running the window would have
    // closed after the first 500 ms of these.
    clock.advance(5000);
    QVERIFY(!done);
    QVERIFY(w.window->isVisible());
    if (closeWhilePrinting) {
        // The output went into the window with the setup, so w.output must not be used from here
        // on; that is why this row returns before letGo().
        w.window.reset();
        QVERIFY(!done);
        return;
    }
    w.output->letGo();
    QTRY_COMPARE(w.window->printsRunning(), 0);
    // The message is checked before the clock moves on, while the window is still up. Only the
    // next tick closes it.
    QCOMPARE(w.messages.lines.size(), failWith.isEmpty() ? 0 : 1);
    QVERIFY(w.window->isVisible());
    clock.advance(500);
    QTRY_VERIFY(done);
    QVERIFY(!w.window->isVisible());
    // A failed print leaves no picture in printed, although started counted it.
    QCOMPARE(w.output->printed.size(), failWith.isEmpty() ? 1 : 0);
}

// Family 6 has no page for the sequence to bring up. It stays at step 1, leaves the operator's
// page in front and prints nothing, however long it runs, until "Printing OK" ends it.
void TestLabelWindow::boosterOrderStaysAtStepOne()
{
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    Window w(folder);
    w.window->show();
    w.window->selectPage(Page::Duvan);
    w.window->startAutoPrint(6);
    clock.advance(3000);
    QCOMPARE(w.window->autoPrintStep(), 1);
    QCOMPARE(w.window->activePage(), Page::Duvan);
    QVERIFY(w.output->printed.isEmpty());
    // The operator works the KVB page by hand and ends with "Printing OK".
    w.window->selectPage(Page::Kvb);
    w.window->page(Page::Kvb)->makeLabelButton()->click();
    w.window->page(Page::Kvb)->printButton()->click();
    // Exactly one, from the button: the waiting sequence has added none of its own.
    QCOMPARE(w.output->printed.size(), 1);
    w.window->page(Page::Kvb)->printingOkButton()->click();
    QCOMPARE(w.window->autoPrintStep(), 0);
    QVERIFY(!w.window->isVisible());
}

// A stop is not a finish: the caller hears Stopped, and the window stays open for whoever is using
// it.
void TestLabelWindow::autoPrintStoppedLeavesWindowAlone()
{
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    Window w(folder);
    OpScope scope;
    bool done = false;
    LabelWindowSeam::AutoPrintEnd end{};
    // The token is a parameter taken by value, so the coroutine holds a copy of its own and does
    // not depend on the temporary from scope.token().
    auto run = [&](StopToken stop) -> QCoro::Task<void> {
        end = co_await w.window->runAutoPrint({2, [] { return false; }}, stop);
        done = true;
    };
    run(scope.token());
    // Long enough to get past the print; the product is not configure-only, so the sequence is now
    // waiting for the operator when the stop comes.
    clock.advance(2000);
    QVERIFY(!done);
    scope.stop();
    QTRY_VERIFY(done);
    QCOMPARE(end, LabelWindowSeam::AutoPrintEnd::Stopped);
    QVERIFY(w.window->isVisible());
}

void TestLabelWindow::specialLabelSerialNumbers()
{
    StartFolder folder;
    // The start time is fixed so that the first number is known: date and time to the second, then
    // the hundredths. 16:23:12.505 on 13 October 2014 gives 20141013, 162312 and 50.
    SerialNumberSource serials(QDateTime(QDate(2014, 10, 13), QTime(16, 23, 12, 505)));
    Window w(folder, &serials);
    w.window->specialEdit(1)->setText(QStringLiteral("Osnel 600"));
    // Outside the mode the third text gives way to the serial number, so this one must not turn up
    // on the label.
    w.window->specialEdit(3)->setText(QStringLiteral("not used"));
    LabelPage *osnel = w.window->page(Page::Osnel);

    // Without the special-label mode every label gets a number of its own, also within one millisecond.
    w.window->makeLabel(Page::Osnel);
    const QString first = osnel->fieldText(LabelField::T3);
    w.window->makeLabel(Page::Osnel);
    // Its exact value is left open; what counts is the 16 digits and that it differs from the
    // first.
    const QString second = osnel->fieldText(LabelField::T3);
    QCOMPARE(first, QStringLiteral("2014101316231250"));
    QCOMPARE(second.size(), 16);
    QVERIFY(first != second);
    QCOMPARE(osnel->fieldText(LabelField::T1), QStringLiteral("Osnel 600"));

    // In the mode the record writer's number stays.
    w.window->setSpecialLabelMode(true);
    // Set after the mode is switched on, and then used for two labels in a row: a reprint has to
    // carry the number that was recorded for the product.
    w.window->setSpecialSerialNumber(QStringLiteral("2014101316231299"));
    w.window->makeLabel(Page::Osnel);
    w.window->makeLabel(Page::Osnel);
    QCOMPARE(osnel->fieldText(LabelField::T3), QStringLiteral("2014101316231299"));
    QCOMPARE(w.window->field(Page::Osnel, Field::SerialNumber), QStringLiteral("2014101316231299"));
}

// One click makes three labels, one after the other and not all at once. Each is composed first
// and printed 100 ms later.
void TestLabelWindow::specialCopies()
{
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    SerialNumberSource serials(QDateTime(QDate(2014, 10, 13), QTime(16, 23, 12, 0)));
    Window w(folder, &serials);
    w.window->copiesBox()->setValue(3);
    w.window->findChild<QPushButton *>(QStringLiteral("PrintCopies"))->click();
    QCOMPARE(w.output->printed.size(), 0); // composed, waiting 100 ms before printing
    clock.advance(100);
    QCOMPARE(w.output->printed.size(), 1);
    clock.advance(500);
    QCOMPARE(w.output->printed.size(), 3);
    // A further second shows that the series stops at the number asked for.
    clock.advance(1000);
    QCOMPARE(w.output->printed.size(), 3);
    // Each copy carries its own number, so no two printed labels are the same picture.
    QVERIFY(differingPixels(w.output->printed[0], w.output->printed[1]) > 0);
    QVERIFY(differingPixels(w.output->printed[1], w.output->printed[2]) > 0);
}

// One series of copies at a time, and the operator can end it; a printer that fails ends it too.
void TestLabelWindow::specialCopiesOneSeriesAndCancel()
{
    auto &clock = static_cast<ManualClock &>(Clock::instance());
    StartFolder folder;
    SerialNumberSource serials(QDateTime(QDate(2014, 10, 13), QTime(16, 23, 12, 0)));
    Window w(folder, &serials);
    auto *print = w.window->findChild<QPushButton *>(QStringLiteral("PrintCopies"));
    auto *cancel = w.window->findChild<QPushButton *>(QStringLiteral("CancelCopies"));
    QVERIFY(print && cancel);
    // With no series running there is nothing to cancel; the two buttons change places with each
    // start and end.
    QVERIFY(!cancel->isEnabled());
    w.window->copiesBox()->setValue(5);
    print->click();
    QVERIFY(w.window->specialCopiesRunning());
    QVERIFY(!print->isEnabled());
    QVERIFY(cancel->isEnabled());
    w.window->printSpecialCopies(5); // a second start while the first runs: nothing
    clock.advance(100);
    // One label after 100 ms. Had the second start been taken, a second series would have printed
    // here too.
    QCOMPARE(w.output->printed.size(), 1);
    cancel->click();
    QVERIFY(!w.window->specialCopiesRunning());
    QVERIFY(print->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // Time for the four remaining copies, had the cancel left them waiting.
    clock.advance(2000);
    QCOMPARE(w.output->printed.size(), 1);

    // After a cancel a new series runs in full.
    w.window->copiesBox()->setValue(2);
    print->click();
    clock.advance(1000);
    QCOMPARE(w.output->printed.size(), 3);
    QVERIFY(print->isEnabled());

    // The first failed copy ends the series with one message.
    w.output->failWith = QStringLiteral("printer out of paper");
    w.window->copiesBox()->setValue(4);
    print->click();
    clock.advance(2000);
    // One message for a series of four: the remaining copies were not tried, or each would have
    // added its own.
    QCOMPARE(w.messages.lines.size(), 1);
    QVERIFY(!w.window->specialCopiesRunning());
    QVERIFY(print->isEnabled());
}

// The printed label follows the offsets while the operator edits them, as on the stations' pages.
void TestLabelWindow::windowPageFollowsOffsetEdits()
{
    StartFolder folder;
    Window w(folder);
    fillProduct(*w.window, Page::Duvan);
    LabelPage *dv = w.window->page(Page::Duvan);
    w.window->makeLabel(Page::Duvan);
    const QImage label = dv->printedLabel();
    // Box 1 is B, so -20 starts the source 20 rows above the template and the picture moves.
    // Setting the box from code has the same effect as the operator's edit.
    dv->offsetBox(1)->setValue(-20);
    QVERIFY(differingPixels(dv->printedLabel(), label) > 0);
    dv->offsetBox(1)->setValue(0);
    // Back at 0 the first picture has to return exactly: each label is made from the template and
    // not from the label before it.
    QCOMPARE(differingPixels(dv->printedLabel(), label), 0);
    dv->setOffsets({5, 5, 5, 5}); // loading: the label stays
    QCOMPARE(differingPixels(dv->printedLabel(), label), 0);
}

// Compares whole files byte by byte, so that a save which reorders keys, changes line ends or
// touches another page's section is caught.
void TestLabelWindow::saveWritesOnlyItsSection()
{
    StartFolder folder;
    const QByteArray original = "[SO]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\n[DV]\r\nA=30\r\nB=7\r\nC=7\r\nD=30\r\n"
                                "[LABEL]\r\nNAME=Osnel\r\n[KVB]\r\nA=5\r\n";
    // Written before the window is made, because the offsets are read at its creation.
    QVERIFY(writeAll(folder.deviceTypeFile(), original));
    Window w(folder);
    // Edits on two pages; only the active page is saved.
    w.window->page(Page::Solen)->offsetBox(0)->setValue(99);
    LabelPage *dv = w.window->page(Page::Duvan);
    dv->offsetBox(1)->setValue(-12);
    dv->offsetBox(3)->setValue(40);
    // 30 and 7 come from the file, -12 and 40 from the boxes: the four boxes stand for A, B, C and
    // D in that order.
    QCOMPARE(dv->offsets(), (LabelOffsets{30, -12, 7, 40}));
    QCOMPARE(readAll(folder.deviceTypeFile()), original); // nothing written by an edit
    // SAVE works on the page in front, so the page has to be selected before its button is
    // clicked.
    w.window->selectPage(Page::Duvan);
    dv->saveButton()->click();
    // Values are replaced where they stand and the OFFSETFROM mark is added at the end of the
    // section. Solen still has A=1, although its box shows 99.
    const QByteArray expected = "[SO]\r\nA=1\r\nB=2\r\nC=3\r\nD=4\r\n[DV]\r\nA=30\r\nB=-12\r\nC=7\r\nD=40\r\n"
                                "OFFSETFROM=TEMPLATE\r\n[LABEL]\r\nNAME=Osnel\r\n[KVB]\r\nA=5\r\n";
    QCOMPARE(readAll(folder.deviceTypeFile()), expected);

    // A page without a section gets one of its own.
    w.window->selectPage(Page::Pelmo);
    w.window->page(Page::Pelmo)->offsetBox(2)->setValue(3);
    // The new section goes after all the old text, which stays as it was, and gets all four keys
    // even though only C was set.
    QVERIFY(w.window->saveOffsets());
    QVERIFY(readAll(folder.deviceTypeFile()).startsWith(expected));
    QVERIFY(readAll(folder.deviceTypeFile()).contains("[PE]\r\nA=0\r\nB=0\r\nC=3\r\nD=0\r\nOFFSETFROM=TEMPLATE\r\n"));
    QVERIFY(w.messages.lines.isEmpty());
}

// A missing key and one that is not a number both read as 0: here C is absent and D is "x".
// Section names have to match in full, so [KVB2] does not count as [KVB].
void TestLabelWindow::offsetsReadAtCreation()
{
    StartFolder folder;
    QVERIFY(writeAll(folder.deviceTypeFile(), "[OSNEL]\r\nA=-3\r\nB=4\r\nD=x\r\n[KVB2]\r\nA=9\r\n"));
    Window w(folder);
    QCOMPARE(w.window->page(Page::Osnel)->offsets(), (LabelOffsets{-3, 4, 0, 0}));
    QCOMPARE(w.window->page(Page::Osnel)->offsetBox(1)->value(), 4);
    QCOMPARE(w.window->page(Page::Kvb)->offsets(), LabelOffsets{}); // the station's section is not the window's
}

// Offsets saved when a label was a copy of the screen print shifted now: the window says which pages and what
// to do, from the start, until each of them is saved (which marks its section); a page at 0 needs nothing.
void TestLabelWindow::offsetsFromTheScreenCopyAreToldUntilSaved()
{
    StartFolder folder;
    // One section for each case: [SO] is all 0, [DV] and [PE] have offsets without the mark, and
    // [MI] has an offset with the mark. Only the middle two may be named; a single key, as in
    // [PE], is enough.
    QVERIFY(writeAll(folder.deviceTypeFile(), "[SO]\r\nA=0\r\nB=0\r\nC=0\r\nD=0\r\n[DV]\r\nA=30\r\nB=7\r\nC=7\r\n"
                                              "D=30\r\n[PE]\r\nB=-4\r\n[MI]\r\nA=2\r\nOFFSETFROM=TEMPLATE\r\n"));
    {
        // The first window gets a block of its own, so that it is gone before the second one reads
        // the saved file.
        Window w(folder);
        QLabel *notice = w.window->offsetNotice();
        // isHidden() and not isVisible(): the window is never shown here, so isVisible() would be
        // false even for a notice the operator would see.
        QVERIFY(!notice->isHidden());
        QVERIFY2(notice->text().contains(u"Duvan, Pelmo were saved"), qPrintable(notice->text()));
        QVERIFY(notice->text().contains(u"SAVE"));
        QVERIFY(!notice->text().contains(u"Solen") && !notice->text().contains(u"Mirat"));
        // A failed SAVE changes nothing.
        QDir(folder.path()).rename(QStringLiteral("inifiles"), QStringLiteral("gone"));
        w.window->selectPage(Page::Duvan);
        QVERIFY(!w.window->saveOffsets());
        QVERIFY(notice->text().contains(u"Duvan, Pelmo"));
        QDir(folder.path()).rename(QStringLiteral("gone"), QStringLiteral("inifiles"));
        QVERIFY(w.window->saveOffsets());
        // Duvan alone has been dropped; the notice stays up for the page that is still unsaved.
        QVERIFY(notice->text().contains(u"of Pelmo were saved"));
        QVERIFY(!notice->isHidden());
        w.window->selectPage(Page::Pelmo);
        QVERIFY(w.window->saveOffsets());
        QVERIFY(notice->isHidden());
    }
    // The file keeps its form, and the notice does not come back.
    const QByteArray saved = readAll(folder.deviceTypeFile());
    QVERIFY(saved.contains("[DV]\r\nA=30\r\nB=7\r\nC=7\r\nD=30\r\nOFFSETFROM=TEMPLATE\r\n"));
    // No empty lines have crept in, and each line feed still belongs to a CRLF pair.
    QVERIFY(!saved.contains("\n\n") && saved.count('\n') == saved.count("\r\n"));
    Window again(folder);
    QVERIFY(again.window->offsetNotice()->isHidden());
    // Saving only marks the offsets as checked; the values themselves stay as they were.
    QCOMPARE(again.window->page(Page::Duvan)->offsets(), (LabelOffsets{30, 7, 7, 30}));
}

// PLDV.jpg decides for all of them: without it the other files are left alone and nothing is said.
// With it, each of the other four that is missing costs one message, so two files present give
// three messages. The pages at index 5 and 6 keep their built-in pictures in every row.
void TestLabelWindow::templates_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("replaced");
    QTest::addColumn<int>("messages");
    QTest::newRow("none") << QStringList{} << QList<int>{} << 0;
    QTest::newRow("no PLDV: nothing loaded") << QStringList{"PLSO.jpg", "PLMI.jpg", "PLPE.jpg", "PLNV.jpg"}
                                              << QList<int>{} << 0;
    QTest::newRow("all five") << QStringList{"PLDV.jpg", "PLSO.jpg", "PLMI.jpg", "PLPE.jpg", "PLNV.jpg"}
                              << QList<int>{0, 1, 2, 3, 4} << 0;
    QTest::newRow("PLDV and PLSO only") << QStringList{"PLDV.jpg", "PLSO.jpg"} << QList<int>{0, 1} << 3;
}

void TestLabelWindow::templates()
{
    QFETCH(QStringList, files);
    QFETCH(QList<int>, replaced);
    QFETCH(int, messages);
    StartFolder folder;
    // The window loads its templates when it is made, so the files have to be there first.
    for (const QString &f : files)
        folder.writeTemplate(f, QColor(0x20, 0x40, 0xc0));
    Window w(folder);
    for (int i = 0; i < LabelWindowSeam::kPageCount; ++i) {
        const QImage t = w.window->page(Page(i))->canvas()->templatePicture();
        // Looks at one point near the middle for the colour written above, with 8 levels of play
        // for the JPEG. It works only as long as no built-in template has that colour there.
        const bool isFile = qAbs(qBlue(t.pixel(176, 300)) - 0xc0) < 8 && qAbs(qRed(t.pixel(176, 300)) - 0x20) < 8;
        QVERIFY2(isFile == replaced.contains(i), qPrintable(labelWindowProfiles()[i].caption));
    }
    QCOMPARE(w.messages.lines.size(), messages);
    // These are the three files missing from the last row; the other rows expect no messages, so
    // nothing is looped over there.
    for (const QString &line : w.messages.lines)
        QVERIFY2(line.contains("PLMI.jpg") || line.contains("PLPE.jpg") || line.contains("PLNV.jpg"), qPrintable(line));
}

// The pages have different fields. Setting one that a page lacks has to be harmless and read back
// empty, which is what lets fillProduct() write the same texts to every page.
void TestLabelWindow::seamFields_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("present");
    QTest::newRow("SO type") << int(Page::Solen) << int(Field::Type) << true;
    QTest::newRow("SO article code") << int(Page::Solen) << int(Field::ArticleCode) << false;
    QTest::newRow("PE article code") << int(Page::Pelmo) << int(Field::ArticleCode) << true;
    QTest::newRow("PE type") << int(Page::Pelmo) << int(Field::Type) << false;
    QTest::newRow("PE caption") << int(Page::Pelmo) << int(Field::FamilyCaption) << true;
    QTest::newRow("DV supply") << int(Page::Duvan) << int(Field::SupplyVoltage) << false;
    QTest::newRow("KVB serial") << int(Page::Kvb) << int(Field::SerialNumber) << true;
    QTest::newRow("Osnel serial is T3") << int(Page::Osnel) << int(Field::SerialNumber) << true;
    QTest::newRow("Osnel type") << int(Page::Osnel) << int(Field::Type) << false;
}

void TestLabelWindow::seamFields()
{
    QFETCH(int, page);
    QFETCH(int, field);
    QFETCH(bool, present);
    StartFolder folder;
    Window w(folder);
    w.window->setField(Page(page), Field(field), QStringLiteral("Pelmo DEMO"));
    QCOMPARE(w.window->field(Page(page), Field(field)), present ? QStringLiteral("Pelmo DEMO") : QString());
}

void TestLabelWindow::qrCode()
{
    StartFolder folder;
    // The three numbers are left, top and side length, so 262,236,84 becomes a square of 84
    // pixels. The entry for Solen lacks the side and must give no code at all, not one of a
    // guessed size.
    QVERIFY(writeAll(folder.deviceTypeFile(), "[DV]\r\nQR=262,236,84\r\n[SO]\r\nQR=262,236\r\n"));
    Window w(folder);
    fillProduct(*w.window, Page::Duvan);
    fillProduct(*w.window, Page::Solen);
    const QLabel *code = w.window->page(Page::Duvan)->findChild<QLabel *>(QStringLiteral("SerialQrCode"));
    // Asks isHidden() because the window itself is not shown. The code appears once fillProduct()
    // has set a serial number.
    QVERIFY(code && !code->isHidden());
    QCOMPARE(code->geometry(), QRect(262, 236, 84, 84));
    QVERIFY(!w.window->page(Page::Solen)->findChild<QLabel *>(QStringLiteral("SerialQrCode"))); // malformed key
    w.window->makeLabel(Page::Duvan);
    QString why;
    QVERIFY2(matchesReference(w.window->page(Page::Duvan)->printedLabel(), QStringLiteral("label-dv-qr"), &why),
             qPrintable(why));
    // No serial number, no code.
    w.window->setField(Page::Duvan, Field::SerialNumber, QString());
    // Hidden as soon as the number is cleared, without a new makeLabel().
    QVERIFY(code->isHidden());
}

// The stations use a LabelPage without the label window around it. Their pages have a printer
// settings button and no "Printing OK", as there is no automatic sequence to end.
void TestLabelWindow::stationPageRecomposesWhenOffsetsChange()
{
    for (const LabelProfile *profile : {&controllerStationLabelProfile(), &boosterStationLabelProfile()}) {
        LabelPage page(*profile, LabelPage::Kind::Station);
        QVERIFY(page.printerSettingsButton());
        QVERIFY(!page.printingOkButton());
        QCOMPARE(page.printButton()->text(), QStringLiteral("Print Label"));
        page.setFieldText(LabelField::SerialNumber, QStringLiteral("0314101316231232"));
        // Comparing addresses works because the function returns a reference to the same profile
        // each time. The booster's label carries more texts than the serial number.
        if (profile == &boosterStationLabelProfile()) {
            page.setFieldText(LabelField::ProductReference, QStringLiteral("KVB.0012"));
            page.setFieldText(LabelField::FirmwareVersion, QStringLiteral("2.1"));
            page.setFieldText(LabelField::Power, QStringLiteral("30W"));
            page.setFieldText(LabelField::SupplyVoltage, QStringLiteral("12Vdc"));
        }
        const QImage label = page.compose();
        QCOMPARE(label.size(), profile->printedSize);
        QString why;
        // The picture is named after the section in the settings file, so the booster's [KVB2] is
        // compared with station-kvb2.png.
        QVERIFY2(matchesReference(label, QStringLiteral("station-") + profile->offsetSection.toLower(), &why),
                 qPrintable(why));

        // A=12 starts the source 12 columns further right, so the label has to change at once,
        // without a call to compose().
        page.offsetBox(0)->setValue(12);
        QCOMPARE(page.offsets(), (LabelOffsets{12, 0, 0, 0}));
        QVERIFY(differingPixels(page.printedLabel(), label) > 0);
        page.offsetBox(0)->setValue(0);
        QCOMPARE(differingPixels(page.printedLabel(), label), 0);
        page.setOffsets({5, 5, 5, 5}); // loading: no new label
        QCOMPARE(differingPixels(page.printedLabel(), label), 0);
    }
}

void TestLabelWindow::stationPageSettingsAndTemplate()
{
    StartFolder folder;
    const QByteArray original = "[KVB]\r\nA=1\r\n[KVB2]\r\nA=3\r\nB=-2\r\nQR=500,10,80\r\n[OMXC002]\r\nA=7\r\n";
    QVERIFY(writeAll(folder.deviceTypeFile(), original));
    LabelPage page(boosterStationLabelProfile(), LabelPage::Kind::Station);
    page.readSettings(DeviceTypeFile(folder.deviceTypeFile()));
    // Read from [KVB2], although [KVB] comes first in the file; keys that are missing count as 0.
    QCOMPARE(page.offsets(), (LabelOffsets{3, -2, 0, 0}));
    page.setFieldText(LabelField::SerialNumber, QStringLiteral("0314101316231232"));
    const QLabel *code = page.findChild<QLabel *>(QStringLiteral("SerialQrCode"));
    QVERIFY(code && !code->isHidden());

    page.offsetBox(3)->setValue(4);
    QString error;
    QVERIFY2(page.saveOffsets(folder.deviceTypeFile(), &error), qPrintable(error));
    // Keys already there keep their places, and the QR line is left alone. C and D were missing,
    // so they are added after it, still inside the section; C is written as 0 although nobody
    // edited it.
    QCOMPARE(readAll(folder.deviceTypeFile()),
             QByteArray("[KVB]\r\nA=1\r\n[KVB2]\r\nA=3\r\nB=-2\r\nQR=500,10,80\r\nC=0\r\nD=4\r\n"
                        "OFFSETFROM=TEMPLATE\r\n[OMXC002]\r\nA=7\r\n"));

    // A template file replaces the built-in one; one that cannot be read leaves it.
    QVERIFY(!page.loadTemplateFile(folder.path() + QStringLiteral("ProductieLabels/PLKV2.jpg"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(page.canvas()->templateSize(), QSize(608, 200));
    QDir().mkpath(folder.path() + QStringLiteral("ProductieLabels"));
    QImage picture(600, 190, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(folder.path() + QStringLiteral("ProductieLabels/PLKV2.jpg")));
    QVERIFY2(page.loadTemplateFile(folder.path() + QStringLiteral("ProductieLabels/PLKV2.jpg"), &error),
             qPrintable(error));
    QCOMPARE(page.canvas()->templateSize(), QSize(600, 190));
    // Clears the offsets read and edited above, so that the picture is copied 1:1 and the two
    // points below can be worked out.
    page.setOffsets({});
    const QImage label = page.compose();
    // The label keeps the size its profile gives, whatever the size of the template. The file is
    // 600 wide, so column 604 lies to the right of it.
    QCOMPARE(label.size(), QSize(608, 196));
    // Limits and not an exact green, because the picture has been through JPEG.
    QVERIFY(qGreen(label.pixel(5, 180)) > 200 && qRed(label.pixel(5, 180)) < 60); // the picture
    QCOMPARE(QColor(label.pixel(604, 180)), QColor(Qt::white));                  // past its width
}

void TestLabelWindow::opensInsideTheScreen_data()
{
    QTest::addColumn<QPoint>("mainWindowAt"); // its top left corner, from the available area's
    QTest::addRow("main window at the top") << QPoint(0, 0);
    QTest::addRow("main window in the bottom right corner") << QPoint(600, 500);
    QTest::addRow("main window partly off the left") << QPoint(-300, 100);
}

void TestLabelWindow::opensInsideTheScreen()
{
    QFETCH(QPoint, mainWindowAt);
    // A small main window near an edge: the label window centred on it would stand out over that edge.
    QWidget main;
    main.resize(200, 100);
    const QRect available = main.screen()->availableGeometry();
    // Positions are counted from the available area and not from 0,0, so that a panel or a second
    // screen does not shift the cases.
    main.move(available.topLeft() + mainWindowAt);
    StartFolder folder;
    Window w(folder, nullptr, &main);
    w.window->show();
    // The frame is only known once the window system has put the window up; asked earlier,
    // frameGeometry() could leave out the title bar.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Inside the available area; a window larger than the area (this test screen may be small) starts at its
    // top left corner, so its title bar and tabs stay in reach.
    const QRect frame = w.window->frameGeometry();
    QVERIFY(available.contains(frame.topLeft()));
    // Each direction is judged by itself: a window may fit in width and still be too high. Where
    // it does not fit, it has to start exactly at the edge of the area.
    if (frame.width() <= available.width())
        QVERIFY(frame.right() <= available.right());
    else
        QCOMPARE(frame.left(), available.left());
    if (frame.height() <= available.height())
        QVERIFY(frame.bottom() <= available.bottom());
    else
        QCOMPARE(frame.top(), available.top());
}

// Makes a full QApplication, which the widgets need. The moc file is included below because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLabelWindow)
#include "tst_labelwindow.moc"
