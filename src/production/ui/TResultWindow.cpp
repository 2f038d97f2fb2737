/*
 * Builds a single-colour window around one oversized button and ties it to the prompt service. The
 * prompt is assembled from the window's own title, button text and class name, so the question
 * always matches what is on screen. A PromptWindow created in the constructor carries the answer
 * back, whether it comes from the button or from closing the frame. TPASS and TFAILFORM supply
 * only texts and a colour.
 */
#include "production/ui/TResultWindow.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>

namespace vc {

TResultWindow::TResultWindow(PromptService &prompts, const QString &className, const QString &caption,
                             const QString &buttonText, const QColor &colour, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_prompts(prompts), m_className(className),
      m_buttonText(buttonText)
{
    setObjectName(className);
    setWindowTitle(caption);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colour);
    setPalette(pal);

    BitBtn1 = new QPushButton(buttonText, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kButtonPixelSize);
    BitBtn1->setFont(font);
    // Must follow setFont(): the size comes from the text in the large font, and the centring
    // relies on it afterwards.
    BitBtn1->adjustSize();
    connect(BitBtn1, &QPushButton::clicked, this, &TResultWindow::BitBtn1Click);

    m_window = new PromptWindow(m_prompts, this, className);
    resize(800, 600);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first placement
    // is made here.
    centreButton();
}

Prompt TResultWindow::prompt() const
{
    Prompt p;
    p.caption = windowTitle();
    p.buttons = QStringList{m_buttonText};
    // The result is decided already: closing the window only acknowledges it, as the button does.
    p.escapeButton = 0;
    p.presenter = m_className;
    return p;
}

void TResultWindow::BitBtn1Click()
{
    m_window->press();
}

void TResultWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    centreButton();
}

void TResultWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    centreButton();
}

// Closing the window with its frame counts as the button: the operator has seen the result, and a prompt
// left open would hold the sequence.
void TResultWindow::closeEvent(QCloseEvent *event)
{
    // When closeAnswers() returns true the close event is refused; only when it returns false does
    // the normal close go ahead.
    if (m_window->closeAnswers()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TResultWindow::centreButton()
{
    // In a window 800 wide, a button 600 wide lands at x = 100. A button wider than the window
    // gets a negative x and overhangs both sides equally.
    BitBtn1->move((width() - BitBtn1->width()) / 2, (height() - BitBtn1->height()) / 2);
}

TPASS::TPASS(PromptService &prompts, QWidget *parent)
    : TResultWindow(prompts, QStringLiteral("TPASS"), QStringLiteral("PASS"), QStringLiteral("PASS"), QColor(Qt::green),
                    parent)
{
}

TFAILFORM::TFAILFORM(PromptService &prompts, QWidget *parent)
    : TResultWindow(prompts, QStringLiteral("TFAILFORM"), QStringLiteral("PASS/FAIL"), QStringLiteral("FAIL"),
                    QColor(Qt::red), parent)
{
}

} // namespace vc
