/*
 * Turns text into Base64 AES cipher text, and hexadecimal cipher text back into text, through one
 * process-wide cipher. The constructor brings key and vector to 16 bytes and keys that cipher;
 * without both, Encrypt() and Decrypt() return a new empty string. Results are heap objects the
 * caller deletes.
 */
#include "aestools.h"

#include <QByteArray>
#include <QDebug>

#include "kyoption.h"
#include "rijndael.h"

namespace {

CRijndael *rigndael()
{
    static CRijndael cipher;
    return &cipher;
}

constexpr int kBlock = 16;

} // namespace

QString AESTools::configuredKey()
{
    return KyOption::settings()->getOption(QStringLiteral("Crypto"), QStringLiteral("aesKey"), QString()).toString();
}

QString AESTools::configuredIv()
{
    return KyOption::settings()->getOption(QStringLiteral("Crypto"), QStringLiteral("aesIv"), QString()).toString();
}

QByteArray AESTools::normalize(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (bytes.size() == kBlock || bytes.isEmpty())
        return bytes;
    QByteArray out(kBlock, '\0');
    // Shorter text is repeated and longer text is cut to its first 16 bytes: "abc" becomes
    // "abcabcabcabcabca".
    for (int i = 0; i < kBlock; ++i)
        out[i] = bytes.at(i % bytes.size());
    return out;
}

AESTools::AESTools(const QString &key, const QString &iv)
{
    const QByteArray k = normalize(key);
    const QByteArray v = normalize(iv);
    // normalize() returns either 16 bytes or none, so this catches an empty text.
    if (k.size() != kBlock || v.size() != kBlock) {
        qWarning() << "AESTools: the encryption key or initialisation vector is not configured";
        return;
    }
    rigndael()->MakeKey(k.constData(), v.constData(), kBlock, kBlock);
    m_keyed = true;
}

AESTools::~AESTools() = default;

QString *AESTools::Encrypt(const QString *text)
{
    if (!m_keyed || !text)
        return new QString;
    QByteArray data = text->toLocal8Bit();
    // Between 1 and 16 bytes: 20 bytes of text get 12 bytes of value 12, and 16 bytes get a full
    // extra block.
    const int pad = kBlock - data.size() % kBlock;
    data.append(QByteArray(pad, char(pad)));
    QByteArray out(data.size(), '\0');
    rigndael()->Encrypt(data.constData(), out.data(), size_t(data.size()), CRijndael::CBC);
    // Overwrites the local plain text copy before its memory is released.
    data.fill('\0');
    return new QString(QString::fromLatin1(out.toBase64()));
}

QString *AESTools::Decrypt(const QString *text)
{
    if (!m_keyed || !text)
        return new QString;
    const QByteArray in = QByteArray::fromHex(text->toLocal8Bit());
    // Drops an incomplete last block: 37 bytes give 32.
    const int whole = in.size() - in.size() % kBlock;
    if (whole <= 0)
        return new QString;
    QByteArray out(whole, '\0');
    rigndael()->Decrypt(in.constData(), out.data(), size_t(whole), CRijndael::ECB);
    int end = out.size();
    while (end > 0 && static_cast<unsigned char>(out.at(end - 1)) <= 16)
        --end;
    out.truncate(end);
    return new QString(QString::fromLocal8Bit(out));
}
