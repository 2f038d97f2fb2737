#pragma once
// The control-panel prompt: a maximised window on top of the others that shows the operator how to fit the
// control panel before a product with one starts: the heading "Monteer het bedieningspaneel", three
// pictures with their captions, the fourth step (the curly cord) with the picture of the product's family
// (SO or DV; MI and PE have the step without a picture), the control panel's part number, and "OK ga
// verder", which keeps the focus while the window is up. It shows the prompt addressed to it
// (Prompt::presenter) and answers it with its button only: closing it leaves it up, since the product must
// not start before the operator says the panel is mounted. Intake co_awaits it as any question and tests
// answer it by script.

#include "common/PromptWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace vc {

class TBedieningspaneel final : public QWidget
{
    Q_OBJECT
public:
    explicit TBedieningspaneel(PromptService &prompts, QWidget *parent = nullptr);

    QLabel *Heading = nullptr;
    QLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr;
    QLabel *Caption1 = nullptr, *Caption2 = nullptr, *Caption3 = nullptr, *Caption4 = nullptr;
    QLabel *ImageSO = nullptr, *ImageDV = nullptr; // the curly cord of the family
    QLabel *PanelPartNumber = nullptr;
    QPushButton *BitBtn1 = nullptr; // "OK ga verder"

    // The prompt it shows now; 0 when none.
    int openPrompt() const { return m_window->openPrompt(); }
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showFamily(const QString &familyCode, const QString &partNumber);

    PromptWindow *m_window;
};

} // namespace vc
