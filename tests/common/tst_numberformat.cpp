/*
 * Tests the number formatting and parsing of vc::fmt with Qt Test tables: each _data slot fills
 * rows, and the slot of the same name without the suffix runs once per row. A Dutch default locale
 * is set before them all, so each row also shows that a decimal comma has no influence. Parsing
 * exists for text and for bytes, and both must agree: first on hand-picked rows, then on 20000
 * generated numbers.
 */
#include "common/NumberFormat.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <limits>

using namespace vc::fmt;

class TestNumberFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void format_data();
    void format();
    void general_data();
    void general();
    void parse_data();
    void parse();
    void bytesReadAsText();
};

// Qt Test calls this once before the first test slot. With Dutch in force 2.5 must still come out
// as "2.5", and "12,5" must still be refused.
void TestNumberFormat::initTestCase()
{
    // A comma locale must not leak into the file formats.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
}

void TestNumberFormat::format_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Halves go away from zero: 2.5 gives 3, and -0.5 gives -1 rather than 0.
    QTest::newRow("0. rounds half up") << "0." << 2.5 << "3";
    QTest::newRow("0. rounds negative half away") << "0." << -0.5 << "-1";
    QTest::newRow("0. below half") << "0." << 2.49 << "2";
    QTest::newRow("0. large") << "0." << 1234567.6 << "1234568";
    QTest::newRow("0.0 decimal half") << "0.0" << 0.05 << "0.1";
    // The double nearest 0.15 lies just under it, at 0.1499999999999999944, so rounding the exact
    // binary value would give 0.1. The expected 0.2 needs rounding on the short decimal form. 1.45
    // and 2.675 below are stored just under their half too.
    QTest::newRow("0.0 binary below half") << "0.0" << 0.15 << "0.2";
    QTest::newRow("0.0 1.45") << "0.0" << 1.45 << "1.5";
    // The carry runs past the point and adds a digit in front: 9.96 becomes 10.0.
    QTest::newRow("0.0 carry") << "0.0" << 9.96 << "10.0";
    // The sign has to be settled after rounding: -0.04 is negative, but its rounded digits are all
    // zero and take no minus.
    QTest::newRow("0.0 no minus zero") << "0.0" << -0.04 << "0.0";
    QTest::newRow("0.0 negative zero") << "0.0" << -0.0 << "0.0";
    QTest::newRow("0.0 negative") << "0.0" << -21.25 << "-21.3";
    QTest::newRow("0.0 tiny") << "0.0" << 1e-20 << "0.0";
    QTest::newRow("00 pads") << "00" << 7.0 << "07";
    QTest::newRow("000. pads") << "000." << 5.0 << "005";
    // Zeros before the point set a minimum width, not a limit, so 1234 keeps its four digits under
    // "000.". The minus sign is not counted in the width: -5 becomes "-005".
    QTest::newRow("000. wider") << "000." << 1234.0 << "1234";
    QTest::newRow("000. negative") << "000." << -5.0 << "-005";
    QTest::newRow("0000.0 pads") << "0000.0" << 24.0 << "0024.0";
    QTest::newRow("0000.0 negative") << "0000.0" << -5.0 << "-0005.0";
    QTest::newRow("0000.0 wider") << "0000.0" << 12345.0 << "12345.0";
    QTest::newRow("0.00") << "0.00" << 2.675 << "2.68";
    // A # place is written only if its digit matters. When none is left the point goes as well, so
    // 2.0 gives "2" and not "2.".
    QTest::newRow("0.## drops zeros") << "0.##" << 2.5 << "2.5";
    QTest::newRow("0.## whole") << "0.##" << 2.0 << "2";
    // 1e20 is beyond the range of a 64-bit integer, so the digits cannot be made by way of one.
    QTest::newRow("big value") << "0.0" << 1e20 << "100000000000000000000.0";
    // NaN and infinity have no digits to lay out, so the pattern has no effect on them.
    QTest::newRow("nan") << "0.0" << std::numeric_limits<double>::quiet_NaN() << "NAN";
    QTest::newRow("-inf") << "0." << -std::numeric_limits<double>::infinity() << "-INF";
}

void TestNumberFormat::format()
{
    QFETCH(QString, pattern);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(formatFloat(pattern, value), expected);
}

void TestNumberFormat::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // 184/3 as a float is about 61.33333206, off from the eighth digit on. Widening it to double
    // keeps that error, and 15 significant digits show it.
    QTest::newRow("single-precision average") << double(float(184.0f / 3.0f)) << "61.3333320617676";
    QTest::newRow("one tenth") << 0.1 << "0.1";
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("zero") << 0.0 << "0";
    // Fifteen digits before the point still fit without an exponent. 1e20 below needs 21 and
    // switches to one, written without a plus sign or leading zeros.
    QTest::newRow("15 digits fixed") << 123456789012345.0 << "123456789012345";
    QTest::newRow("exponent large") << 1e20 << "1E20";
    QTest::newRow("exponent small") << 1.5e-7 << "1.5E-7";
    QTest::newRow("small fixed") << 0.00012 << "0.00012";
}

void TestNumberFormat::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(floatToStr(value), expected);
}

// A value column counts only where its ok column is true. In the other rows the 0 is a filler that
// parse() does not compare.
void TestNumberFormat::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("intOk");
    QTest::addColumn<int>("intValue");
    QTest::addColumn<bool>("doubleOk");
    QTest::addColumn<double>("doubleValue");

    QTest::newRow("plain") << "42" << true << 42 << true << 42.0;
    QTest::newRow("leading zeros") << "009" << true << 9 << true << 9.0;
    QTest::newRow("blanks around") << " \t-17 " << true << -17 << true << -17.0;
    QTest::newRow("plus sign") << "+5" << true << 5 << true << 5.0;
    QTest::newRow("decimal point") << "21.5" << false << 0 << true << 21.5;
    QTest::newRow("leading point") << ".5" << false << 0 << true << 0.5;
    QTest::newRow("exponent") << "1.5E-2" << false << 0 << true << 0.015;
    QTest::newRow("comma") << "12,5" << false << 0 << false << 0.0;
    QTest::newRow("letters") << "12a" << false << 0 << false << 0.0;
    QTest::newRow("empty") << "" << false << 0 << false << 0.0;
    QTest::newRow("blank only") << "  " << false << 0 << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0 << false << 0.0;
    QTest::newRow("inner blank") << "1 2" << false << 0 << false << 0.0;
    QTest::newRow("hex dollar") << "$1F" << true << 31 << false << 0.0;
    QTest::newRow("hex 0x") << "0x1f" << true << 31 << false << 0.0;
    QTest::newRow("int max") << "2147483647" << true << 2147483647 << true << 2147483647.0;
    // 2147483648 does not fit an int before the minus is applied, hence the 64-bit literal and the
    // cast.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL) << true << -2147483648.0;
    // One above the largest int must give no integer rather than wrap to a negative one. A double
    // holds it exactly.
    QTest::newRow("int overflow") << "2147483648" << false << 0 << true << 2147483648.0;
    QTest::newRow("minus zero") << "-0" << true << 0 << true << -0.0;
    QTest::newRow("trailing point") << "5." << false << 0 << true << 5.0;
    QTest::newRow("15 digits with a point") << "12345678.1234567" << false << 0 << true << 12345678.1234567;
    QTest::newRow("16 digits") << "1234567890123456" << false << 0 << true << 1234567890123456.0;
    // As many digits as the largest int, yet the value is 42: length alone does not decide
    // overflow.
    QTest::newRow("ten digits") << "0000000042" << true << 42 << true << 42.0;
    QTest::newRow("minus point") << "-." << false << 0 << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0 << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0 << false << 0.0;
    QTest::newRow("dangling exponent") << "1e" << false << 0 << false << 0.0;
    // Only the digit itself counts, not a character whose low byte happens to be one.
    QTest::newRow("wide character") << QString(QChar(0x0131)) << false << 0 << false << 0.0;
    // U+0130 has the low byte 0x30, the digit 0, so cutting characters down to bytes would read
    // this as 120.
    QTest::newRow("wide character after digits") << "12" + QString(QChar(0x0130)) << false << 0 << false << 0.0;
}

void TestNumberFormat::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, intOk);
    QFETCH(int, intValue);
    QFETCH(bool, doubleOk);
    QFETCH(double, doubleValue);

    const auto i = toInt(text);
    QCOMPARE(i.has_value(), intOk);
    if (intOk)
        QCOMPARE(*i, intValue);
    const auto d = toDouble(text);
    QCOMPARE(d.has_value(), doubleOk);
    if (doubleOk)
        QCOMPARE(*d, doubleValue);

    // Frame fields are read as bytes, by the same rules.
    const QByteArray bytes = text.toLatin1();
    // Characters outside Latin-1 become question marks in the conversion, so the wide-character
    // rows must fail here too. Comparing the optionals covers both the failure and the value.
    QCOMPARE(toInt(QByteArrayView(bytes)), i);
    QCOMPARE(toDouble(QByteArrayView(bytes)), d);
}

// Frame fields are read as bytes by a shortcut for plain numbers: it gives the very same doubles as the
// reading of the same text, bit for bit, on random values of every length and place of the point.
void TestNumberFormat::bytesReadAsText()
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int n = 0; n < 20000; ++n) {
        QByteArray text = random.bounded(4) == 0 ? "-" : "";
        const int length = 1 + random.bounded(16);
        // The range goes past the last digit on purpose. With length 3, point is 0 to 4: 0 gives
        // ".123", 2 gives "12.3", and 3 or 4 give no point at all.
        const int point = random.bounded(length + 2);
        for (int i = 0; i < length; ++i) {
            if (i == point)
                text += '.';
            text += char('0' + random.bounded(10));
        }
        const auto bytes = toDouble(QByteArrayView(text));
        const auto chars = toDouble(QString::fromLatin1(text));
        QVERIFY2(bytes && chars, text.constData());
        // Comparing bytes also tells -0.0 from 0.0 and catches a difference in the last bit, which
        // a comparison with tolerance would let through.
        QVERIFY2(std::memcmp(&*bytes, &*chars, sizeof(double)) == 0, text.constData());
        QCOMPARE(toInt(QByteArrayView(text)), toInt(QString::fromLatin1(text)));
    }
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
