#include "base/Sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define AGREGAR_SHA_EXTENSIONS 1
#endif

namespace agregar {
namespace {

constexpr std::array<quint32, 64> kRound = {
    0x428a2f98,
    0x71374491,
    0xb5c0fbcf,
    0xe9b5dba5,
    0x3956c25b,
    0x59f111f1,
    0x923f82a4,
    0xab1c5ed5,
    0xd807aa98,
    0x12835b01,
    0x243185be,
    0x550c7dc3,
    0x72be5d74,
    0x80deb1fe,
    0x9bdc06a7,
    0xc19bf174,
    0xe49b69c1,
    0xefbe4786,
    0x0fc19dc6,
    0x240ca1cc,
    0x2de92c6f,
    0x4a7484aa,
    0x5cb0a9dc,
    0x76f988da,
    0x983e5152,
    0xa831c66d,
    0xb00327c8,
    0xbf597fc7,
    0xc6e00bf3,
    0xd5a79147,
    0x06ca6351,
    0x14292967,
    0x27b70a85,
    0x2e1b2138,
    0x4d2c6dfc,
    0x53380d13,
    0x650a7354,
    0x766a0abb,
    0x81c2c92e,
    0x92722c85,
    0xa2bfe8a1,
    0xa81a664b,
    0xc24b8b70,
    0xc76c51a3,
    0xd192e819,
    0xd6990624,
    0xf40e3585,
    0x106aa070,
    0x19a4c116,
    0x1e376c08,
    0x2748774c,
    0x34b0bcb5,
    0x391c0cb3,
    0x4ed8aa4a,
    0x5b9cca4f,
    0x682e6ff3,
    0x748f82ee,
    0x78a5636f,
    0x84c87814,
    0x8cc70208,
    0x90befffa,
    0xa4506ceb,
    0xbef9a3f7,
    0xc67178f2,
};

constexpr quint32 rotr(quint32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

void compressPortable(std::array<quint32, 8> &state, const unsigned char *data, qsizetype blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        std::array<quint32, 64> w;
        for (int i = 0; i < 16; ++i)
            w[i] = quint32(data[4 * i]) << 24 | quint32(data[4 * i + 1]) << 16 | quint32(data[4 * i + 2]) << 8
                | quint32(data[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const quint32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const quint32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        quint32 a = state[0], b = state[1], c = state[2], d = state[3];
        quint32 e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const quint32 t1
                = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const quint32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#ifdef AGREGAR_SHA_EXTENSIONS

bool hasShaExtensions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    const bool ssse3 = ecx & (1u << 9);
    const bool sse41 = ecx & (1u << 19);
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return ssse3 && sse41 && (ebx & (1u << 29));
}

// The SHA extensions work on the state as ABEF and CDGH; each sha256rnds2 does two rounds, and
// sha256msg1/msg2 extend the message four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compressWithExtensions(
    std::array<quint32, 8> &state, const unsigned char *data, qsizetype blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0]));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4]));
    tmp = _mm_shuffle_epi32(tmp, 0xB1); // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B); // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0); // CDGH

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = state0;
        const __m128i cdghBefore = state1;
        __m128i message[4];
        for (int i = 0; i < 4; ++i)
            message[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteOrder);
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i &current = message[i % 4];
            __m128i words
                = _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&kRound[4 * i])));
            state1 = _mm_sha256rnds2_epu32(state1, state0, words);
            if (i >= 3 && i <= 14) {
                __m128i &next = message[(i + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(current, message[(i + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, current);
            }
            words = _mm_shuffle_epi32(words, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, words);
            if (i >= 1 && i <= 12) {
                __m128i &previous = message[(i + 3) % 4];
                previous = _mm_sha256msg1_epu32(previous, current);
            }
        }
        state0 = _mm_add_epi32(state0, abefBefore);
        state1 = _mm_add_epi32(state1, cdghBefore);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B); // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1); // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8); // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), state1);
}

#endif

using Compress = void (*)(std::array<quint32, 8> &, const unsigned char *, qsizetype);

Compress bestCompress()
{
#ifdef AGREGAR_SHA_EXTENSIONS
    return hasShaExtensions() ? compressWithExtensions : compressPortable;
#else
    return compressPortable;
#endif
}

Compress &chosenCompress()
{
    static Compress chosen = bestCompress();
    return chosen;
}

} // namespace

Sha256::Sha256()
    : m_state { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
        0x5be0cd19 }
{
}

void Sha256::addData(const char *data, qsizetype size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    m_length += quint64(size);
    if (m_used > 0) {
        const qsizetype taken = std::min(size, qsizetype(64) - m_used);
        std::memcpy(m_block.data() + m_used, bytes, size_t(taken));
        m_used += taken;
        bytes += taken;
        size -= taken;
        if (m_used < 64)
            return;
        chosenCompress()(m_state, m_block.data(), 1);
        m_used = 0;
    }
    const qsizetype blocks = size / 64;
    if (blocks > 0)
        chosenCompress()(m_state, bytes, blocks);
    bytes += blocks * 64;
    size -= blocks * 64;
    std::memcpy(m_block.data(), bytes, size_t(size));
    m_used = size;
}

QByteArray Sha256::result() const
{
    Sha256 last = *this;
    const quint64 bits = m_length * 8;
    unsigned char padding[72] = { 0x80 };
    const qsizetype zeros = (m_used < 56 ? 56 : 120) - m_used;
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    last.addData(reinterpret_cast<const char *>(padding), zeros + 8);
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<char>(last.m_state[i] >> (24 - 8 * j));
    }
    return digest;
}

QByteArray Sha256::hash(const QByteArray &data)
{
    Sha256 sha;
    sha.addData(data);
    return sha.result();
}

bool Sha256::usesProcessorExtensions()
{
    return chosenCompress() != compressPortable;
}

void Sha256::setPortableOnly(bool portableOnly)
{
    chosenCompress() = portableOnly ? compressPortable : bestCompress();
}

} // namespace agregar
