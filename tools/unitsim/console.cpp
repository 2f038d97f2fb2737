/*
 * Carries out one line of text at a time as a command to the simulated devices and answers with a
 * text. The constructor fills a table whose entries hold a name, an argument hint, a help text,
 * the smallest number of arguments and a handler. execute finds the entry by name and runs its
 * handler, while the help command and usage read the same table, so a new entry shows up in both.
 * The handlers reach the unit, relay box, activator and line through pointers that the console
 * does not delete. Refusals start with ERR, and a change that was made is answered with OK.
 */
#include "console.h"

#include "activator.h"
#include "controller.h"
#include "line.h"
#include "port.h"
#include "relaybox.h"

#include <optional>

namespace vc::sim {

namespace {
// A QString and not a char literal: a lambda that returns either this or err() needs both to have
// one type, or its return type cannot be deduced.
const QString kOk = QStringLiteral("OK");

QString err(const QString &why)
{
    return QStringLiteral("ERR ") + why;
}

// An empty result means that neither state was named, which keeps a typing error apart from a real
// off. The match is case-sensitive: "on" and "1" give true, "ON" gives nothing.
std::optional<bool> onOff(const QString &s)
{
    if (s == QLatin1String("on") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("off") || s == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<int> integer(const QString &s, int min, int max)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    // toInt returns 0 when it fails, so ok has to be tested along with the range: "abc" would
    // otherwise pass as 0 wherever min is 0. "3.5" and numbers too large for an int fail the same
    // way. Both bounds are themselves allowed.
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// The bounds must be the ones given to integer(), or the reply names a range that is not the one
// enforced. With "K", 0 and 98 it reads "ERR K must be a whole number 0..98".
QString badNumber(const QString &what, int min, int max)
{
    return err(QStringLiteral("%1 must be a whole number %2..%3").arg(what).arg(min).arg(max));
}

} // namespace

Console::Console(Line *line, Controller *unit, RelayBox *relays, Activator *activator, QObject *parent)
    : QObject(parent), m_line(line), m_unit(unit), m_relays(relays), m_activator(activator)
{
    // Has to run after the member pointers are set, because the handlers take copies of the unit
    // and line pointers here. Those devices must therefore stay alive for as long as commands are
    // executed.
    addCommands();
}

QString Console::execute(const QString &line)
{
    // Runs of spaces leave no empty words, so "lose   20" gives "lose" and "20", and a line of
    // spaces alone counts as empty. Tabs do not separate words.
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return err(QStringLiteral("empty command"));
    // From here on words holds what follows the name. A lone "set" has no second word to join,
    // stays "set" and ends as an unknown command, since the table lists it only together with info
    // or eeprom.
    QString name = words.takeFirst();
    // Two-word commands: "set info", "get eeprom", ...
    if ((name == QLatin1String("set") || name == QLatin1String("get")) && !words.isEmpty())
        name += QLatin1Char(' ') + words.takeFirst();
    for (const Command &c : m_commands) {
        if (c.name != name)
            continue;
        // Protects the handlers that read a.at(0) or a.at(1) without looking at the length. Only
        // too few words are refused: "lose 5 9" sets 5 and the 9 is ignored.
        if (words.size() < c.minArgs)
            return err(QStringLiteral("usage: %1 %2").arg(c.name, c.args));
        // The text after the command word, spaces kept, for "say" and "send".
        const QString rest = line.trimmed().mid(name.size()).trimmed();
        // Handlers with separate arguments read words; free text comes from rest, because
        // splitting loses repeated spaces. For "say A  B" words holds "A" and "B", while rest is
        // still "A  B".
        return c.run(words, rest);
    }
    return err(QStringLiteral("unknown command '%1' (try: help)").arg(name));
}

// The three-argument arg() fills its places in a single pass, so a percent sign with a digit
// inside a help text would not be taken for a place. A command without arguments gets no space
// after its name.
QString Console::usage() const
{
    QString text;
    for (const Command &c : m_commands)
        text += QStringLiteral("  %1%2\n      %3\n")
                    .arg(c.name, c.args.isEmpty() ? QString() : QLatin1Char(' ') + c.args, c.help);
    return text;
}

// The order of the entries is the order in which help and usage show them. An entry's minimum must
// cover the highest a.at() index its handler reads unguarded: 1 for a.at(0), 2 for a.at(1).
void Console::addCommands()
{
    // Local copies let a handler capture just the pointer it needs. They must be captured by
    // value, as the handlers run after this method has returned and its locals are gone.
    Controller *unit = m_unit;
    Line *line = m_line;
    // Makes an entry whose handler parses the word first and calls set only with a valid value, so
    // a wrong word leaves the device as it was.
    auto onOffCommand = [](const QString &name, const QString &help, std::function<void(bool)> set) {
        return Command{name, QStringLiteral("on|off"), help, 1, [name, set](const QStringList &a, const QString &) {
                           const auto v = onOff(a.at(0));
                           if (!v)
                               return err(name + QStringLiteral(" takes on or off"));
                           set(*v);
                           return kOk;
                       }};
    };
    // Makes an entry for one whole number from min to max. The same arg text appears in the usage
    // line and in the refusal: "lose 101" answers "ERR PERCENT must be a whole number 0..100", and
    // set is not called.
    auto intCommand = [](const QString &name, const QString &arg, const QString &help, int min, int max,
                         std::function<void(int)> set) {
        return Command{name, arg, help, 1, [arg, min, max, set](const QStringList &a, const QString &) {
                           const auto v = integer(a.at(0), min, max);
                           if (!v)
                               return badNumber(arg, min, max);
                           set(*v);
                           return kOk;
                       }};
    };

    m_commands = {
        {QStringLiteral("help"), QString(), QStringLiteral("lists the command names"), 0,
         [this](const QStringList &, const QString &) {
             // The table is read when the command runs, not when this handler is made, so the list
             // is complete and includes help itself although the table is still being built here.
             QStringList names;
             for (const Command &c : m_commands)
                 names << c.name;
             return QStringLiteral("OK commands: ") + names.join(QStringLiteral(", "));
         }},
        {QStringLiteral("quit"), QString(), QStringLiteral("ends the simulator"), 0,
         [](const QStringList &, const QString &) { return kOk; }},
        {QStringLiteral("stats"), QStringLiteral("[reset]"),
         QStringLiteral("frames received per command: STATS INF=2 WEE=4 ...; 'reset' starts counting again"), 0,
         [line](const QStringList &a, const QString &) {
             // The argument is optional, so value(0) is used: it gives an empty string when there
             // is none, where at(0) would be out of range. A word other than "reset" is ignored
             // and the counts are shown.
             if (a.value(0) == QLatin1String("reset")) {
                 line->resetStats();
                 return kOk;
             }
             return line->statsLine();
         }},
        {QStringLiteral("state"), QString(), QStringLiteral("the devices' state: STATE address=1 ... relay1=off"), 0,
         [this](const QStringList &, const QString &) {
             // The reply is built up in a fixed order: the unit's own text, both relays, the
             // activator if there is one, and the baud rate last.
             QString s = QStringLiteral("STATE ") + m_unit->stateText()
                         + QStringLiteral(" relay1=%1 relay2=%2").arg(m_relays->relay(1) ? "on" : "off",
                                                                         m_relays->relay(2) ? "on" : "off");
             // The activator pointer may be null. The field is then left out altogether, so a
             // reader of the reply can tell "no activator" from "activator=off".
             if (m_activator)
                 s += QStringLiteral(" activator=%1").arg(m_activator->supply() ? "on" : "off");
             return s + QStringLiteral(" baud=%1").arg(m_line->port()->baud());
         }},
        onOffCommand(QStringLiteral("silent"), QStringLiteral("the unit answers nothing"),
                     [unit](bool on) { unit->setSilent(on); }),
        onOffCommand(QStringLiteral("pc-link"),
                     QStringLiteral("the PC link plugged into the unit / unplugged: the unit neither hears nor is heard"),
                     [unit](bool on) { unit->setPcLink(on); }),
        onOffCommand(QStringLiteral("bad-checksum"), QStringLiteral("the unit's frames carry wrong checksums"),
                     [unit](bool on) { unit->setBadChecksum(on); }),
        intCommand(QStringLiteral("lose"), QStringLiteral("PERCENT"),
                   QStringLiteral("share of commands the unit leaves unanswered"), 0, 100,
                   [unit](int v) { unit->setLosePercent(v); }),
        intCommand(QStringLiteral("late"), QStringLiteral("MS"), QStringLiteral("delay before every answer"), 0,
                   600000, [unit](int v) { unit->setLateMs(v); }),
        intCommand(QStringLiteral("baud"), QStringLiteral("N"), QStringLiteral("line speed; 0 = unpaced"), 0,
                   10000000, [line](int v) { line->port()->setBaud(v); }),
        {QStringLiteral("set info"), QStringLiteral("K V"),
         QStringLiteral("value V of the status listing's index K (0..98; 0 firmware, 29 mode switch)"), 2,
         [unit](const QStringList &a, const QString &) {
             // The index is tested first, so *k is read only when it holds a number. The value is
             // handed on as text and setInfo decides whether to take it; its false gives the same
             // error as a bad index.
             const auto k = integer(a.at(0), 0, 98);
             if (!k || !unit->setInfo(*k, a.at(1).toLatin1()))
                 return err(QStringLiteral("set info takes an index 0..98 and a number"));
             return kOk;
         }},
        {QStringLiteral("get info"), QStringLiteral("K"), QStringLiteral("replies INFO K V"), 1,
         [unit](const QStringList &a, const QString &) {
             const auto k = integer(a.at(0), 0, 98);
             if (!k)
                 return badNumber(QStringLiteral("K"), 0, 98);
             return QStringLiteral("INFO %1 %2").arg(*k).arg(QString::fromLatin1(unit->info(*k)));
         }},
        {QStringLiteral("set eeprom"), QStringLiteral("I V"), QStringLiteral("EEPROM index I (0..999) holds V"), 2,
         [unit](const QStringList &a, const QString &) {
             // The limit comes from kEepromSize, but the error and help texts of this command
             // spell out 999, so a change of the size has to be carried over to them.
             const auto i = integer(a.at(0), 0, Controller::kEepromSize - 1);
             bool ok = false;
             // The value has no range check beyond that of an int, so negative numbers are
             // accepted. ok belongs to the value alone; a bad index shows as an empty i. Either
             // one stops the write.
             const int v = a.at(1).toInt(&ok);
             if (!i || !ok)
                 return err(QStringLiteral("set eeprom takes an index 0..999 and a whole number"));
             unit->setEeprom(*i, v);
             return kOk;
         }},
        {QStringLiteral("get eeprom"), QStringLiteral("I"), QStringLiteral("replies EEPROM I V"), 1,
         [unit](const QStringList &a, const QString &) {
             const auto i = integer(a.at(0), 0, Controller::kEepromSize - 1);
             if (!i)
                 return badNumber(QStringLiteral("I"), 0, Controller::kEepromSize - 1);
             return QStringLiteral("EEPROM %1 %2").arg(*i).arg(unit->eeprom(*i));
         }},
        intCommand(QStringLiteral("mode-switch"), QStringLiteral("N"),
                   QStringLiteral("rotary mode switch position (listing index 29, PON, UID)"), 0, 15,
                   [unit](int v) { unit->setModeSwitch(v); }),
        intCommand(QStringLiteral("device-type"), QStringLiteral("N"),
                   QStringLiteral("device type of the identity answer (9 = booster)"), 0, 99,
                   [unit](int v) { unit->setDeviceType(v); }),
        {QStringLiteral("firmware"), QStringLiteral("X.Y"), QStringLiteral("firmware version"), 1,
         [unit](const QStringList &a, const QString &) {
             bool ok = false;
             const double v = a.at(0).toDouble(&ok);
             if (!ok || v < 0 || v >= 10)
                 return err(QStringLiteral("firmware takes a version 0.0..9.9"));
             unit->setFirmware(v);
             return kOk;
         }},
        intCommand(QStringLiteral("stuck"), QStringLiteral("I"),
                   QStringLiteral("EEPROM index I answers OK to writes but keeps its value"), 0,
                   Controller::kEepromSize - 1, [unit](int v) { unit->setStuck(v, true); }),
        intCommand(QStringLiteral("unstuck"), QStringLiteral("I"), QStringLiteral("EEPROM index I works again"),
                   0, Controller::kEepromSize - 1, [unit](int v) { unit->setStuck(v, false); }),
        intCommand(QStringLiteral("unanswered"), QStringLiteral("I"),
                   QStringLiteral("writes to EEPROM index I are neither stored nor answered"), 0,
                   Controller::kEepromSize - 1, [unit](int v) { unit->setUnanswered(v, true); }),
        intCommand(QStringLiteral("answered"), QStringLiteral("I"),
                   QStringLiteral("writes to EEPROM index I are answered again"), 0, Controller::kEepromSize - 1,
                   [unit](int v) { unit->setUnanswered(v, false); }),
        {QStringLiteral("ignore"), QStringLiteral("CMD on|off"),
         QStringLiteral("the unit leaves the command CMD (PEE, WEE, INF, PON, UID, XXX) alone / takes it again"), 2,
         [unit](const QStringList &a, const QString &) {
             // Only the length of the command name is checked, not its letters or case: "inf" is
             // passed on in small letters, and an unknown name such as "ABC" is also answered with
             // OK.
             const auto v = onOff(a.at(1));
             if (a.at(0).size() != 3 || !v)
                 return err(QStringLiteral("ignore takes a three-letter command and on or off"));
             unit->setIgnored(a.at(0).toLatin1(), *v);
             return kOk;
         }},
        {QStringLiteral("listing-cut"), QStringLiteral("N|off"),
         QStringLiteral("the EEPROM listing breaks off after index N, without its end; off: whole listings"), 1,
         [unit](const QStringList &a, const QString &) {
             // The word has to be tested before integer(), which would refuse it. It is passed on
             // as -1, a value that cannot be typed because the range starts at 0; 0 itself is a
             // real cut, after index 0.
             if (a.at(0) == QLatin1String("off")) {
                 unit->setListingCut(-1);
                 return kOk;
             }
             const auto n = integer(a.at(0), 0, Controller::kEepromSize - 1);
             if (!n)
                 return err(QStringLiteral("listing-cut takes an index 0..999 or off"));
             unit->setListingCut(*n);
             return kOk;
         }},
        {QStringLiteral("relay"), QStringLiteral("N on|off"),
         QStringLiteral("switches relay N (1 = supply, 2) of the relay box by hand"), 2,
         [this](const QStringList &a, const QString &) {
             // Both arguments are parsed before the relay is switched, so "relay 1 maybe" changes
             // nothing, and one message serves for either mistake.
             const auto n = integer(a.at(0), 1, 2);
             const auto v = onOff(a.at(1));
             if (!n || !v)
                 return err(QStringLiteral("relay takes 1 or 2 and on or off"));
             m_relays->setRelay(*n, *v);
             return kOk;
         }},
        {QStringLiteral("activator"), QStringLiteral("on|off"),
         QStringLiteral("switches the activator unit's supply by hand (--activator)"), 1,
         [this](const QStringList &a, const QString &) {
             const auto v = onOff(a.at(0));
             // Comes before the check of the word, so without an activator even "activator maybe"
             // is answered with the missing unit. It also keeps the call below from using a null
             // pointer.
             if (!m_activator)
                 return err(QStringLiteral("no activator unit on the line (--activator)"));
             if (!v)
                 return err(QStringLiteral("activator takes on or off"));
             // Uses the same setter as the POW1 and POW0 texts from the line, so the next such
             // text overrides what was set by hand.
             m_activator->setSupply(*v);
             return kOk;
         }},
        intCommand(QStringLiteral("uid-broadcast"), QStringLiteral("SECONDS"),
                   QStringLiteral("period of the identity broadcast; 0 = off"), 0, 86400,
                   [unit](int v) { unit->setUidBroadcast(v); }),
        {QStringLiteral("uid"), QString(), QStringLiteral("sends the identity broadcast now"), 0,
         [unit](const QStringList &, const QString &) {
             unit->broadcastUid();
             return kOk;
         }},
        {QStringLiteral("say"), QStringLiteral("TEXT"),
         QStringLiteral("sends <TEXT> as it is, e.g. 'say IISM NOT ENTERED'"), 1,
         [line](const QStringList &, const QString &rest) {
             const QByteArray text = rest.toLatin1();
             // Both brackets must be there for the text to go out as typed; with one or none, as
             // in "<ABC", the whole text goes through Line::plain.
             const bool framed = text.startsWith('<') && text.endsWith('>');
             line->send(framed ? text : Line::plain(text), 0, 0);
             return kOk;
         }},
        {QStringLiteral("send"), QStringLiteral("BODY"),
         QStringLiteral("sends a data frame: the unit's lead-in + BODY + checksum, e.g. "
                        "'send MXC001PCU999ZINF00321.5'"),
         1,
         [unit, line](const QStringList &, const QString &rest) {
             // The unit builds the frame, since the lead-in is its own. The body is not checked
             // here, so one that follows no known command can be sent too.
             line->send(unit->wireFrame(rest.toLatin1()), 0, 0);
             return kOk;
         }},
        {QStringLiteral("selftest"), QStringLiteral("start|stop"),
         QStringLiteral("starts the self-test as a station's wake-up frame does, or stops it"), 1,
         [unit](const QStringList &a, const QString &) {
             // Words other than start and stop return from the last branch, so the OK below is
             // reached only after one of the two calls was made.
             if (a.at(0) == QLatin1String("start"))
                 unit->startSelftest();
             else if (a.at(0) == QLatin1String("stop"))
                 unit->stopSelftest();
             else
                 return err(QStringLiteral("selftest takes start or stop"));
             return kOk;
         }},
        intCommand(QStringLiteral("selftest-step"), QStringLiteral("N"),
                   QStringLiteral("puts the self-test at step N (starting it) and reports that step now"), 0, 99,
                   [unit](int v) { unit->setSelftestStep(v); }),
        intCommand(QStringLiteral("selftest-steps"), QStringLiteral("N"),
                   QStringLiteral("last step the self-test reports"), 0, 99,
                   [unit](int v) { unit->setSelftestSteps(v); }),
        intCommand(QStringLiteral("selftest-interval"), QStringLiteral("MS"),
                   QStringLiteral("time between self-test steps"), 1, 3600000,
                   [unit](int v) { unit->setSelftestIntervalMs(v); }),
        onOffCommand(QStringLiteral("selftest-exit"),
                     QStringLiteral("the unit leaves service mode (IISMEXIT) after the last step"),
                     [unit](bool on) { unit->setSelftestExit(on); }),
    };
}

} // namespace vc::sim
