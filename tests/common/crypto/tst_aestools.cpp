/*
 * Checks AES on two levels: AESTools, which turns text into Base64 cipher text, against the
 * openssl command, and CRijndael, the block cipher, against fixed vectors, round trips and
 * openssl. Qt Test runs a slot once for each row that its _data partner adds. The reference text
 * comes from a child process at run time, so those tests need openssl on the search path. An
 * AESTools object carries its chain from one call to the next, so repeatable results need a new
 * object.
 */
#include <QtTest>
#include <cstring>

#include "aestools.h"
#include "kytest.h"
#include "rijndael.h"

// Reference cipher text from the openssl command (AES-128-CBC, PKCS#7, Base64).
static QString opensslEncrypt(const QByteArray &plain, const QByteArray &key16, const QByteArray &iv16)
{
    QProcess p;
    // -K and -iv take hex digits, so the 16 raw bytes go in as 32 digits. -A keeps the Base64 on
    // one line; without it the 152 characters of the long row would be broken up and never compare
    // equal.
    p.start(QStringLiteral("openssl"), {QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
                                        QString::fromLatin1(key16.toHex()), QStringLiteral("-iv"),
                                        QString::fromLatin1(iv16.toHex()), QStringLiteral("-base64"), QStringLiteral("-A")});
    // The marker is not valid Base64, so the comparison fails and names the reason.
    if (!p.waitForStarted())
        return QStringLiteral("<openssl missing>");
    p.write(plain);
    // Closing the channel is openssl's end of input. Without it the process would go on waiting
    // for more text and waitForFinished would time out.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput().trimmed());
}

// Uses a new AESTools each time, so the chain starts at the given vector. Encrypt returns a heap
// string that the caller owns; the scoped pointer deletes it after the copy is made.
static QString encrypt(const QString &key, const QString &iv, const QString &text)
{
    AESTools aes(key, iv);
    QScopedPointer<QString> out(aes.Encrypt(&text));
    return *out;
}

class TestAesTools : public QObject
{
    Q_OBJECT
private slots:
    void againstOpenssl_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("iv");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("base64Length");
        // Text that fills its block still gets a whole block of padding: 16 + 16 = 32 bytes, and
        // Base64 makes 4 characters of every 3 bytes begun, 11 * 4 = 44.
        QTest::addRow("16 chars: two blocks") << "1234567890123456" << "abcdefghijklmnop" << "0123456789abcdef" << 44;
        // One padding byte completes the block: 16 bytes give 6 * 4 = 24 characters.
        QTest::addRow("15 chars: one block") << "1234567890123456" << "abcdefghijklmnop" << "0123456789abcde" << 24;
        QTest::addRow("empty: padding block") << "1234567890123456" << "abcdefghijklmnop" << "" << 24;
        // Two three-byte characters and "pw" are 8 bytes in UTF-8. One byte per character would
        // also fit one block and give 24, so only the openssl comparison shows a wrong encoding.
        QTest::addRow("utf8 text") << "8765432109876543" << "ZYXWVUTSRQPONMLK" << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81pw") << 24;
        // 100 bytes are padded to 112, which gives 38 * 4 = 152 characters.
        QTest::addRow("long text") << "1111222233334444" << "!\"#$%&'()*+,-./0" << QString(100, QLatin1Char('x')) << 152;
    }

    void againstOpenssl()
    {
        QFETCH(QString, key);
        QFETCH(QString, iv);
        QFETCH(QString, text);
        QFETCH(int, base64Length);
        const QString ours = encrypt(key, iv, text);
        QCOMPARE(ours.size(), base64Length);
        QCOMPARE(ours, opensslEncrypt(text.toUtf8(), key.toLatin1(), iv.toLatin1()));
    }

    void normalization_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("used");
        // Short text is repeated until 16 bytes are full: three times five, then one more "a".
        QTest::addRow("five repeated") << "abcde" << QByteArray("abcdeabcdeabcdea");
        QTest::addRow("twenty cut") << "abcdefghijklmnopqrst" << QByteArray("abcdefghijklmnop");
        QTest::addRow("exact") << "0123456789012345" << QByteArray("0123456789012345");
        QTest::addRow("one") << "z" << QByteArray(16, 'z');
    }

    void normalization()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, used);
        QCOMPARE(AESTools::normalize(text), used);
        // Key and initialisation vector are normalised independently.
        const QString ours = encrypt(text, QStringLiteral("iv"), QStringLiteral("secret"));
        QCOMPARE(ours, opensslEncrypt("secret", used, QByteArray("iviviviviviviviv")));
    }

    void freshObjectsRepeat()
    {
        const QString a = encrypt(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("same"));
        const QString b = encrypt(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("same"));
        QCOMPARE(a, b);
        // One object encrypting twice continues the chain: a different result.
        AESTools aes(QStringLiteral("k"), QStringLiteral("v"));
        const QString text = QStringLiteral("same");
        QScopedPointer<QString> first(aes.Encrypt(&text));
        QScopedPointer<QString> second(aes.Encrypt(&text));
        // The first call on a new object must equal the helper's result, which shows that the
        // difference below comes from the chain alone.
        QCOMPARE(*first, a);
        QVERIFY(*second != a);
    }

    void unconfiguredKeyGivesNothing()
    {
        // The shipped settings carry no key: nothing is encrypted under a made-up one.
        QVERIFY(AESTools::configuredKey().isEmpty());
        AESTools aes;
        const QString text = QStringLiteral("pw");
        QScopedPointer<QString> out(aes.Encrypt(&text));
        QVERIFY(out->isEmpty());
    }

    void decryptStripsPadding()
    {
        // One block that decrypts to "abc" followed by thirteen bytes 0x0d.
        const QByteArray key("1234567890123456");
        CRijndael c;
        c.MakeKey(key.constData(), CRijndael::sm_chain0, 16, 16);
        QByteArray plain("abc");
        // Each padding byte holds the number of padding bytes: 16 - 3 = 13 = 0x0d.
        plain.append(QByteArray(13, '\x0d'));
        char cipher[16];
        c.Encrypt(plain.constData(), cipher, 16, CRijndael::ECB);
        // The vector is sixteen '0' characters, bytes of 0x30. The block was made in ECB, so "abc"
        // comes back only if Decrypt does not mix the vector into the result.
        AESTools aes(QString::fromLatin1(key), QStringLiteral("0000000000000000"));
        const QString hex = QString::fromLatin1(QByteArray(cipher, 16).toHex());
        QScopedPointer<QString> out(aes.Decrypt(&hex));
        QCOMPARE(*out, QStringLiteral("abc"));
    }

    // FIPS-197 appendix C vectors.
    void fips197_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<int>("rounds");
        const QByteArray pt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        QTest::addRow("AES-128") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f") << pt
                                 << QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a") << 10;
        // The round count grows with the key: its length in 4-byte words plus 6, here 24 / 4 + 6 =
        // 12.
        QTest::addRow("AES-192") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f1011121314151617") << pt
                                 << QByteArray::fromHex("dda97ca4864cdfe06eaf70a0ec0d7191") << 12;
        QTest::addRow("AES-256") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f") << pt
                                 << QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089") << 14;
        QTest::addRow("AES-128 appendix B") << QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c")
                                            << QByteArray::fromHex("3243f6a8885a308d313198a2e0370734")
                                            << QByteArray::fromHex("3925841d02dc09fbdc118597196a0b32") << 10;
    }

    void fips197()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QFETCH(int, rounds);
        CRijndael c;
        c.MakeKey(key.constData(), CRijndael::sm_chain0, key.size(), 16);
        QCOMPARE(c.GetRounds(), rounds);
        char out[16];
        c.EncryptBlock(plain.constData(), out);
        QCOMPARE(QByteArray(out, 16).toHex(), cipher.toHex());
        char back[16];
        c.DecryptBlock(out, back);
        QCOMPARE(QByteArray(back, 16).toHex(), plain.toHex());
    }

    void largeBlocksRoundTrip_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("mode");
        // With larger blocks the longer of key and block sets the rounds: the 24-byte block gives
        // 24 / 4 + 6 = 12, though the key has only 16 bytes.
        QTest::addRow("16/24 cbc") << 16 << 24 << 12 << int(CRijndael::CBC);
        QTest::addRow("16/32 ecb") << 16 << 32 << 14 << int(CRijndael::ECB);
        QTest::addRow("24/24 cfb") << 24 << 24 << 12 << int(CRijndael::CFB);
        QTest::addRow("24/32 cbc") << 24 << 32 << 14 << int(CRijndael::CBC);
        QTest::addRow("32/24 ecb") << 32 << 24 << 14 << int(CRijndael::ECB);
        QTest::addRow("16/16 cfb") << 16 << 16 << 10 << int(CRijndael::CFB);
    }

    void largeBlocksRoundTrip()
    {
        QFETCH(int, keyLength);
        QFETCH(int, blockSize);
        QFETCH(int, rounds);
        QFETCH(int, mode);
        QByteArray key(keyLength, '\0');
        QByteArray chain(blockSize, '\0');
        for (int i = 0; i < keyLength; ++i)
            key[i] = char(i * 7 + 1);
        for (int i = 0; i < blockSize; ++i)
            chain[i] = char(255 - i);
        // Three whole blocks make the chain pass from block to block. As 13 is odd, i * 13 modulo
        // 256 does not repeat within the 96 bytes at most, so swapped or repeated blocks would
        // show.
        QByteArray plain(blockSize * 3, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 13);
        CRijndael enc;
        enc.MakeKey(key.constData(), chain.constData(), keyLength, blockSize);
        QCOMPARE(enc.GetRounds(), rounds);
        QCOMPARE(enc.GetBlockSize(), blockSize);
        QByteArray cipher(plain.size(), '\0');
        enc.Encrypt(plain.constData(), cipher.data(), size_t(plain.size()), mode);
        QVERIFY(cipher != plain);
        // Equal plain blocks give different cipher blocks in the chained modes only.
        CRijndael dec;
        dec.MakeKey(key.constData(), chain.constData(), keyLength, blockSize);
        QByteArray back(plain.size(), '\0');
        dec.Decrypt(cipher.constData(), back.data(), size_t(cipher.size()), mode);
        QCOMPARE(back.toHex(), plain.toHex());
    }

    void cbcMatchesOpensslThroughCipher()
    {
        const QByteArray key("abcdefghijklmnop"), iv("ponmlkjihgfedcba");
        CRijndael c;
        c.MakeKey(key.constData(), iv.constData(), 16, 16);
        QByteArray plain("exactly sixteen!");
        // The cipher is handed whole blocks, so the padding is added by hand: sixteen bytes of
        // 0x10 after a full block. openssl pads by itself and gets the bare text.
        plain.append(QByteArray(16, '\x10'));
        QByteArray out(plain.size(), '\0');
        c.Encrypt(plain.constData(), out.data(), size_t(plain.size()), CRijndael::CBC);
        QCOMPARE(QString::fromLatin1(out.toBase64()), opensslEncrypt("exactly sixteen!", key, iv));
    }

    void hex_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<int>("value");
        // A bad second digit leaves the first as it is: 4, not 0x40.
        QTest::addRow("4g") << QByteArray("4g") << 4;
        QTest::addRow("A0 upper case") << QByteArray("A0") << 0;
        QTest::addRow("ff") << QByteArray("ff") << 255;
        // A bad first digit gives 0 and the valid one after it does not count; upper case letters
        // are bad digits too.
        QTest::addRow("g4") << QByteArray("g4") << 0;
        QTest::addRow("0a") << QByteArray("0a") << 10;
    }

    void hex()
    {
        QFETCH(QByteArray, in);
        QFETCH(int, value);
        // 99 is none of the expected values, so a conversion that leaves the output unwritten
        // fails.
        unsigned char ch = 99;
        CRijndael::Hex2Char(in.constData(), ch);
        QCOMPARE(int(ch), value);
        char out[3];
        CRijndael::Char2Hex(0xab, out);
        QCOMPARE(QByteArray(out), QByteArray("ab"));
        const unsigned char bytes[] = {0x00, 0x7f, 0xff};
        // Two digits for each of the three bytes, plus the terminator that the QByteArray
        // constructor relies on.
        char hexOut[7];
        CRijndael::CharStr2HexStr(bytes, hexOut, 3);
        QCOMPARE(QByteArray(hexOut), QByteArray("007fff"));
        unsigned char back[3];
        CRijndael::HexStr2CharStr(hexOut, back, 3);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(back), 3), QByteArray(reinterpret_cast<const char *>(bytes), 3));
    }

    void padding()
    {
        std::string in("abc");
        char out[64];
        // Filling with 'x' makes the terminator behind the padded block, at out[16], provable.
        std::memset(out, 'x', sizeof out - 1);
        out[63] = 0;
        QCOMPARE(PaddingData2Block(in, out), 16);
        QCOMPARE(QByteArray(out, 16), QByteArray("abc") + QByteArray(13, '\x0d'));
        QCOMPARE(out[16], '\0');
    }
};

QTEST_GUILESS_MAIN(TestAesTools)
#include "tst_aestools.moc"
