#pragma once

#include <QString>

#include "kycommon_export.h"

// AES-128-CBC with PKCS#7 padding and Base64 text, under the key and initialisation
// vector shared with the service (settings "Crypto"/"aesKey" and "Crypto"/"aesIv").
// Every construction rekeys the one process-wide cipher and restarts its chain, so
// construct a fresh AESTools right before each encryption (GUI thread only).
class KYCOMMON_EXPORT AESTools
{
public:
    explicit AESTools(const QString &key = configuredKey(), const QString &iv = configuredIv());
    ~AESTools();

    // Base64 of the cipher text; the caller owns the result. An empty result means no
    // key is configured.
    QString *Encrypt(const QString *text);
    // Hexadecimal input decrypted in ECB mode, trailing padding removed.
    QString *Decrypt(const QString *text);

    static QString configuredKey();
    static QString configuredIv();
    // The 16 bytes a key or initialisation vector text is used as.
    static QByteArray normalize(const QString &text);

private:
    bool m_keyed = false;
};
