#include "common/IniFile.h"

#include "common/NumberFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

QString fromWindows1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (const char b : bytes) {
        const auto u = uchar(b);
        *d++ = (u >= 0x80 && u < 0xA0) ? QChar(kHigh[u - 0x80]) : QChar(u);
    }
    return out;
}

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

IniFile::IniFile(const QString &path) : m_path(path)
{
    reload();
}

IniFile::~IniFile()
{
    if (m_batch && m_dirty)
        writeOut();
}

void IniFile::reload()
{
    m_lines.clear();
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
    parse(f.readAll());
    if (f.error() != QFileDevice::NoError) {
        m_readFailed = true;
        m_error = f.errorString();
        m_lines.clear();
    }
}

void IniFile::parse(const QByteArray &data)
{
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype nl = data.indexOf('\n', start);
        if (nl < 0) {
            m_lines.append(classify(data.mid(start), QByteArray()));
            break;
        }
        const bool cr = nl > start && data[nl - 1] == '\r';
        const qsizetype end = cr ? nl - 1 : nl;
        m_lines.append(classify(data.mid(start, end - start), cr ? kCrLf : QByteArray("\n")));
        start = nl + 1;
    }
}

IniFile::Line IniFile::classify(QByteArray raw, QByteArray eol)
{
    Line line;
    line.raw = std::move(raw);
    line.eol = std::move(eol);
    const QByteArray t = trimmedBlanks(line.raw);
    if (t.startsWith('[')) {
        qsizetype close = t.indexOf(']');
        if (close < 0)
            close = t.size();
        line.kind = Line::Section;
        line.name = fromWindows1252(trimmedBlanks(t.mid(1, close - 1)));
    } else if (!t.startsWith(';')) {
        const qsizetype eq = t.indexOf('=');
        if (eq > 0) {
            const QByteArray key = trimmedBlanks(t.left(eq));
            if (!key.isEmpty()) {
                line.kind = Line::Key;
                line.name = fromWindows1252(key);
            }
        }
    }
    return line;
}

qsizetype IniFile::findSection(const QString &section) const
{
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Section && m_lines[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype header, const QString &key) const
{
    if (header < 0)
        return -1;
    const QString wanted = key.trimmed();
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Key && m_lines[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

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
    for (qsizetype i = h + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Key && !keys.contains(m_lines[i].name, Qt::CaseInsensitive))
            keys.append(m_lines[i].name);
    }
    return keys;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    for (const Line &l : m_lines) {
        if (l.kind == Line::Section && !names.contains(l.name, Qt::CaseInsensitive))
            names.append(l.name);
    }
    return names;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    for (const QString &key : readSection(section))
        out.append(key + u'=' + readString(section, key));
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

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString sec = section.trimmed();
    const QString k = key.trimmed();
    if (sec.isEmpty() || k.isEmpty() || hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(value)
        || sec.contains(u']') || k.contains(u'=') || k.startsWith(u';') || k.startsWith(u'['))
        return fail(QStringLiteral("cannot store \"%1\" / \"%2\" in an INI file").arg(section, key));

    // Taken back if the write fails, so the object keeps telling what is on disk. (A batch keeps its
    // changes pending instead.)
    const QList<Line> before = m_batch ? QList<Line>() : m_lines;
    const qsizetype h = findSection(sec);
    if (h < 0) {
        if (!m_lines.isEmpty() && m_lines.last().eol.isEmpty())
            m_lines.last().eol = kCrLf;
        m_lines.append(classify(toWindows1252(u'[' + sec + u']'), kCrLf));
        m_lines.append(classify(toWindows1252(k + u'=' + value), kCrLf));
    } else {
        const qsizetype at = findKey(h, k);
        if (at >= 0) {
            Line &line = m_lines[at];
            line = classify(toWindows1252(line.name + u'=' + value), line.eol);
        } else {
            qsizetype after = h;
            const qsizetype end = sectionEnd(h);
            for (qsizetype i = h + 1; i < end; ++i) {
                if (m_lines[i].kind == Line::Key)
                    after = i;
            }
            if (m_lines[after].eol.isEmpty())
                m_lines[after].eol = kCrLf;
            m_lines.insert(after + 1, classify(toWindows1252(k + u'=' + value), kCrLf));
        }
    }
    if (store())
        return true;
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

void IniFile::beginBatch()
{
    m_batch = true;
}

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

bool IniFile::store()
{
    if (m_batch) {
        m_dirty = true;
        return true;
    }
    return writeOut();
}

bool IniFile::writeOut()
{
    QByteArray data;
    for (const Line &l : m_lines) {
        data += l.raw;
        data += l.eol;
    }
    // The temporary-file-and-rename below would happily replace a file the user made read-only.
    const QFileInfo info(m_path);
    if (info.exists() && !info.isWritable())
        return fail(QStringLiteral("%1 is read-only").arg(m_path));
    QSaveFile f(m_path);
    // Unbuffered: a buffered write that the disk cuts short (full disk, size limit) can slip through a
    // successful commit(); written straight through, the short count shows here.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(f.errorString());
    if (f.write(data) != data.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return fail(why);
    }
    if (!f.commit())
        return fail(f.errorString());
    m_error.clear();
    return true;
}

bool IniFile::fail(const QString &why)
{
    m_error = why;
    return false;
}

} // namespace vc
