#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace agregar {

// SHA-256 of a stream of bytes. On processors with the SHA extensions (chosen at run time) it
// hashes several times faster than a portable implementation, so that digesting a file costs less
// than reading it; elsewhere it takes the portable path.
class Sha256
{
public:
    Sha256();

    void addData(const char *data, qsizetype size);
    void addData(const QByteArray &data) { addData(data.constData(), data.size()); }
    // The digest of every byte added so far (32 bytes); more may be added afterwards.
    QByteArray result() const;

    static QByteArray hash(const QByteArray &data);
    // Whether this processor hashes with its SHA extensions.
    static bool usesProcessorExtensions();
    // The portable path whatever the processor, so that tests cover both.
    static void setPortableOnly(bool portableOnly);

private:
    std::array<quint32, 8> m_state;
    std::array<unsigned char, 64> m_block {};
    qsizetype m_used = 0; // bytes waiting in m_block
    quint64 m_length = 0; // bytes added in all
};

} // namespace agregar
