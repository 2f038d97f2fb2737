// Arbitrary bytes as an INI file (settings file, settings table, device-type and language files all come
// from disk, edited by people and other programs), through the reader and a few writes.
//
// Besides "no crash, no undefined behaviour" it checks what must hold for any file:
//   - an untouched file gives back exactly its bytes;
//   - every section and key that is listed can be found, and reads the value that its listing shows;
//   - a write that is accepted reads back as written, also from the stored bytes read afresh, and leaves
//     every other section's values as they were.
// Nothing touches the disk: the object is made over the input bytes and its writes stay in a batch.

#include "common/IniFile.h"
#include "common/NumberFormat.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_ini: %s\n", what);
    std::abort();
}

// What reading a written value gives: blanks around it dropped, then one pair of matching quotes.
QString readBack(const QString &written)
{
    qsizetype b = 0;
    qsizetype e = written.size();
    const auto blank = [&](qsizetype i) { return written[i] == u' ' || written[i] == u'\t'; };
    while (b < e && blank(b))
        ++b;
    while (e > b && blank(e - 1))
        --e;
    QString v = written.mid(b, e - b);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// Every section's "key=value" listing, by section name.
QHash<QString, QStringList> allValues(const vc::IniFile &ini)
{
    QHash<QString, QStringList> out;
    for (const QString &section : ini.readSections())
        out.insert(section, ini.readSectionValues(section));
    return out;
}

// Each look-up walks the file, so a look-up of every key of every section is quadratic in the lines of the
// input; the first few of each stand for the rest.
constexpr qsizetype kLookups = 16;

void checkListing(const vc::IniFile &ini)
{
    const QStringList sections = ini.readSections();
    for (const QString &section : sections.first(std::min(sections.size(), kLookups))) {
        if (!ini.sectionExists(section))
            fail("a listed section is not found");
        const QStringList keys = ini.readSection(section);
        const QStringList values = ini.readSectionValues(section);
        if (keys.size() != values.size())
            fail("keys and key=value listings differ in length");
        for (qsizetype i = 0; i < std::min(keys.size(), kLookups); ++i) {
            if (!ini.valueExists(section, keys[i]))
                fail("a listed key is not found");
            if (values[i] != keys[i] + u'=' + ini.readString(section, keys[i]))
                fail("a key reads another value than its listing shows");
        }
    }
}

// One write in the open batch; when accepted, the value must read back at once and from the bytes.
// Returns whether it was accepted.
bool writeAndCheck(vc::IniFile &ini, const QString &section, const QString &key, const QString &value)
{
    if (!ini.writeString(section, key, value))
        return false;
    const QString expected = readBack(value);
    if (ini.readString(section, key, QStringLiteral("<none>")) != expected)
        fail("a written value does not read back");
    const vc::IniFile stored(QString(), ini.content());
    if (stored.readString(section, key, QStringLiteral("<none>")) != expected)
        fail("a written value does not read back from the stored bytes");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    vc::IniFile ini(QString(), bytes);
    if (ini.content() != bytes)
        fail("an untouched file does not give back its bytes");
    checkListing(ini);

    // What the settings tables do with their section: every value as a number.
    const QString table = QStringLiteral("EEPROMDATA");
    for (const QString &key : ini.readSection(table))
        (void)vc::fmt::toDouble(ini.readString(table, key));
    (void)ini.readInteger(QStringLiteral("Communication"), QStringLiteral("VER"), 0);
    (void)ini.readFloat(QStringLiteral("Communication"), QStringLiteral("VER"), 0);

    // Writes with names and a value taken from the file itself: to a key that exists, a new key of an
    // existing section, and a new section. Every other section keeps its values.
    const QHash<QString, QStringList> before = allValues(ini);
    ini.beginBatch();
    const QStringList sections = ini.readSections();
    const QString section = sections.value(0, QStringLiteral("S"));
    const QString key = ini.readSection(section).value(0, QStringLiteral("K"));
    const qsizetype firstBreak = bytes.indexOf('\n');
    const QString value = vc::fromWindows1252(firstBreak < 0 ? bytes : bytes.first(firstBreak)).remove(u'\r');
    const QString added = sections.value(1, QStringLiteral("Second")) + QStringLiteral("_new");
    QStringList written;
    if (writeAndCheck(ini, section, key, value))
        written << section;
    if (writeAndCheck(ini, section, QStringLiteral("NewKey"), key))
        written << section;
    if (writeAndCheck(ini, added, section, value))
        written << added;
    const vc::IniFile stored(QString(), ini.content());
    checkListing(stored);
    const QHash<QString, QStringList> after = allValues(stored);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!written.contains(it.key(), Qt::CaseInsensitive) && after.value(it.key()) != it.value())
            fail("a write changed another section");
    }
    // Ends the batch without storing anything.
    ini.reload();
    return 0;
}
