#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kycommon_export.h"

// The Rijndael block cipher (AES for 16-byte blocks) with 16-, 24- and 32-byte keys
// and blocks, in the ECB, CBC and CFB modes.
class KYCOMMON_EXPORT CRijndael
{
public:
    enum { ECB = 0, CBC = 1, CFB = 2 };
    enum { DEFAULT_BLOCK_SIZE = 16, MAX_BLOCK_SIZE = 32, MAX_ROUNDS = 14, MAX_KC = 8, MAX_BC = 8 };

    CRijndael();
    virtual ~CRijndael();

    void MakeKey(const char *key, const char *chain, int keylength = DEFAULT_BLOCK_SIZE,
                 int blockSize = DEFAULT_BLOCK_SIZE);
    void EncryptBlock(const char *in, char *result);
    void DecryptBlock(const char *in, char *result);
    void Encrypt(const char *in, char *result, size_t n, int mode = ECB);
    void Decrypt(const char *in, char *result, size_t n, int mode = ECB);
    void Xor(char *buff, const char *chain);
    int GetKeyLength();
    int GetBlockSize();
    int GetRounds();
    void ResetChain();

    static void Char2Hex(unsigned char ch, char *out);
    static void Hex2Char(const char *in, unsigned char &ch);
    static void CharStr2HexStr(const unsigned char *in, char *out, int n);
    static void HexStr2CharStr(const char *in, unsigned char *out, int n);

    // The string encryptor: keyed from the configured 48-digit key and 16-character
    // chain texts (settings "Crypto"/"stringKey" and "Crypto"/"stringChain").
    static bool InitKeyIv(CRijndael &cipher);
    static void EncryptString(std::string &in, std::string &out);

    static const char *sm_szErrorMsg1;
    static const char *sm_szErrorMsg2;
    static const char sm_chain0[MAX_BLOCK_SIZE];

private:
    void DefEncryptBlock(const char *in, char *result);
    void DefDecryptBlock(const char *in, char *result);
    bool keyed() const;

    bool m_bKeyInit = false;
    uint32_t m_Ke[MAX_ROUNDS + 1][MAX_BC] = {};
    uint32_t m_Kd[MAX_ROUNDS + 1][MAX_BC] = {};
    int m_keylength = 0;
    int m_blockSize = 0;
    int m_iROUNDS = 0;
    char m_chain0[MAX_BLOCK_SIZE] = {};
    char m_chain[MAX_BLOCK_SIZE] = {};
};

// Pads in (up to its first NUL) to whole 16-byte blocks by the PKCS#7 rule into out,
// NUL-terminated; returns the padded length.
KYCOMMON_EXPORT int PaddingData2Block(std::string &in, char *out);
