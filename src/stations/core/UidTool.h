#pragma once
// Coupling a unit to the radio network, or decoupling it. The tool sends the unit its radio address (site
// number, group letter, ID number) together with the unit's own identifier in one frame without lead-in;
// a unit takes it only when the identifier is its own. Nothing answers the frame: the unit's next identity
// answer shows whether it took it, and the live monitor passes that on to the window ("Coupled : ").
//
//   send(request)
//     |-- refused (identifier shorter than 16, a field out of range) ------------------> nothing sent
//     |-- polling off, link kept alive, "Waiting for command completion ..."
//     |-- a listing is going out: wait for its end (up to 10 s) --- stopped ----------> nothing sent
//     |-- "Sending command to the product ..."
//     |-- "<UID" + uid + "WDA1"/"WDA0" + site + group + id + ">" as a direct frame
//     \-- message window hidden, polling back as it was -----------------------------> the text sent

#include "common/OpScope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vc {

class LinkSession;
class MessageWindow;
struct DeviceState;

namespace uid {

inline constexpr int kSiteMin = 1;
inline constexpr int kSiteMax = 127;
inline constexpr int kIdMin = 1;
inline constexpr int kIdMax = 127;
// A unit identifier has 16 characters; a shorter one cannot name a unit.
inline constexpr int kUidLength = 16;
// The main window's UID display must hold more than this many characters before "RF" opens the tool.
inline constexpr int kShownUidMinimum = 5;

inline const QString kWaitingText = QStringLiteral("Waiting for command completion ...");
inline const QString kSendingText = QStringLiteral("Sending command to the product ...");

// The group letters offered, "A" to "Y".
QStringList groupLetters();

struct CouplingRequest
{
    QString uid;
    int site = kSiteMin;
    QString group = QStringLiteral("A");
    int id = kIdMin;
    bool couple = true; // "WDA1"; false decouples ("WDA0")
};

enum class Refusal {
    None,
    ShortUid,    // fewer than 16 characters
    UnsafeUid,   // characters that would end or corrupt the frame
    SiteOutOfRange,
    GroupNotALetter,
    IdOutOfRange,
};
Refusal check(const CouplingRequest &request);

// "<UID" + uid + "WDA1"/"WDA0" + site ("000.") + group + id ("000.") + ">", the text the raw-send operation
// frames directly; empty when check() refuses the request.
QString commandText(const CouplingRequest &request);

// What "RF" fills the window with from the last identity answer; nothing when the main window's UID display
// (shownUid) holds five characters or fewer.
std::optional<CouplingRequest> fromIdentity(const DeviceState &state, const QString &shownUid);

} // namespace uid

class UidTool : public QObject
{
    Q_OBJECT
public:
    explicit UidTool(LinkSession &link, QObject *parent = nullptr);
    ~UidTool() override;

    // The shared message window (not owned; may be unset).
    void setMessages(MessageWindow *messages) { m_messages = messages; }

    // "Couple to RF" / "Decouple from RF". Returns the text sent, empty when nothing was sent (refused, or
    // one is already on its way: a second click while the first waits sends nothing more).
    QCoro::Task<QString> send(uid::CouplingRequest request);
    bool isBusy() const { return m_busy; }

private:
    LinkSession &m_link;
    MessageWindow *m_messages = nullptr;
    bool m_busy = false;
    // Last member: a send still waiting when the tool goes ends here, before the rest of it.
    OpScope m_scope;
};

} // namespace vc
