#include "base/Sha256.h"

#include "base/Sha256Block.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define AGREGAR_SHA_EXTENSIONS 1
#endif

namespace agregar {
namespace {

void compressPortable(std::array<quint32, 8> &state, const unsigned char *data, qsizetype blocks)
{
    sha256::compressBlocks(state, data, std::size_t(blocks));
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
            __m128i words = _mm_add_epi32(
                current, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sha256::kRound[4 * i])));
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
    : m_state(sha256::kInitialState)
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
