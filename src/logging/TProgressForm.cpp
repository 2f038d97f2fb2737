/*
 * Shows a replay's progress purely from the replay's signals: attach() connects them, the start
 * signal scales and shows the gauge, progress moves it, and the end hides the window. Stop only
 * asks the replay to end and hides the window at once, without waiting for it.
 */
#include "logging/TProgressForm.h"

#include "logging/LogReplay.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TProgressForm::TProgressForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TProgressForm"));
    setWindowTitle(QStringLiteral("Progress"));

    CGauge1 = new QProgressBar(this);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);
    StaticText1 = new QLabel(QStringLiteral("Reading file : "), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    Stop = new QPushButton(QStringLiteral("Stop"), this);
    Stop->setObjectName(QStringLiteral("Stop"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(CGauge1);
    layout->addWidget(StaticText1);
    layout->addWidget(Stop, 0, Qt::AlignHCenter);
    setFixedSize(360, 120);

    connect(Stop, &QPushButton::clicked, this, &TProgressForm::StopClick);
}

void TProgressForm::attach(vc::LogReplay *replay)
{
    if (m_replay)
        disconnect(m_replay, nullptr, this, nullptr);
    m_replay = replay;
    if (!replay)
        return;
    connect(replay, &vc::LogReplay::started, this, &TProgressForm::replayStarted);
    // The total is ignored here because replayStarted() has already set the range from it.
    connect(replay, &vc::LogReplay::progressChanged, this, [this](qint64 done, qint64) { replayProgress(done); });
    connect(replay, &vc::LogReplay::progressTextChanged, StaticText1, &QLabel::setText);
    connect(replay, &vc::LogReplay::finished, this, &QWidget::hide);
}

void TProgressForm::StopClick()
{
    // The replay is not owned and may be gone by now; the QPointer is then null and the click just
    // hides the window.
    if (m_replay)
        m_replay->requestStop();
    hide();
}

void TProgressForm::replayStarted(qint64 totalBytes)
{
    // Starts from 0 for each replay, then halves until the total fits an int: 3221225472 bytes (3
    // GB) exceed 2147483647, one shift gives 1610612736, so m_shift is 1.
    m_shift = 0;
    while ((totalBytes >> m_shift) > std::numeric_limits<int>::max())
        ++m_shift;
    // An empty capture keeps a plain empty gauge rather than the busy indicator of a zero range.
    CGauge1->setRange(0, qMax(1, int(totalBytes >> m_shift)));
    CGauge1->setValue(0);
    StaticText1->setText(QStringLiteral("Reading file : "));
    show();
    raise();
}

void TProgressForm::replayProgress(qint64 done)
{
    // Must use the same shift as the range, or the gauge would not end at its maximum.
    CGauge1->setValue(int(done >> m_shift));
}
