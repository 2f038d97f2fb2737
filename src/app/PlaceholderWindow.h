#pragma once
// A window of the program whose subsystem has not supplied its real one: it exists with its name and
// caption, so the creation order and lifetimes are the real ones, and it answers the typed seams the
// other windows use (showing what it is given), so the start-up of every operating mode runs through.

#include "common/WindowSeams.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace vc {

class PlaceholderWindow final : public QWidget,
                                public ProductionWindowSeam,
                                public StationWindowSeam,
                                public UidWindowSeam
{
    Q_OBJECT
public:
    PlaceholderWindow(const QString &className, const QString &caption);

    // Runs when the user closes the window (the production and station windows end the program in
    // their modes).
    std::function<void()> onUserClose;

    void applyModeOptions(const ModeOptions &options) override { m_options = options; }
    void openProduction() override;
    void showUnitVersion(const QString &text) override;
    bool isProductionShown() const override { return isVisible(); }
    void openStation() override;
    void showRfCoupled(const QString &text) override;

    const ModeOptions &modeOptions() const { return m_options; }
    QString unitVersion() const;
    QString rfCoupled() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ModeOptions m_options;
    QLabel *m_version;
    QLabel *m_coupled;
};

} // namespace vc
