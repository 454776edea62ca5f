/*
 * Implements the Rijndael cipher, its chained modes and a small string encryptor on top. All
 * lookup tables are computed from field arithmetic on first use and are then shared read-only by
 * every cipher object. MakeKey has to succeed first: it fixes the sizes, the round count and both
 * key schedules, and until then the block and mode calls only log and return. Encrypt and Decrypt
 * split data into blocks and pass them to the block functions, which use word tables for 16-byte
 * blocks and byte-wise steps for larger ones. CBC and CFB carry state in m_chain from block to
 * block and from call to call.
 */
#include "rijndael.h"

#include <QDebug>
#include <QString>
#include <algorithm>
#include <cstring>

#include "kyoption.h"

namespace {

// Multiplication in GF(2^8) with the Rijndael polynomial.
uint8_t gmul(uint8_t a, uint8_t b)
{
    // Shift-and-add: a is doubled for every bit of b and added (XOR) where the bit is set. When
    // doubling pushes out the top bit, 0x1b folds it back into 8 bits. Example: gmul(0x80, 2)
    // doubles 0x80 to 0x00, folds it to 0x1b and returns 0x1b.
    uint8_t p = 0;
    while (b) {
        if (b & 1)
            p ^= a;
        const bool hi = a & 0x80;
        a = uint8_t(a << 1);
        if (hi)
            a ^= 0x1b;
        b >>= 1;
    }
    return p;
}

// Square-and-multiply over the bits of 254. Zero has no inverse and is mapped to 0, which the
// S-box construction relies on.
uint8_t ginv(uint8_t a)
{
    if (!a)
        return 0;
    // a^254 is the inverse in GF(2^8).
    uint8_t r = 1;
    uint8_t base = a;
    int e = 254;
    while (e) {
        if (e & 1)
            r = gmul(r, base);
        base = gmul(base, base);
        e >>= 1;
    }
    return r;
}

// s must lie in 1 to 7. x is widened to int before the shift, so the cast is what drops the bits
// that moved past bit 7.
uint8_t rotl8(uint8_t x, int s)
{
    return uint8_t((x << s) | (x >> (8 - s)));
}

uint32_t ror32(uint32_t x, int s)
{
    s &= 31;
    // A rotation by 0 is returned directly, because shifting a 32-bit value by 32 is undefined.
    return s == 0 ? x : (x >> s) | (x << (32 - s));
}

// The S-box, its inverse, the round lookup tables and the round constants,
// derived once from the field arithmetic that defines them.
struct Tables
{
    uint8_t S[256];
    uint8_t Si[256];
    // Te[k] and Td[k] hold the contribution of a byte in row k to a whole output column, with
    // substitution and column mixing already combined.
    uint32_t Te[4][256];
    uint32_t Td[4][256];
    // MakeKey reads at most index 28: a 16-byte key with 32-byte blocks expands to 120 words, and
    // 119 / 4 - 1 = 28.
    uint8_t rcon[30];

    Tables()
    {
        // This loop must finish before the next one starts, since Si is filled in the order of the
        // S values, not of i. Example: i = 0 has b = 0, so S[0] = 0x63 and Si[0x63] = 0; i = 1
        // gives 0x1f ^ 0x63 = 0x7c.
        for (int i = 0; i < 256; ++i) {
            const uint8_t b = ginv(uint8_t(i));
            const uint8_t s = uint8_t(b ^ rotl8(b, 1) ^ rotl8(b, 2) ^ rotl8(b, 3) ^ rotl8(b, 4) ^ 0x63);
            S[i] = s;
            Si[s] = uint8_t(i);
        }
        for (int i = 0; i < 256; ++i) {
            const uint8_t s = S[i];
            // The column is packed with row 0 in the top byte, as load32 does. For i = 0, s = 0x63
            // gives e = 0xc66363a5, and Te[1][0] is that value rotated right by one byte,
            // 0xa5c66363.
            const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
            const uint8_t si = Si[i];
            const uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16)
                | (uint32_t(gmul(si, 13)) << 8) | gmul(si, 11);
            for (int k = 0; k < 4; ++k) {
                Te[k][i] = ror32(e, 8 * k);
                Td[k][i] = ror32(d, 8 * k);
            }
        }
        // Successive powers of 2 in the field: 1, 2, 4 and so on up to 0x80, then 0x1b and 0x36
        // once the reduction sets in.
        uint8_t r = 1;
        for (uint8_t &c : rcon) {
            c = r;
            r = gmul(r, 2);
        }
    }
};

const Tables &tables()
{
    // Built on the first call; the language makes this initialization thread-safe, and nothing
    // changes the tables afterwards.
    static const Tables t;
    return t;
}

// Row-shift offsets per block size (4, 6 or 8 columns), rows 1 to 3.
int shiftOffset(int bc, int row)
{
    // Four and six columns share the same offsets; with eight columns rows 2 and 3 move by 3 and 4
    // instead.
    static const int offsets[3][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 3, 4}};
    const int which = bc == 4 ? 0 : (bc == 6 ? 1 : 2);
    return offsets[which][row];
}

uint32_t load32(const unsigned char *p)
{
    // Big-endian on any host, so row 0 of a column is the top byte. The table lookups and store32
    // depend on this order.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void store32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t subWord(uint32_t w)
{
    // Substitutes each byte in its place; the key expansion does any rotation before calling this.
    const uint8_t *S = tables().S;
    return (uint32_t(S[w >> 24]) << 24) | (uint32_t(S[(w >> 16) & 0xff]) << 16)
        | (uint32_t(S[(w >> 8) & 0xff]) << 8) | S[w & 0xff];
}

uint32_t invMixWord(uint32_t w)
{
    // Td includes the inverse S-box, so passing each byte through S first cancels it and leaves
    // only the inverse column mixing.
    const Tables &t = tables();
    return t.Td[0][t.S[w >> 24]] ^ t.Td[1][t.S[(w >> 16) & 0xff]] ^ t.Td[2][t.S[(w >> 8) & 0xff]]
        ^ t.Td[3][t.S[w & 0xff]];
}

} // namespace

const char *CRijndael::sm_szErrorMsg1 = "Object not Initialized";
const char *CRijndael::sm_szErrorMsg2 = "Data not multiple of Block Size";
const char CRijndael::sm_chain0[CRijndael::MAX_BLOCK_SIZE] = {};

CRijndael::CRijndael() = default;
CRijndael::~CRijndael() = default;

bool CRijndael::keyed() const
{
    if (!m_bKeyInit)
        qDebug() << sm_szErrorMsg1;
    return m_bKeyInit;
}

// A rejected argument returns before any member is touched, so an earlier key stays in force. key
// must supply keylength bytes and chain, if given, blockSize bytes; a null chain selects
// sm_chain0.
void CRijndael::MakeKey(const char *key, const char *chain, int keylength, int blockSize)
{
    if (!key) {
        qDebug() << "Empty key";
        return;
    }
    if (keylength != 16 && keylength != 24 && keylength != 32) {
        qDebug() << "Incorrect key length";
        return;
    }
    if (blockSize != 16 && blockSize != 24 && blockSize != 32) {
        qDebug() << "Incorrect block length";
        return;
    }
    m_keylength = keylength;
    m_blockSize = blockSize;
    std::memcpy(m_chain0, chain ? chain : sm_chain0, size_t(blockSize));
    // m_chain0 keeps the starting value for ResetChain, while m_chain advances with the data.
    std::memcpy(m_chain, m_chain0, size_t(blockSize));

    // The round count is the larger of key and block size in words, plus 6: a 24-byte key with
    // 16-byte blocks gives 6 + 6 = 12.
    if (keylength == 16)
        m_iROUNDS = blockSize == 16 ? 10 : (blockSize == 24 ? 12 : 14);
    else if (keylength == 24)
        m_iROUNDS = blockSize == 32 ? 14 : 12;
    else
        m_iROUNDS = 14;

    const int bc = blockSize / 4;
    const int kc = keylength / 4;
    // One block-sized round key for the initial XOR plus one per round, at most 15 * 8 = 120
    // words, which is the capacity of w.
    const int total = (m_iROUNDS + 1) * bc;
    uint32_t w[(MAX_ROUNDS + 1) * MAX_BC];
    for (int i = 0; i < kc; ++i)
        w[i] = load32(reinterpret_cast<const unsigned char *>(key) + 4 * i);
    for (int i = kc; i < total; ++i) {
        uint32_t temp = w[i - 1];
        // The first word of each key-length group is rotated left by one byte, substituted and
        // combined with a round constant. Keys of 8 words get an extra substitution halfway: for
        // kc = 8, i = 8 takes the first branch and i = 12 the second.
        if (i % kc == 0)
            temp = subWord((temp << 8) | (temp >> 24)) ^ (uint32_t(tables().rcon[i / kc - 1]) << 24);
        else if (kc > 6 && i % kc == 4)
            temp = subWord(temp);
        w[i] = w[i - kc] ^ temp;
    }
    for (int r = 0; r <= m_iROUNDS; ++r) {
        for (int j = 0; j < bc; ++j) {
            m_Ke[r][j] = w[r * bc + j];
            // The decryption schedule runs the rounds backwards, with the inverse
            // column mixing folded into the middle rounds.
            const uint32_t k = w[(m_iROUNDS - r) * bc + j];
            // The first and last decryption keys stay plain, because no inverse column mixing lies
            // between them and the data in DefDecryptBlock.
            m_Kd[r][j] = (r == 0 || r == m_iROUNDS) ? k : invMixWord(k);
        }
    }
    m_bKeyInit = true;
}

// Table version for 16-byte blocks; the caller has checked that a key is set. All input is loaded
// before anything is stored, so in and result may be the same buffer.
void CRijndael::DefEncryptBlock(const char *in, char *result)
{
    const Tables &t = tables();
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    uint32_t s0 = load32(p) ^ m_Ke[0][0];
    uint32_t s1 = load32(p + 4) ^ m_Ke[0][1];
    uint32_t s2 = load32(p + 8) ^ m_Ke[0][2];
    uint32_t s3 = load32(p + 12) ^ m_Ke[0][3];
    for (int r = 1; r < m_iROUNDS; ++r) {
        // Row k of output column j comes from input column j + k modulo 4, which is the row shift.
        // The four new words go through t0 to t3 because each of them needs the old state.
        const uint32_t t0 = t.Te[0][s0 >> 24] ^ t.Te[1][(s1 >> 16) & 0xff] ^ t.Te[2][(s2 >> 8) & 0xff] ^ t.Te[3][s3 & 0xff] ^ m_Ke[r][0];
        const uint32_t t1 = t.Te[0][s1 >> 24] ^ t.Te[1][(s2 >> 16) & 0xff] ^ t.Te[2][(s3 >> 8) & 0xff] ^ t.Te[3][s0 & 0xff] ^ m_Ke[r][1];
        const uint32_t t2 = t.Te[0][s2 >> 24] ^ t.Te[1][(s3 >> 16) & 0xff] ^ t.Te[2][(s0 >> 8) & 0xff] ^ t.Te[3][s1 & 0xff] ^ m_Ke[r][2];
        const uint32_t t3 = t.Te[0][s3 >> 24] ^ t.Te[1][(s0 >> 16) & 0xff] ^ t.Te[2][(s1 >> 8) & 0xff] ^ t.Te[3][s2 & 0xff] ^ m_Ke[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no column mixing, so it uses the bare S-box instead of Te.
    const uint8_t *S = t.S;
    const int R = m_iROUNDS;
    auto *o = reinterpret_cast<unsigned char *>(result);
    store32(o, ((uint32_t(S[s0 >> 24]) << 24) | (uint32_t(S[(s1 >> 16) & 0xff]) << 16) | (uint32_t(S[(s2 >> 8) & 0xff]) << 8) | S[s3 & 0xff]) ^ m_Ke[R][0]);
    store32(o + 4, ((uint32_t(S[s1 >> 24]) << 24) | (uint32_t(S[(s2 >> 16) & 0xff]) << 16) | (uint32_t(S[(s3 >> 8) & 0xff]) << 8) | S[s0 & 0xff]) ^ m_Ke[R][1]);
    store32(o + 8, ((uint32_t(S[s2 >> 24]) << 24) | (uint32_t(S[(s3 >> 16) & 0xff]) << 16) | (uint32_t(S[(s0 >> 8) & 0xff]) << 8) | S[s1 & 0xff]) ^ m_Ke[R][2]);
    store32(o + 12, ((uint32_t(S[s3 >> 24]) << 24) | (uint32_t(S[(s0 >> 16) & 0xff]) << 16) | (uint32_t(S[(s1 >> 8) & 0xff]) << 8) | S[s2 & 0xff]) ^ m_Ke[R][3]);
}

// Mirrors DefEncryptBlock with m_Kd, whose rounds are already in reverse order. Rows shift the
// other way, so column 0 takes its row 1 byte from s3 rather than s1.
void CRijndael::DefDecryptBlock(const char *in, char *result)
{
    const Tables &t = tables();
    const auto *p = reinterpret_cast<const unsigned char *>(in);
    uint32_t s0 = load32(p) ^ m_Kd[0][0];
    uint32_t s1 = load32(p + 4) ^ m_Kd[0][1];
    uint32_t s2 = load32(p + 8) ^ m_Kd[0][2];
    uint32_t s3 = load32(p + 12) ^ m_Kd[0][3];
    for (int r = 1; r < m_iROUNDS; ++r) {
        const uint32_t t0 = t.Td[0][s0 >> 24] ^ t.Td[1][(s3 >> 16) & 0xff] ^ t.Td[2][(s2 >> 8) & 0xff] ^ t.Td[3][s1 & 0xff] ^ m_Kd[r][0];
        const uint32_t t1 = t.Td[0][s1 >> 24] ^ t.Td[1][(s0 >> 16) & 0xff] ^ t.Td[2][(s3 >> 8) & 0xff] ^ t.Td[3][s2 & 0xff] ^ m_Kd[r][1];
        const uint32_t t2 = t.Td[0][s2 >> 24] ^ t.Td[1][(s1 >> 16) & 0xff] ^ t.Td[2][(s0 >> 8) & 0xff] ^ t.Td[3][s3 & 0xff] ^ m_Kd[r][2];
        const uint32_t t3 = t.Td[0][s3 >> 24] ^ t.Td[1][(s2 >> 16) & 0xff] ^ t.Td[2][(s1 >> 8) & 0xff] ^ t.Td[3][s0 & 0xff] ^ m_Kd[r][3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint8_t *Si = t.Si;
    const int R = m_iROUNDS;
    auto *o = reinterpret_cast<unsigned char *>(result);
    store32(o, ((uint32_t(Si[s0 >> 24]) << 24) | (uint32_t(Si[(s3 >> 16) & 0xff]) << 16) | (uint32_t(Si[(s2 >> 8) & 0xff]) << 8) | Si[s1 & 0xff]) ^ m_Kd[R][0]);
    store32(o + 4, ((uint32_t(Si[s1 >> 24]) << 24) | (uint32_t(Si[(s0 >> 16) & 0xff]) << 16) | (uint32_t(Si[(s3 >> 8) & 0xff]) << 8) | Si[s2 & 0xff]) ^ m_Kd[R][1]);
    store32(o + 8, ((uint32_t(Si[s2 >> 24]) << 24) | (uint32_t(Si[(s1 >> 16) & 0xff]) << 16) | (uint32_t(Si[(s0 >> 8) & 0xff]) << 8) | Si[s3 & 0xff]) ^ m_Kd[R][2]);
    store32(o + 12, ((uint32_t(Si[s3 >> 24]) << 24) | (uint32_t(Si[(s2 >> 16) & 0xff]) << 16) | (uint32_t(Si[(s1 >> 8) & 0xff]) << 8) | Si[s0 & 0xff]) ^ m_Kd[R][3]);
}

void CRijndael::EncryptBlock(const char *in, char *result)
{
    if (!keyed())
        return;
    if (m_blockSize == DEFAULT_BLOCK_SIZE) {
        DefEncryptBlock(in, result);
        return;
    }
    // General Rijndael path for 24- and 32-byte blocks, column by column.
    const Tables &t = tables();
    const int bc = m_blockSize / 4;
    // Working in a local state and copying out at the end lets in and result be the same buffer.
    unsigned char s[MAX_BLOCK_SIZE];
    unsigned char tmp[MAX_BLOCK_SIZE];
    for (int j = 0; j < bc; ++j)
        store32(s + 4 * j, load32(reinterpret_cast<const unsigned char *>(in) + 4 * j) ^ m_Ke[0][j]);
    for (int r = 1; r <= m_iROUNDS; ++r) {
        // SubBytes and ShiftRows: byte (row, column c) takes the byte of column c + shift.
        for (int c = 0; c < bc; ++c)
            for (int row = 0; row < 4; ++row)
                tmp[4 * c + row] = t.S[s[4 * ((c + shiftOffset(bc, row)) % bc) + row]];
        for (int c = 0; c < bc; ++c) {
            uint32_t col;
            // Middle rounds multiply the column by the 2, 3, 1, 1 matrix; the last round skips the
            // mixing, as DefEncryptBlock does.
            if (r < m_iROUNDS) {
                const uint8_t a0 = tmp[4 * c], a1 = tmp[4 * c + 1], a2 = tmp[4 * c + 2], a3 = tmp[4 * c + 3];
                col = (uint32_t(gmul(a0, 2) ^ gmul(a1, 3) ^ a2 ^ a3) << 24)
                    | (uint32_t(a0 ^ gmul(a1, 2) ^ gmul(a2, 3) ^ a3) << 16)
                    | (uint32_t(a0 ^ a1 ^ gmul(a2, 2) ^ gmul(a3, 3)) << 8)
                    | uint32_t(gmul(a0, 3) ^ a1 ^ a2 ^ gmul(a3, 2));
            } else {
                col = load32(tmp + 4 * c);
            }
            store32(s + 4 * c, col ^ m_Ke[r][c]);
        }
    }
    std::memcpy(result, s, size_t(m_blockSize));
}

void CRijndael::DecryptBlock(const char *in, char *result)
{
    if (!keyed())
        return;
    if (m_blockSize == DEFAULT_BLOCK_SIZE) {
        DefDecryptBlock(in, result);
        return;
    }
    // Unlike DefDecryptBlock this path uses m_Ke, so the round key is removed before the inverse
    // mixing and needs no transformation of its own.
    const Tables &t = tables();
    const int bc = m_blockSize / 4;
    unsigned char s[MAX_BLOCK_SIZE];
    unsigned char tmp[MAX_BLOCK_SIZE];
    // Straight inverse cipher with the plain round keys, last round first.
    for (int j = 0; j < bc; ++j)
        store32(s + 4 * j, load32(reinterpret_cast<const unsigned char *>(in) + 4 * j) ^ m_Ke[m_iROUNDS][j]);
    for (int r = m_iROUNDS - 1; r >= 0; --r) {
        // Undoes the row shift by scattering: the byte at column c goes back to column c + shift,
        // the place EncryptBlock took it from.
        for (int c = 0; c < bc; ++c)
            for (int row = 0; row < 4; ++row)
                tmp[4 * ((c + shiftOffset(bc, row)) % bc) + row] = t.Si[s[4 * c + row]];
        for (int c = 0; c < bc; ++c) {
            const uint32_t col = load32(tmp + 4 * c) ^ m_Ke[r][c];
            // Round key 0 was applied before the first encryption round, so no column mixing has
            // to be undone after it.
            if (r > 0) {
                const uint8_t a0 = uint8_t(col >> 24), a1 = uint8_t(col >> 16), a2 = uint8_t(col >> 8), a3 = uint8_t(col);
                s[4 * c] = gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9);
                s[4 * c + 1] = gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13);
                s[4 * c + 2] = gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11);
                s[4 * c + 3] = gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14);
            } else {
                store32(s + 4 * c, col);
            }
        }
    }
    std::memcpy(result, s, size_t(m_blockSize));
}

// Changes buff in place over one block; both buffers need m_blockSize bytes.
void CRijndael::Xor(char *buff, const char *chain)
{
    if (!keyed())
        return;
    for (int i = 0; i < m_blockSize; ++i)
        buff[i] ^= chain[i];
}

void CRijndael::Encrypt(const char *in, char *result, size_t n, int mode)
{
    if (!keyed())
        return;
    const size_t b = size_t(m_blockSize);
    // A bad length is only logged. Whole blocks are still processed: n = 40 with 16-byte blocks
    // handles 32 bytes and leaves the last 8 output bytes unwritten.
    if (n == 0 || n % b != 0)
        qDebug() << sm_szErrorMsg2;
    const size_t blocks = n / b;
    for (size_t i = 0; i < blocks; ++i) {
        const char *pin = in + i * b;
        char *pout = result + i * b;
        // In CBC the plaintext is mixed into m_chain, which is then encrypted, and the ciphertext
        // becomes the next chain value. Since m_chain outlives the call, consecutive calls
        // continue one stream until ResetChain or MakeKey.
        if (mode == CBC) {
            Xor(m_chain, pin);
            EncryptBlock(m_chain, pout);
            std::memcpy(m_chain, pout, b);
        } else if (mode == CFB) {
            char k[MAX_BLOCK_SIZE];
            // CFB encrypts the chain value to get a key stream and XORs it with the data.
            EncryptBlock(m_chain, k);
            for (size_t j = 0; j < b; ++j)
                pout[j] = char(k[j] ^ pin[j]);
            std::memcpy(m_chain, pout, b);
        } else {
            EncryptBlock(pin, pout);
        }
    }
}

void CRijndael::Decrypt(const char *in, char *result, size_t n, int mode)
{
    if (!keyed())
        return;
    const size_t b = size_t(m_blockSize);
    if (n == 0 || n % b != 0)
        qDebug() << sm_szErrorMsg2;
    const size_t blocks = n / b;
    for (size_t i = 0; i < blocks; ++i) {
        const char *pin = in + i * b;
        char *pout = result + i * b;
        if (mode == CBC) {
            char cipher[MAX_BLOCK_SIZE];
            // The ciphertext is saved first because pout may overwrite it when decrypting in
            // place, and it is needed as the next chain value.
            std::memcpy(cipher, pin, b);
            DecryptBlock(cipher, pout);
            Xor(pout, m_chain);
            std::memcpy(m_chain, cipher, b);
        } else if (mode == CFB) {
            char k[MAX_BLOCK_SIZE];
            char cipher[MAX_BLOCK_SIZE];
            std::memcpy(cipher, pin, b);
            // CFB decryption also runs the cipher forwards, since both sides must produce the same
            // key stream.
            EncryptBlock(m_chain, k);
            for (size_t j = 0; j < b; ++j)
                pout[j] = char(k[j] ^ cipher[j]);
            std::memcpy(m_chain, cipher, b);
        } else {
            DecryptBlock(pin, pout);
        }
    }
}

int CRijndael::GetKeyLength()
{
    // Without a key the size getters log the error and return 0.
    return keyed() ? m_keylength : 0;
}

int CRijndael::GetBlockSize()
{
    return keyed() ? m_blockSize : 0;
}

int CRijndael::GetRounds()
{
    return keyed() ? m_iROUNDS : 0;
}

void CRijndael::ResetChain()
{
    // Returns to the chain value given to MakeKey. Call it between encrypting and decrypting with
    // one object, or the chained modes start from the wrong value.
    std::memcpy(m_chain, m_chain0, size_t(MAX_BLOCK_SIZE));
}

void CRijndael::Char2Hex(unsigned char ch, char *out)
{
    static const char digits[] = "0123456789abcdef";
    // out needs three bytes: two lower-case digits, high half first, and the terminator.
    out[0] = digits[ch >> 4];
    out[1] = digits[ch & 0x0f];
    out[2] = 0;
}

void CRijndael::Hex2Char(const char *in, unsigned char &ch)
{
    // Accepts the lower-case digits that Char2Hex writes and stops at any other character, keeping
    // what was read so far. Example: "4f" gives 4, then 4 * 16 + 15 = 79.
    ch = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = in[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return;
        ch = static_cast<unsigned char>((ch << 4) + v);
    }
}

void CRijndael::CharStr2HexStr(const unsigned char *in, char *out, int n)
{
    // Each call also writes a terminator that the next pair overwrites, so out needs 2 * n + 1
    // bytes.
    for (int i = 0; i < n; ++i)
        Char2Hex(in[i], out + 2 * i);
    out[2 * n] = 0;
}

void CRijndael::HexStr2CharStr(const char *in, unsigned char *out, int n)
{
    // Reads 2 * n characters without looking for a terminator, so the caller must check the
    // length, as InitKeyIv does.
    for (int i = 0; i < n; ++i)
        Hex2Char(in + 2 * i, out[i]);
}

bool CRijndael::InitKeyIv(CRijndael &cipher)
{
    const QByteArray keyHex = KyOption::settings()->getOption(QStringLiteral("Crypto"), QStringLiteral("stringKey"), QString()).toString().toLatin1();
    const QByteArray chain = KyOption::settings()->getOption(QStringLiteral("Crypto"), QStringLiteral("stringChain"), QString()).toString().toLatin1();
    // The key text is 48 hex digits for 24 bytes, whereas the chain text is used directly as 16
    // raw bytes. Other lengths leave the cipher without a key.
    if (keyHex.size() != 48 || chain.size() != 16) {
        qWarning() << "string encryption key is not configured";
        return false;
    }
    unsigned char key[24];
    HexStr2CharStr(keyHex.constData(), key, 24);
    cipher.MakeKey(reinterpret_cast<const char *>(key), chain.constData(), 24, 16);
    return true;
}

void CRijndael::EncryptString(std::string &in, std::string &out)
{
    out.clear();
    // Text is cut at the first NUL or after 143 bytes. 143 bytes pad to 144, so the padded data
    // and its terminator fit in 160 bytes and the 288 digits fit in hex.
    std::string plain(in.c_str(), std::min<size_t>(std::strlen(in.c_str()), 143));
    // Must start zeroed, because PaddingData2Block measures the old content of its output buffer
    // with strlen.
    char padded[160] = {};
    const int len = PaddingData2Block(plain, padded);
    CRijndael cipher;
    // On failure out stays empty, which is how the caller can tell.
    if (!InitKeyIv(cipher))
        return;
    char encrypted[160] = {};
    cipher.Encrypt(padded, encrypted, size_t(len), CBC);
    char hex[2 * 160 + 1] = {};
    CharStr2HexStr(reinterpret_cast<unsigned char *>(encrypted), hex, len);
    out.assign(hex);
    std::memset(&plain[0], 0, plain.size());
    std::memset(padded, 0, sizeof padded);
}

int PaddingData2Block(std::string &in, char *out)
{
    const size_t len = std::strlen(in.c_str());
    std::memset(out, 0, std::strlen(out));
    std::memcpy(out, in.c_str(), len);
    // Always 1 to 16, so a full last block gains another one: length 5 gets 11 bytes of value 11,
    // length 16 grows to 32. out needs room for the padded length plus a terminator.
    const size_t pad = 16 - len % 16;
    std::memset(out + len, int(pad), pad);
    out[len + pad] = 0;
    return int(len + pad);
}
