#pragma once

#include <openssl/rand.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

namespace sio {
namespace detail {

// Random source of the WebSocket frame masking keys (and of the handshake key).
// websocketpp's default draws every key from std::random_device, one system call
// each; this one takes the bytes from OpenSSL's generator (a DRBG seeded and
// reseeded by the operating system) a block at a time, and hands them out under
// the endpoint's lock. Same interface as websocketpp's random policies.
template <typename int_type, typename concurrency>
class masking_key_generator
{
public:
    typedef typename concurrency::scoped_lock_type scoped_lock_type;
    typedef typename concurrency::mutex_type mutex_type;

    masking_key_generator() = default;
    masking_key_generator(const masking_key_generator &) = delete;
    masking_key_generator &operator=(const masking_key_generator &) = delete;

    int_type operator()()
    {
        scoped_lock_type guard(m_lock);
        if (m_next + sizeof(int_type) > sizeof m_block)
            refill();
        int_type value;
        std::memcpy(&value, m_block + m_next, sizeof value);
        // Spent bytes are wiped so that a later memory dump does not hold old keys.
        std::memset(m_block + m_next, 0, sizeof value);
        m_next += sizeof value;
        return value;
    }

private:
    void refill()
    {
        if (RAND_bytes(m_block, static_cast<int>(sizeof m_block)) != 1) {
            // OpenSSL could not seed itself: fall back to the system's device.
            std::random_device device;
            for (std::size_t i = 0; i < sizeof m_block; i += sizeof(unsigned)) {
                const unsigned v = device();
                std::memcpy(m_block + i, &v, sizeof v);
            }
        }
        m_next = 0;
    }

    static constexpr std::size_t kBlockBytes = 4096;
    unsigned char m_block[kBlockBytes] = {};
    std::size_t m_next = kBlockBytes;
    mutex_type m_lock;
};

} // namespace detail
} // namespace sio
