#pragma once
// The EEPROM transfers with a unit, for everything that programs or reads one: the production sequence, the
// board stations and the settings editor. They differ only in the parameters below (each caller's set is
// one of the named presets); the handshake flags of DeviceState that belong to these transfers
// (writeAckPending, eepromDumpActive, eepromAnswerSeen, eepromEndSeen, eepromDumpDone) are set here, by
// the frame decoder and by DeviceState::takeEndedListing(), nowhere else.
//
//   write:  for each address that has a value, in address order
//             cancelled()? ----------------------------------------------------------> Cancelled
//             WEE frame, repeated every repeatMs until "<OK>" (7 s) ---- no answer ---> Unanswered
//             |                                                 (or the next address, when the caller goes on)
//             pause; the whole set past its limit -----------------------------------> TimeUp
//           every address done ---------------------------------------------------------> Written
//
//   read:   PEE frame; the answers stream in; index 999 ends the listing -----------------> Complete
//             schedule (repeatMs 0): asked at 0, 0.5, 1 and 2 s, polling switched off, and asked again
//               while nothing has arrived; the listing not ended within the limit -------> Incomplete
//             repeat (repeatMs > 0): asked every repeatMs until the first answer, 7 s ----> NoAnswer
//               then a settling pause and rounds of roundMs until the end, keepWaiting() says no, the
//               line is lost or the rounds are over ------------------------------------> Incomplete
//
//   compare: a plan against a listing, with a policy: which addresses always agree, what an address whose
//            value did not arrive counts as, how many differences still pass.
//
// The caller's stop token ends every wait at once with Stopped; nothing is sent, no flag is touched and no
// callback is called afterwards. The session going away ends them the same way (this object's own scope).
// Callbacks must not destroy the caller: a caller that goes away stops its token instead.

#include "common/OpScope.h"
#include "link/DeviceState.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <optional>
#include <span>

namespace vc {

class LinkSession;

// The listing's length: EEPROM indexes 0..999.
inline constexpr int kListingSize = 1000;

// What one listing read brought.
struct EepromListing
{
    enum class End { Complete, Incomplete, NoAnswer, Stopped };
    End end = End::Incomplete;
    // The unit that listed (the address its answers came from last) and whether the link keeps a record of
    // it (addresses 0..254); without one, values and arrived are empty.
    int address = -1;
    bool hasRecord = false;
    // The record's image after the read, and 1 where the value arrived in this read.
    std::array<float, kListingSize> values{};
    std::array<quint8, kListingSize> arrived{};

    bool complete() const { return end == End::Complete; }
    // The image with 255 (an erased cell) wherever nothing arrived in this read.
    std::array<float, kListingSize> erasedWhereUnread() const;
};

// How a plan is compared with what a unit holds.
struct ComparePolicy
{
    // What an address whose value did not arrive in this read counts as.
    enum class Unread {
        AsImage,  // whatever the image holds (the production read erases its unit's image beforehand)
        AsErased, // 255
        Differs,  // a difference, whatever the image holds
    };
    Unread unread = Unread::AsErased;
    // Address 0 is the unit's own: it always agrees.
    bool address0Agrees = true;
    // Address 254 holds what the unit made of it: anything but erased (255) agrees.
    bool address254Set = true;
    // A differing 254 is listed among the differences (otherwise it only counts).
    bool list254 = true;
    // The held value is cut to a whole number before comparing.
    bool wholeNumbers = false;
    // Differences that still pass.
    int tolerated = 1;

    // Production: the image as it stands, one difference tolerated, an erased 254 listed.
    static ComparePolicy production();
    // The board stations: nothing read is erased, values cut, one difference tolerated, 254 never listed.
    static ComparePolicy station();
    // The editor's verify: every written field on its own, a value that did not come back differs.
    static ComparePolicy editor();
};

struct ListingComparison
{
    struct Verdict
    {
        int address = 0;
        int planned = 0;
        bool arrived = false;
        double held = 0; // as the policy reads it
        bool agrees = false;
        bool listed = false; // a difference shown to the operator
    };
    QList<Verdict> verdicts; // every compared address, in address order
    int agreeing = 0;
    int differing = 0;
    bool passed = false;
    // The listed differences, newest (highest address) first.
    QList<Verdict> listedNewestFirst() const;
};

// Compares plan[a] for every address a below both plan's and values' length (only those with only[a] set,
// when only is given) with values and arrived.
ListingComparison compareListing(std::span<const int> plan, std::span<const float> values,
                                 std::span<const quint8> arrived, const ComparePolicy &policy,
                                 std::span<const quint8> only = {});

class EepromTransfer : public QObject
{
    Q_OBJECT
public:
    struct WriteOptions
    {
        // The frames go to every unit, or to the unit that answered last (looked up at every address).
        bool toLastUnit = false;
        int repeatMs = 100;
        // The whole set's limit, looked at after every address; < 0: none.
        qint64 limitMs = -1;
        // An unanswered address ends the set; otherwise the next address follows.
        bool endAtUnanswered = true;
        // A pause after every address, answered or not.
        int pauseMs = 0;
        // Looked at before every address: true ends the set.
        std::function<bool()> cancelled;
        // An address goes out now (its frame), and it was answered or given up.
        std::function<void(int address, double value, const QString &frame)> sending;
        std::function<void(int address, bool answered)> done;

        // Production: every 100 ms, the set within the family's limit, an unanswered address skipped.
        static WriteOptions production(qint64 limitMs);
        // The board stations: every 100 ms, 100 ms after each, the first unanswered address fails.
        static WriteOptions station();
        // The editor: to the unit that answered last, every 300 ms, the first unanswered address fails.
        static WriteOptions editor();
    };

    struct WriteResult
    {
        enum class End { Written, Unanswered, TimeUp, Cancelled, Stopped };
        End end = End::Written;
        int unansweredAddress = -1; // the one that ended the set
        int sent = 0;               // addresses sent
    };

    // The value for an address, asked just before its turn; nullopt leaves the address out.
    using ValueAt = std::function<std::optional<double>(int address)>;

    struct ReadOptions
    {
        bool toLastUnit = false;
        // 0: the schedule of LinkCommands::WriteAndCheckTimeout, asked again while nothing arrived;
        // > 0: every repeatMs until the first answer (LinkCommands::WriteSetRepeatDelayAndCheckTimeout).
        int repeatMs = 0;
        // The schedule form's limit for the whole read.
        qint64 limitMs = 30000;
        // Which values count as unread before the read: the read marks of every unit, or (production) the
        // image and marks of the unit addressed now, which is also erased to 255.
        enum class Forget { AllUnits, CurrentUnitErased };
        Forget forget = Forget::AllUnits;
        // The repeat form after the answer: a settling pause, then up to `rounds` rounds of roundMs.
        int settleMs = 0;
        int rounds = 0;
        int roundMs = 1000;
        // The request goes out now (its frame).
        std::function<void(const QString &frame)> sending;
        // The repeat form: the unit answered the request; a round starts; after a round, false stops waiting.
        std::function<void()> answered;
        std::function<void(int round)> roundStarts;
        std::function<bool()> keepWaiting;

        // Production and the board stations: to every unit, 30 s.
        static ReadOptions production(qint64 limitMs);
        static ReadOptions station(qint64 limitMs);
        // The editor: to the unit that answered last, every 800 ms, then 100 ms and 51 rounds of a second.
        static ReadOptions editor();
    };

    explicit EepromTransfer(LinkSession &link, QObject *parent = nullptr);
    ~EepromTransfer() override;

    // Writes addresses 0..count-1 that have a value.
    QCoro::Task<WriteResult> write(int count, ValueAt valueAt, WriteOptions options, StopToken stop);
    // Reads the whole listing. line: the repeat form's pauses and rounds also end when it is stopped (the
    // caller's token of the line it started on).
    QCoro::Task<EepromListing> readListing(ReadOptions options, StopToken stop, StopToken line = {});
    // A listing is expected from now on, before readListing asks for it (the editor's pause before).
    void expectListing();

    // Waits suspended in transfers right now (tests).
    int pendingWaits() const { return m_scope.pendingWaits(); }

private:
    EepromListing listingNow(EepromListing::End end) const;

    LinkSession &m_link;
    DeviceState &m_state;
    // Last member: transfers still waiting unwind while the rest of this object exists.
    OpScope m_scope;
};

} // namespace vc
