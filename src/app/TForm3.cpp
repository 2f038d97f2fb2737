/*
 * Shows a long operation's progress as text lines on a coloured background. Text, colour and
 * visibility change independently, so a new run has to clear the old lines and set its colour
 * itself. Exit only hides the window and sets a flag, which the running operation must poll and
 * reset.
 */
#include "app/TForm3.h"

#include "common/WindowPlacement.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm3::TForm3(QWidget *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Message"));
    resize(460, 300);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);

    btnExit = new QPushButton(QStringLiteral("Exit"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(btnExit, &QPushButton::clicked, this, &TForm3::ExitClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(btnExit, 0, Qt::AlignHCenter);

    setColour(Colour::Yellow);
}

void TForm3::clear()
{
    Memo1->clear();
}

void TForm3::setColour(Colour colour)
{
    m_colour = colour;
    QColor c;
    switch (colour) {
    case Colour::Yellow: c = QColor(255, 255, 0); break;
    case Colour::Red: c = QColor(255, 0, 0); break;
    case Colour::Lime: c = QColor(0, 255, 0); break;
    }
    // Starting from the memo's current palette keeps its other colour roles; black text stays
    // readable on all three backgrounds under a dark theme too.
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, c);
    pal.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(pal);
}

void TForm3::addLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

QStringList TForm3::lines() const
{
    const QString text = Memo1->toPlainText();
    // Splitting an empty string would give one empty entry, so an empty memo is handled separately
    // to return no lines.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TForm3::showMessages()
{
    // Client areas are centred on each other (the frames are alike, and ours is not known before the first
    // show).
    QRect area;
    if (m_mainWindow && m_mainWindow->isVisible())
        area = m_mainWindow->geometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        vc::placeWindowCentredOn(this, area.center());
    show();
    raise();
}

void TForm3::hideMessages()
{
    hide();
}

void TForm3::ExitClick()
{
    // Stays set through clear(), showMessages() and hideMessages(), until resetExitPressed().
    m_exitPressed = true;
    hide();
}
