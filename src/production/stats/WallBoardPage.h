#pragma once
// The wall board's window: the figures of WallBoardModel in type large enough to read from five metres, one
// panel per line or station (passed, failed, first-pass yield, products per hour, the last failures with
// their step and cause), white on black, the yield red under the settings' target, and a yellow bar across
// the top while the figures are stale. It only draws the model; the model does the asking.

#include <QColor>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;

namespace vc::stats {

class WallBoardModel;

class WallBoardPage : public QWidget
{
    Q_OBJECT
public:
    // Takes the model over (it becomes the page's child).
    explicit WallBoardPage(WallBoardModel *model, QWidget *parent = nullptr);
    ~WallBoardPage() override;

    WallBoardModel *model() const { return m_model; }
    // Full screen on the monitor of that number (1 the first; a number beyond the monitors takes the first).
    void showOnScreen(int number);

    // What the panels show, for tests and the picture: per group its name and its figures' texts.
    QString staleBarText() const;
    QString panelText(int group, const char *part) const;
    QColor yieldColour(int group) const;
    int panelCount() const;

Q_SIGNALS:
    // The board was closed (Esc or the window's close button).
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void applySizes();

    WallBoardModel *m_model = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_stale = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_panels = nullptr;
    QGridLayout *m_grid = nullptr;
};

} // namespace vc::stats
