// Message tree <-> JSON text conversion of the signaling client.
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "kysignaljson.h"

namespace {

// Sends JSON text through parse_json_text into a sio::message tree and through get_json_str back
// to text, then compares the exact result. The conversion table uses this full round trip, while
// the other cases look at one half: the kind of node the parser makes, binary placeholders
// resolved against a buffer list, or messages built by hand and written out. A null message
// pointer stands for a value that is absent and is written as null. The cases share no state, so
// their order does not matter.
QString roundTrip(const QByteArray &json)
{
    QString out;
    get_json_str(out, parse_json_text(json.toStdString()));
    return out;
}

} // namespace

// Qt Test feeds a slot from the slot of the same name with _data appended, so the two names have
// to change together.
class TestSignalJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversion_data();
    void conversion();
    void nodeKinds_data();
    void nodeKinds();
    void placeholders();
    void stringsKeepEveryByte();
    void writtenDoubles_data();
    void writtenDoubles();
    void doublesKeepTheirValue();
    void deepNestingIsCutOff();
};

void TestSignalJson::conversion_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    // Members come out in key order, not input order: url, page becomes page, url. The decoded
    // quote gets its backslash back on writing.
    QTest::addRow("sorted keys, escapes again") << QByteArray(R"({"data":{"url":"a\"b","page":2}})")
                                                << QStringLiteral(R"({"data":{"page":2,"url":"a\"b"}})");
    QTest::addRow("empty string") << QByteArray(R"("")") << QStringLiteral(R"("")");
    QTest::addRow("empty array") << QByteArray("[]") << QStringLiteral("[]");
    QTest::addRow("empty object") << QByteArray("{}") << QStringLiteral("{}");
    // Text that does not parse ends as the same "null" that a real JSON null gives. The next two
    // rows show that a valid beginning is not kept: the whole text must be one value.
    QTest::addRow("not JSON") << QByteArray("") << QStringLiteral("null");
    QTest::addRow("trailing text") << QByteArray("{} x") << QStringLiteral("null");
    QTest::addRow("trailing comma") << QByteArray("[1,]") << QStringLiteral("null");
    // This value is 2^63 - 1, which a double cannot hold; a detour through double would end in
    // ...808 instead of ...807.
    QTest::addRow("max int64") << QByteArray("9223372036854775807") << QStringLiteral("9223372036854775807");
    QTest::addRow("min int64") << QByteArray("-9223372036854775808") << QStringLiteral("-9223372036854775808");
    // 2^64 - 1 fits an unsigned 64-bit integer but not the signed one a message holds, so it
    // yields no node. The key stays and its value is written as null. One more, in the next row,
    // is too large for either integer type and is read as a double.
    QTest::addRow("beyond int64 is absent") << QByteArray(R"({"x":18446744073709551615})") << QStringLiteral(R"({"x":null})");
    QTest::addRow("beyond uint64 is a double") << QByteArray("18446744073709551616")
                                               << QStringLiteral("1.8446744073709552e+19");
    QTest::addRow("below int64 is a double") << QByteArray("-9223372036854775809")
                                             << QStringLiteral("-9.223372036854776e+18");
    QTest::addRow("double") << QByteArray("2.5") << QStringLiteral("2.5");
    QTest::addRow("integral double") << QByteArray("10.0") << QStringLiteral("10");
    QTest::addRow("exponent") << QByteArray("1e2") << QStringLiteral("100");
    // Six digits would give 1.23457e+06 and lose the value, so a seventh is used, and with seven
    // digits the %g form needs no exponent.
    QTest::addRow("large double") << QByteArray("1234567.0") << QStringLiteral("1234567");
    QTest::addRow("small double") << QByteArray("0.0001") << QStringLiteral("0.0001");
    // With six digits %g keeps 100000 plain because its exponent 5 is below the precision, while
    // 1e21 and 1e-7 switch to exponent form, written with at least two exponent digits.
    QTest::addRow("six digits as %g") << QByteArray("[1e21,100000.0,1e-7]") << QStringLiteral("[1e+21,100000,1e-07]");
    QTest::addRow("seven digits kept") << QByteArray("0.1234567") << QStringLiteral("0.1234567");
    // Sixteen digits would print 0.3, which is a different double, so the seventeenth is needed
    // here.
    QTest::addRow("seventeen digits kept") << QByteArray("0.30000000000000004") << QStringLiteral("0.30000000000000004");
    // A parser that lands one step beside the nearest double would give other digits here, so this
    // row depends on full-precision reading.
    QTest::addRow("read as the nearest double") << QByteArray("0.012329999999999999")
                                                << QStringLiteral("0.012329999999999999");
    // The input lies slightly above the largest double but by less than half a step, so it rounds
    // down to that double and does not overflow.
    QTest::addRow("largest double") << QByteArray("17976931348623158e292") << QStringLiteral("1.7976931348623157e+308");
    // The shorter 5e-324 would read back as the same double, but the result has the usual six
    // digits of %g: the output is not the shortest possible text.
    QTest::addRow("smallest double") << QByteArray("5e-324") << QStringLiteral("4.94066e-324");
    // 737095511e300 is about 7.4e308, above the limit of about 1.8e308. The parser still makes a
    // double node, as nodeKinds shows, and the writer turns it into null because JSON has no
    // infinity.
    QTest::addRow("beyond the double range is null") << QByteArray(R"({"data":737095511e300})")
                                                     << QStringLiteral(R"({"data":null})");
    QTest::addRow("below minus the double range is null") << QByteArray("[-737095511e300,-1.8e308]")
                                                          << QStringLiteral("[null,null]");
    // Both values are too small for the smallest double and become zero, the second one keeping
    // its sign.
    QTest::addRow("below the smallest double is zero") << QByteArray("[1e-400,-0.000001e-320]")
                                                       << QStringLiteral("[0,-0]");
    QTest::addRow("line feed") << QByteArray(R"("a\nb")") << QStringLiteral(R"("a\nb")");
    QTest::addRow("U+0001") << QByteArray(R"("\u0001")") << QStringLiteral(R"("\u0001")");
    QTest::addRow("control escapes") << QByteArray(R"("\b\f\r\t\u001f/")") << QStringLiteral(R"("\b\f\r\t\u001f/")");
    QTest::addRow("NUL inside") << QByteArray(R"("a\u0000b")") << QStringLiteral(R"("a\u0000b")");
    QTest::addRow("non-ASCII unchanged") << QByteArray(R"("\u00e9\u4e2d")") << QString::fromUtf8("\"\xc3\xa9\xe4\xb8\xad\"");
    // Keys are escaped like values, and the order is a, b, k.
    QTest::addRow("escaped key") << QByteArray(R"({"k\"\n":true,"a":false,"b":null})")
                                 << QStringLiteral(R"({"a":false,"b":null,"k\"\n":true})");
    QTest::addRow("repeated key keeps later") << QByteArray(R"({"a":1,"a":2})") << QStringLiteral(R"({"a":2})");
    QTest::addRow("nested arrays") << QByteArray(R"([[1,[2,{"z":[]}]],"x"])") << QStringLiteral(R"([[1,[2,{"z":[]}]],"x"])");
    QTest::addRow("whitespace dropped") << QByteArray(R"( { "b": 1, "a": 2 } )") << QStringLiteral(R"({"a":2,"b":1})");
    // A placeholder needs the boolean true; with any string the object stays an ordinary one.
    QTest::addRow("placeholder string is plain") << QByteArray(R"({"_placeholder":"yes"})") << QStringLiteral(R"({"_placeholder":"yes"})");
}

void TestSignalJson::conversion()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(roundTrip(json), expected);
}

void TestSignalJson::nodeKinds_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addRow("int") << QByteArray("9223372036854775807") << int(sio::message::flag_integer);
    QTest::addRow("negative int") << QByteArray("-1") << int(sio::message::flag_integer);
    QTest::addRow("fraction") << QByteArray("2.5") << int(sio::message::flag_double);
    QTest::addRow("10.0") << QByteArray("10.0") << int(sio::message::flag_double);
    QTest::addRow("beyond uint64") << QByteArray("18446744073709551616") << int(sio::message::flag_double);
    QTest::addRow("below int64") << QByteArray("-9223372036854775809") << int(sio::message::flag_double);
    QTest::addRow("beyond the double range") << QByteArray("737095511e300") << int(sio::message::flag_double);
    QTest::addRow("string") << QByteArray(R"("s")") << int(sio::message::flag_string);
    QTest::addRow("array") << QByteArray("[]") << int(sio::message::flag_array);
    QTest::addRow("object") << QByteArray("{}") << int(sio::message::flag_object);
    QTest::addRow("bool") << QByteArray("true") << int(sio::message::flag_boolean);
    QTest::addRow("null") << QByteArray("null") << int(sio::message::flag_null);
    QTest::addRow("beyond int64 absent") << QByteArray("18446744073709551615") << -1;
}

void TestSignalJson::nodeKinds()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    const sio::message::ptr m = parse_json_text(json.toStdString());
    // An absent value has no node to ask, so -1 stands for it. This separates
    // 18446744073709551615, which gives no node, from the JSON text null, which gives a node of
    // kind flag_null; as text both look the same.
    QCOMPARE(m ? int(m->get_flag()) : -1, kind);
}

void TestSignalJson::placeholders()
{
    rapidjson::Document doc;
    doc.Parse(R"({"_placeholder":true,"num":0})");
    // Index 0 is already out of range for an empty buffer list, so the result is absent, not an
    // empty binary.
    QVERIFY(!parse_json(doc, {}));
    const std::vector<std::shared_ptr<const std::string>> buffers{std::make_shared<const std::string>("buf")};
    sio::message::ptr m = parse_json(doc, buffers);
    QVERIFY(m && m->get_flag() == sio::message::flag_binary);
    QCOMPARE(*m->get_binary(), std::string("buf"));
    QString out;
    get_json_str(out, m);
    QCOMPARE(out, QStringLiteral(R"("buf")"));
    // With one buffer the sole valid index is the number 0: one past the end, a negative index, a
    // string and a missing num are each refused.
    for (const char *bad : {R"({"_placeholder":true,"num":1})", R"({"_placeholder":true,"num":-1})",
                            R"({"_placeholder":true,"num":"0"})", R"({"_placeholder":true})"}) {
        doc.Parse(bad);
        QVERIFY2(!parse_json(doc, buffers), bad);
    }
    QString absent;
    get_json_str(absent, sio::message::ptr());
    QCOMPARE(absent, QStringLiteral("null"));
}

void TestSignalJson::stringsKeepEveryByte()
{
    // The explicit length 3 keeps the bytes after the NUL; without it the string would be just
    // "a".
    const std::string withNul("a\0b", 3);
    QString out;
    get_json_str(out, sio::string_message::create(withNul));
    QCOMPARE(out, QStringLiteral(R"("a\u0000b")"));
    // Bytes that are not UTF-8 are read the way QString reads them.
    out.clear();
    get_json_str(out, sio::string_message::create("x\xff"));
    QCOMPARE(out, QStringLiteral("\"x") + QChar(QChar::ReplacementCharacter) + QStringLiteral("\""));
    // Doubles use the %g form.
    out.clear();
    get_json_str(out, sio::double_message::create(3.0));
    QCOMPARE(out, QStringLiteral("3"));
}

void TestSignalJson::writtenDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("null");
    QTest::addRow("minus infinity") << -std::numeric_limits<double>::infinity() << QStringLiteral("null");
    QTest::addRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("null");
    QTest::addRow("a third") << 1.0 / 3 << QStringLiteral("0.3333333333333333");
    QTest::addRow("integral") << 3.0 << QStringLiteral("3");
    QTest::addRow("minus zero") << -0.0 << QStringLiteral("-0");
}

void TestSignalJson::writtenDoubles()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QString out;
    get_json_str(out, sio::double_message::create(value));
    QCOMPARE(out, expected);
}

void TestSignalJson::doublesKeepTheirValue()
{
    // Doubles of every magnitude, written and read again.
    QRandomGenerator random(34);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over the exponents, unlike random numbers from a range. About
        // one in 2048 is infinite or NaN, roughly ten of the 20000, and is skipped below.
        const quint64 bits = random.generate64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        QString text;
        get_json_str(text, sio::double_message::create(value));
        const sio::message::ptr back = parse_json_text(text.toStdString());
        QVERIFY2(back && (back->get_flag() == sio::message::flag_double || back->get_flag() == sio::message::flag_integer),
                 qPrintable(text));
        // An integral double is written without a fraction, as 3.0 becomes 3, and reads back as an
        // integer, so both kinds are accepted and compared as double.
        const double read = back->get_flag() == sio::message::flag_double ? back->get_double() : double(back->get_int());
        QVERIFY2(read == value, qPrintable(text + QStringLiteral(" read as ") + QString::number(read, 'g', 17)));
    }
}

void TestSignalJson::deepNestingIsCutOff()
{
    // A parser that recursed through all 100000 levels could exhaust the stack. The outer levels
    // must survive as arrays, and since the input holds no null, one in the output marks the place
    // of the cut. The exact depth is left open.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const sio::message::ptr m = parse_json_text(deep);
    QVERIFY(m && m->get_flag() == sio::message::flag_array);
    QString out;
    get_json_str(out, m);
    QVERIFY(out.startsWith(QStringLiteral("[[[")));
    QVERIFY(out.contains(QStringLiteral("null")));
}

QTEST_GUILESS_MAIN(TestSignalJson)
#include "tst_signaljson.moc"
