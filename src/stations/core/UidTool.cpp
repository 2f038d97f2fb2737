#include "stations/core/UidTool.h"

#include "common/MessageWindow.h"
#include "common/NumberFormat.h"
#include "common/Waits.h"
#include "link/DeviceState.h"
#include "link/LinkSession.h"
#include "link/PcFrames.h"

namespace vc {

namespace uid {

QStringList groupLetters()
{
    QStringList letters;
    for (char c = 'A'; c <= 'Y'; ++c)
        letters.append(QString(QChar::fromLatin1(c)));
    return letters;
}

Refusal check(const CouplingRequest &request)
{
    if (request.uid.size() < kUidLength)
        return Refusal::ShortUid;
    // The identifier goes into the frame as it is: a '<' or '>' would end the frame early and let the rest
    // be read as another command, and the line carries 8-bit text only.
    for (const QChar c : request.uid)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'<' || c == u'>')
            return Refusal::UnsafeUid;
    if (request.site < kSiteMin || request.site > kSiteMax)
        return Refusal::SiteOutOfRange;
    if (request.group.size() != 1 || request.group.at(0) < u'A' || request.group.at(0) > u'Y')
        return Refusal::GroupNotALetter;
    if (request.id < kIdMin || request.id > kIdMax)
        return Refusal::IdOutOfRange;
    return Refusal::None;
}

QString commandText(const CouplingRequest &request)
{
    if (check(request) != Refusal::None)
        return {};
    return pcframe::coupling(request.uid, request.couple, request.site, request.group, request.id);
}

std::optional<CouplingRequest> fromIdentity(const DeviceState &state, const QString &shownUid)
{
    if (shownUid.size() <= kShownUidMinimum)
        return std::nullopt;
    CouplingRequest r;
    r.uid = state.uid;
    // The spin edits hold their ranges: a value outside shows as the nearest end.
    r.site = qBound(kSiteMin, state.uidSiteNr, kSiteMax);
    r.id = qBound(kIdMin, state.uidIdNr, kIdMax);
    r.group = state.uidGroup ? QString(QChar::fromLatin1(state.uidGroup)).toUpper() : QString();
    return r;
}

} // namespace uid

UidTool::UidTool(LinkSession &link, QObject *parent) : QObject(parent), m_link(link) {}

UidTool::~UidTool() = default;

QCoro::Task<QString> UidTool::send(uid::CouplingRequest request)
{
    if (m_busy || uid::check(request) == uid::Refusal::ShortUid)
        co_return QString();
    const QString text = uid::commandText(request);
    if (text.isEmpty()) {
        if (m_messages) {
            m_messages->clear();
            m_messages->setColour(MessageWindow::Colour::Red);
            m_messages->addLine(QStringLiteral("Nothing sent: the UID, site, group or ID is not valid."));
            m_messages->showMessages();
        }
        co_return QString();
    }

    m_busy = true;
    const StopToken stop = m_scope.token();
    PollingPause pause(m_link);
    m_link.health().keepAlive();
    const bool yielded = co_await yieldOnce(stop);
    if (!yielded)
        co_return QString();

    if (m_messages) {
        m_messages->clear();
        m_messages->setColour(MessageWindow::Colour::Yellow);
        m_messages->addLine(uid::kWaitingText);
        m_messages->showMessages();
    }

    // A listing going out now would run into the frame; the unit takes nothing while it sends.
    DeviceState &state = m_link.state();
    if (!state.infDone) {
        state.commandComplete = false;
        co_await m_link.WaitForCommandCompletion(stop);
        if (stop.stopRequested())
            co_return QString();
    }

    if (m_messages)
        m_messages->addLine(uid::kSendingText);
    state.rawCommandText = text;
    m_link.serial().SendFrameDirect(state.rawCommandText);

    if (m_messages)
        m_messages->hideMessages();
    pause.restore();
    m_busy = false;
    co_return text;
}

} // namespace vc
