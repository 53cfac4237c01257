#include "base/InterruptCleanup.h"
#include "base/InterruptCleanup_p.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace agregar::interrupt {
namespace {

struct Slot
{
    std::atomic<bool> used { false };
    detail::PathChar path[detail::kPathCapacity];
};

std::array<Slot, 16> g_slots;
std::atomic<bool> g_noticeSet { false };
char g_notice[4096];

} // namespace

void detail::removeRegisteredFiles() noexcept
{
    for (Slot &slot : g_slots) {
        if (slot.used.load())
            removeFile(slot.path);
    }
}

const char *detail::notice() noexcept
{
    return g_noticeSet.load() ? g_notice : nullptr;
}

void removeOnInterrupt(const QString &path)
{
    const detail::NativePath native = detail::nativePath(path);
    for (Slot &slot : g_slots) {
        if (slot.used.load() || native.size() >= detail::kPathCapacity)
            continue;
        std::copy(native.cbegin(), native.cend(), slot.path);
        slot.path[native.size()] = detail::PathChar(0);
        slot.used.store(true);
        return;
    }
}

void keepOnInterrupt(const QString &path)
{
    const detail::NativePath native = detail::nativePath(path);
    for (Slot &slot : g_slots) {
        if (slot.used.load() && native == slot.path)
            slot.used.store(false);
    }
}

void setNotice(const QString &text)
{
    g_noticeSet.store(false);
    if (text.isEmpty())
        return;
    const QByteArray line
        = (text + QLatin1String(detail::kNoticeLineEnd)).toUtf8().left(qsizetype(sizeof g_notice) - 1);
    std::memcpy(g_notice, line.constData(), size_t(line.size()) + 1);
    g_noticeSet.store(true);
}

} // namespace agregar::interrupt
