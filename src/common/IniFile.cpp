/*
 * Reads and edits INI files as a list of lines, so lines an edit does not touch go back to disk
 * byte for byte. Parsing splits the bytes and marks each line as section header, key or neither;
 * look-ups walk that list from the top and the first match wins. Writers change the list and hand
 * it to store(), which rewrites the whole file at once or, between beginBatch() and commit(), only
 * remembers that something changed. Text is converted by Windows-1252 rules, and the parses of big
 * files are shared between objects under a lock.
 */
#include "common/IniFile.h"

#include "common/NumberFormat.h"
#include "common/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>

namespace vc {

namespace {

// 0x80..0x9F of Windows-1252; the five holes map to the C1 controls of the same number, as Windows does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178};

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Byte 0x80 takes entry 0 of the table, U+20AC, while 0xE4 is outside the table's range and stays
// U+00E4. The cast to uchar matters because a plain char may be signed, and 0x80 would then
// compare as negative.
QChar decode1252(char b)
{
    const auto u = uchar(b);
    return (u >= 0x80 && u < 0xA0) ? QChar(kHigh[u - 0x80]) : QChar(u);
}

QByteArray trimmedBlanks(QByteArray s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// Names are looked up and written trimmed as the file's own names are: of blanks only. (A wider trim would
// make a name that starts with, say, a no-break space unreachable.)
QStringView trimmedBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.sliced(b, e - b);
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char b : bytes)
        *d++ = decode1252(b);
    return out;
}

// One byte per UTF-16 unit, so the result is as long as the text. U+20AC is found at index 0 and
// becomes 0x80. A character without a byte of its own becomes '?', which is why writeString()
// checks its text with unfitFileValue() first.
QByteArray toWindows1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b = char(u);
        } else {
            for (int i = 0; i < 32; ++i) {
                if (kHigh[i] == u) {
                    b = char(0x80 + i);
                    break;
                }
            }
        }
        *d++ = b;
    }
    return out;
}

UnfitCharacter findUnfitCharacter(QStringView text)
{
    using K = UnfitCharacter::Kind;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tested before the control characters, because CR and LF are below 0x20 as well and would
        // be reported as those.
        if (u == u'\r' || u == u'\n')
            return {K::LineBreak, c};
        // A tab counts as a control character here. The C1 range is refused too, although some of
        // its characters stand in the table.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return {K::Control, c};
        if (u > 0xFF && std::find(std::begin(kHigh), std::end(kHigh), u) == std::end(kHigh))
            return {K::NotInCodePage, c};
    }
    return {};
}

// Gives the reason as words that fit after "it holds", or an empty string when the text can be
// stored. Only the first unfit character is named; a tab, for instance, gives "the control
// character U+0009".
QString unfitFileValue(QStringView text)
{
    const UnfitCharacter unfit = findUnfitCharacter(text);
    switch (unfit.kind) {
    case UnfitCharacter::Kind::None: break;
    case UnfitCharacter::Kind::LineBreak: return QStringLiteral("a line break");
    case UnfitCharacter::Kind::Control:
        return QStringLiteral("the control character U+%1")
            .arg(QString::number(unfit.character.unicode(), 16).toUpper().rightJustified(4, u'0'));
    case UnfitCharacter::Kind::NotInCodePage:
        return QStringLiteral("the character \"%1\", which Windows-1252 cannot hold").arg(unfit.character);
    }
    return {};
}

// A big file that several objects read while it stays the same (the settings file is read by every part
// of the program that has a setting in it) is parsed once: the parse is kept and handed to the next
// reader whose bytes are identical. Comparing the bytes rather than sizes and times keeps every object
// reading exactly what is on disk at its making. Small files are parsed faster than they are compared.
struct IniFile::Parsed
{
    QString path;
    // The buffer that the lines point into, so the two must be kept and handed on together.
    QByteArray data;
    QList<Line> lines;
};

namespace {

// Files smaller than this many bytes (1 MiB) are parsed each time and never enter the shared list.
constexpr qsizetype kShareParseFrom = 1024 * 1024;
// Each kept parse holds a whole big file in memory, so the number of them is limited.
constexpr int kSharedParses = 4;

// A static inside a function is made on first use, so an IniFile built during static
// initialisation finds the lock ready.
QMutex &sharedParsesLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    reload();
}

// Parses the given bytes without reading the disk; the path is used only when something is
// written.
IniFile::IniFile(const QString &path, const QByteArray &content) : m_path(path), m_data(content)
{
    m_lines = parse(m_data);
}

IniFile::~IniFile()
{
    // Outside a batch each change has already been written when its call returned, so only a batch
    // that was never committed can still owe the file something.
    if (m_batch && m_dirty)
        writeOut();
}

// Starts again from the disk, and changes pending in a batch are dropped. A file that does not
// exist counts as empty, not as a failed read; m_readFailed is set only when the file is there but
// cannot be opened or read to its end.
void IniFile::reload()
{
    m_lines.clear();
    m_data.clear();
    m_batch = false;
    m_dirty = false;
    m_readFailed = false;
    QFile f(m_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_readFailed = true;
        m_error = f.errorString();
        return;
    }
    QByteArray data = f.readAll();
    // readAll() returns what it got before an error, so without this check a part of the file
    // would pass for the whole.
    if (f.error() != QFileDevice::NoError) {
        m_readFailed = true;
        m_error = f.errorString();
        return;
    }
    if (data.size() < kShareParseFrom) {
        // Moved into the member before parsing, since the lines must point into the buffer that
        // this object keeps.
        m_data = std::move(data);
        m_lines = parse(m_data);
        return;
    }

    // Most recently used first.
    static QList<Parsed> shared;
    // Guards the shared list, as objects may be made on several threads.
    QMutexLocker lock(&sharedParsesLock());
    for (qsizetype i = 0; i < shared.size(); ++i) {
        if (shared[i].path == m_path && shared[i].data == data) {
            shared.move(i, 0);
            // The kept bytes replace the ones just read, although they are equal: the kept lines
            // point into the kept buffer, and holding it here keeps them valid after the entry has
            // left the list.
            m_data = shared[0].data;
            m_lines = shared[0].lines;
            return;
        }
    }
    // Parsing a big file takes time, so other readers are not held up by it. Two threads may
    // therefore parse the same file at once, which costs time but does no harm.
    lock.unlock();
    m_data = std::move(data);
    m_lines = parse(m_data);
    lock.relock();
    // The list may have changed while it was unlocked, so it is searched again. Removing the
    // path's earlier entry keeps one parse per path, the newest.
    for (qsizetype i = 0; i < shared.size(); ++i) {
        if (shared[i].path == m_path) {
            shared.remove(i);
            break;
        }
    }
    shared.prepend(Parsed{m_path, m_data, m_lines});
    while (shared.size() > kSharedParses)
        shared.removeLast();
}

namespace {
// Counts the calls of parse(). A reader served from the shared list adds nothing, which shows
// whether sharing took place.
std::atomic<quint64> g_parses{0};
} // namespace

quint64 IniFile::parses()
{
    return g_parses.load();
}

// Splits at LF and remembers how each line ended, so that content() can restore it. "a=1\r\nb"
// gives "a=1" with CrLf and "b" with None. A file that ends in a line break gets no empty line
// after it, so None occurs only on the last line.
QList<IniFile::Line> IniFile::parse(const QByteArray &data)
{
    ++g_parses;
    // Lines point into data: whoever keeps them keeps data too.
    QList<Line> lines;
    lines.reserve(data.count('\n') + 1);
    const char *bytes = data.constData();
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            lines.append(classify(QByteArray::fromRawData(bytes + start, data.size() - start), Eol::None));
            break;
        }
        // The check against start keeps an empty line from looking at the byte before it, which
        // for the first line would lie outside the buffer.
        const bool cr = nl > start && bytes[nl - 1] == '\r';
        const qsizetype end = cr ? nl - 1 : nl;
        lines.append(classify(QByteArray::fromRawData(bytes + start, end - start), cr ? Eol::CrLf : Eol::Lf));
        start = nl + 1;
    }
    return lines;
}

// Decides what a line is and stores its name as a position and length within raw, without copying
// it. "[ Main ] x" has its ']' at 7, so the name is sought in 1 to 7 and, once trimmed, starts at
// 2 with length 4. Blank lines, comments and lines without a key keep the kind a new Line has.
IniFile::Line IniFile::classify(QByteArray raw, Eol eol)
{
    Line line;
    line.raw = std::move(raw);
    line.eol = eol;
    const char *r = line.raw.constData();
    qsizetype b = 0;
    qsizetype e = line.raw.size();
    while (b < e && isBlank(r[b]))
        ++b;
    while (e > b && isBlank(r[e - 1]))
        --e;
    const auto setName = [&](qsizetype from, qsizetype to) {
        while (from < to && isBlank(r[from]))
            ++from;
        while (to > from && isBlank(r[to - 1]))
            --to;
        line.nameAt = from;
        line.nameLen = to - from;
    };
    if (b == e)
        return line;
    if (r[b] == '[') {
        const QByteArrayView inner = QByteArrayView(r + b, e - b);
        qsizetype close = inner.indexOf(']');
        // A header without its ']' takes the rest of the line as its name.
        if (close < 0)
            close = inner.size();
        line.kind = Line::Section;
        setName(b + 1, b + close);
    } else if (r[b] != ';') {
        const qsizetype eq = QByteArrayView(r + b, e - b).indexOf('=');
        // The first character is no blank, so a '=' past it leaves a key of at least one character.
        if (eq > 0) {
            line.kind = Line::Key;
            setName(b, b + eq);
        }
    }
    return line;
}

QString IniFile::Line::name() const
{
    return fromWindows1252(nameBytes());
}

bool IniFile::Line::nameIs(QStringView wanted) const
{
    // One character per byte, so names of another length never match. Case is folded as QString's
    // case-insensitive comparison folds it, one character at a time.
    if (wanted.size() != nameLen)
        return false;
    const QByteArrayView bytes = nameBytes();
    for (qsizetype i = 0; i < nameLen; ++i) {
        const QChar have = decode1252(bytes[i]);
        const QChar want = wanted[i];
        if (have != want && have.toCaseFolded() != want.toCaseFolded())
            return false;
    }
    return true;
}

// Puts the lines together again with the ending each one had, so an unchanged list gives back the
// bytes it was parsed from.
QByteArray IniFile::content() const
{
    qsizetype size = 0;
    // The two extra bytes are room for the longest line ending, so the buffer need not grow.
    for (const Line &l : m_lines)
        size += l.raw.size() + 2;
    QByteArray data;
    data.reserve(size);
    for (const Line &l : m_lines) {
        data += l.raw;
        if (l.eol == Eol::CrLf)
            data += kCrLf;
        else if (l.eol == Eol::Lf)
            data += '\n';
    }
    return data;
}

// Only the first section of a name is found; a later one with the same name is not merged into it.
qsizetype IniFile::findSection(const QString &section) const
{
    const QStringView wanted = trimmedBlanks(QStringView(section));
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section && m_lines[i].nameIs(wanted))
            return i;
    }
    return -1;
}

// Returns the line after the section's last one: the next header, or the number of lines when no
// header follows.
qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString &key) const
{
    // Takes the -1 of a failed findSection(), so callers can nest the two calls without a check
    // between them.
    if (header < 0)
        return -1;
    const QStringView wanted = trimmedBlanks(QStringView(key));
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Key && m_lines[i].nameIs(wanted))
            return i;
    }
    return -1;
}

// Works only on a key line, which is sure to hold a '='. The value starts after the first one, so
// "a=b=c" gives "b=c". One pair of equal quotes around the value is taken off; a lone quote stays,
// because the size must be at least 2.
QString IniFile::rawValue(qsizetype keyLine) const
{
    const QByteArray &raw = m_lines[keyLine].raw;
    QByteArray v = trimmedBlanks(raw.mid(raw.indexOf('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return fromWindows1252(v);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype k = findKey(findSection(section), key);
    return k < 0 ? def : rawValue(k);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const qsizetype k = findKey(findSection(section), key);
    return k < 0 ? def : fmt::toIntDef(rawValue(k), def);
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const qsizetype k = findKey(findSection(section), key);
    return k < 0 ? def : fmt::toDoubleDef(rawValue(k), def);
}

// The default travels as 1 or 0 through readInteger(), and any number other than 0 counts as true.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const qsizetype h = findSection(section);
    if (h < 0)
        return keys;
    const qsizetype end = sectionEnd(h);
    // A set, not keys.contains(): a section of a million keys must not take a million squared steps.
    QSet<QString> seen;
    for (qsizetype i = h + 1; i < end; ++i) {
        if (m_lines[i].kind != Line::Key)
            continue;
        QString name = m_lines[i].name();
        // Folded names are compared, so "Port" and a later "port" are one key, listed in the
        // spelling of the first. That is also the line findKey() would return.
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            keys.append(std::move(name));
        }
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    QSet<QString> seen;
    for (const Line &l : m_lines) {
        if (l.kind != Line::Section)
            continue;
        QString name = l.name();
        if (!seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            names.append(std::move(name));
        }
    }
    return names;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0)
        return out;
    // Each key's first line, in one pass (a look-up per key would walk the section once per key).
    QSet<QString> seen;
    const qsizetype end = sectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i) {
        if (m_lines[i].kind != Line::Key)
            continue;
        const QString name = m_lines[i].name();
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        out.append(name + u'=' + rawValue(i));
    }
    return out;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findKey(findSection(section), key) >= 0;
}

// Replaces the key's line, or adds the key, or adds section and key at the end of the file. False
// means that nothing was changed, with the reason in m_error.
bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sec = trimmedBlanks(QStringView(section)).toString();
    const QString k = trimmedBlanks(QStringView(key)).toString();
    // These names would not be found again once written: a ']' ends a section name early, a '='
    // ends a key early, a leading ';' makes a comment and a leading '[' a header. The value may
    // hold any of them.
    if (sec.isEmpty() || k.isEmpty() || sec.contains(u']') || k.contains(u'=') || k.startsWith(u';')
        || k.startsWith(u'['))
        return fail(QStringLiteral("cannot store \"%1\" / \"%2\" in an INI file").arg(section, key));
    // One line each, written as it is or not at all: never lines of its own, never a '?' for a character
    // the code page lacks.
    for (const QString *part : {&sec, &k, &value})
        if (const QString why = unfitFileValue(*part); !why.isEmpty())
            return fail(
                QStringLiteral("cannot store \"%1\" / \"%2\" in an INI file: it holds %3").arg(section, key, why));

    // Taken back if the write fails, so the object keeps telling what is on disk. (A batch keeps its
    // changes pending instead.)
    const QList<Line> before = m_batch ? QList<Line>() : m_lines;
    const qsizetype h = findSection(sec);
    if (h < 0) {
        // Without a line ending on the old last line, the new header would be joined to it.
        if (!m_lines.isEmpty() && m_lines.last().eol == Eol::None)
            m_lines.last().eol = Eol::CrLf;
        m_lines.append(classify(toWindows1252(u'[' + sec + u']'), Eol::CrLf));
        m_lines.append(classify(toWindows1252(k + u'=' + value), Eol::CrLf));
    } else {
        const qsizetype at = findKey(h, k);
        if (at >= 0) {
            Line &line = m_lines[at];
            // Keeps the spelling of the name and the line ending the file already has; blanks
            // around the name and the '=' are not kept.
            line = classify(toWindows1252(line.name() + u'=' + value), line.eol);
        } else {
            // The new key goes below the section's last key, so blank lines and comments before
            // the next header stay where they are. With the header at 0, keys at 1 and 2 and a
            // blank line at 3, it is inserted at 3. A section without keys gets it right under the
            // header.
            qsizetype after = h;
            const qsizetype end = sectionEnd(h);
            for (qsizetype i = h + 1; i < end; ++i) {
                if (m_lines[i].kind == Line::Key)
                    after = i;
            }
            if (m_lines[after].eol == Eol::None)
                m_lines[after].eol = Eol::CrLf;
            m_lines.insert(after + 1, classify(toWindows1252(k + u'=' + value), Eol::CrLf));
        }
    }
    if (store())
        return true;
    // Reached only outside a batch, since store() cannot fail within one; the empty copy taken for
    // a batch is therefore never put back.
    m_lines = before;
    return false;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    return writeString(section, key, fmt::floatToStr(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes the header and everything up to the next one, comments included. A section that is not
// there counts as erased, and the file is not written.
bool IniFile::eraseSection(const QString &section)
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return true;
    const QList<Line> before = m_batch ? QList<Line>() : m_lines;
    m_lines.remove(h, sectionEnd(h) - h);
    if (store())
        return true;
    m_lines = before;
    return false;
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    const qsizetype k = findKey(findSection(section), key);
    if (k < 0)
        return true;
    const QList<Line> before = m_batch ? QList<Line>() : m_lines;
    m_lines.remove(k);
    if (store())
        return true;
    m_lines = before;
    return false;
}

// From here on changes stay in memory, so a run of writes costs one rewrite of the file. Reads
// already see the new values.
void IniFile::beginBatch()
{
    m_batch = true;
}

// Ends the batch and writes the file once, or not at all when nothing was changed.
bool IniFile::commit()
{
    const bool wasDirty = m_dirty;
    m_batch = false;
    m_dirty = false;
    if (!wasDirty)
        return true;
    if (writeOut())
        return true;
    // Keep the changes pending, so a second commit (say, after the operator freed the disk) can succeed.
    m_batch = true;
    m_dirty = true;
    return false;
}

// Each change to the lines ends here. Within a batch it only marks them as changed and succeeds,
// so a disk error shows up at commit().
bool IniFile::store()
{
    if (m_batch) {
        m_dirty = true;
        return true;
    }
    return writeOut();
}

// Writes all lines, not just the changed ones. The last error text is cleared only after a
// successful write.
bool IniFile::writeOut()
{
    const QByteArray data = content();
    // The temporary-file-and-rename below would happily replace a file the user made read-only.
    const QFileInfo info(m_path);
    if (info.exists() && !info.isWritable())
        return fail(QStringLiteral("%1 is read-only").arg(m_path));
    QString why;
    if (!writeWholeFile(m_path, data, &why))
        return fail(why);
    m_error.clear();
    return true;
}

// Returns false so that a caller can record the reason and leave in one statement.
bool IniFile::fail(const QString &why)
{
    m_error = why;
    return false;
}

} // namespace vc
