#pragma once
// What the label tests share: a message window that keeps its lines, a label output that keeps what it was
// given (or fails on request), reference-image comparison, and a start folder of their own.

#include "common/MessageWindow.h"
#include "labels/LabelPrinting.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vc::test {

class RecordingMessages final : public MessageWindow
{
public:
    void clear() override { lines.clear(); }
    void setColour(Colour c) override { colour = c; }
    void addLine(const QString &line) override { lines << line; }
    void showMessages() override { ++shown; }
    void hideMessages() override {}
    bool exitPressed() const override { return false; }
    void resetExitPressed() override {}

    QStringList lines;
    Colour colour = Colour::Yellow;
    int shown = 0;
};

class RecordingOutput final : public LabelOutput
{
public:
    QCoro::Task<PrintOutcome> print(QImage bitmap, StopToken stop) override
    {
        ++started;
        // A slow printer: the job ends when the test lets it go.
        while (hold) {
            const bool stopped = co_await WakeUp(-1, &m_released, stop);
            if (stopped)
                co_return PrintOutcome{false, QString::fromLatin1(kPrintStopped)};
        }
        if (!failWith.isEmpty())
            co_return PrintOutcome{false, failWith};
        printed << bitmap;
        co_return PrintOutcome{true, {}};
    }
    void setUp(QWidget *) override { ++setUps; }

    void letGo()
    {
        hold = false;
        m_released.notify();
    }

    QList<QImage> printed;
    QString failWith; // non-empty: every print fails with this reason
    int setUps = 0;
    int started = 0;
    bool hold = false; // prints wait for letGo()

private:
    Notifier m_released;
};

// Compares image with the reference PNG name (without extension) under the test references folder. With
// VELOCON_WRITE_REFERENCES=1 in the environment it writes the reference instead (then check it by eye).
// On a difference the image is saved next to the build's test binaries as <name>-actual.png.
bool matchesReference(const QImage &image, const QString &name, QString *why);

// Number of pixels in which a and b differ (sizes must be equal, else -1).
int differingPixels(const QImage &a, const QImage &b);

} // namespace vc::test
