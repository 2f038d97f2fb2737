#pragma once
// The UID window ("Set site,group,ID "): couples the connected unit to the radio network or decouples it.
// A view of UidTool: it shows the unit's identifier and radio address, offers the ranges the unit accepts
// and hands the buttons' clicks on. "RF" on the main window's "Processor info" page opens it filled from
// the last identity answer; the live monitor keeps "Coupled : " up to date. It stays on top while shown.

#include "common/WindowSeams.h"
#include "stations/core/UidTool.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vc {

class LinkSession;
class MessageWindow;

class TUID final : public QWidget, public UidWindowSeam
{
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("Set site,group,ID ");

    explicit TUID(LinkSession &link, QWidget *parent = nullptr);
    ~TUID() override;

    void setMessages(MessageWindow *messages) { m_tool.setMessages(messages); }
    UidTool &tool() { return m_tool; }

    // UidWindowSeam: the current unit's RF coupling as the live monitor shows it.
    void showRfCoupled(const QString &text) override;

    // The main window's "RF": fills the window from the last identity answer and shows it, when the main
    // window's UID display (shownUid) holds more than five characters; does nothing otherwise.
    void BitBtn17Click(const QString &shownUid);
    // The fields as the buttons would send them.
    uid::CouplingRequest request(bool couple) const;
    void fill(const uid::CouplingRequest &request);

    QCoro::Task<void> BitBtn1Click(); // "Couple to RF"
    QCoro::Task<void> BitBtn2Click(); // "Decouple from RF"

    QLineEdit *dspUID = nullptr;
    QLabel *devCoupled = nullptr;
    QSpinBox *nSiteNr = nullptr;
    QComboBox *nGroupNr = nullptr;
    QSpinBox *nIDNr = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    LinkSession &m_link;
    UidTool m_tool;
};

} // namespace vc
