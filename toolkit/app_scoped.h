#pragma once
// An object made on first use and deleted when the application object goes (from its post
// routines), so that nothing it owns, such as a network manager's worker thread, runs on into the
// process's exit while the libraries it uses are being torn down. Each call site (each `make`
// lambda) has its own object; a later application gets a fresh one.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <type_traits>

namespace toolkit {

namespace detail {

template <typename Make>
QPointer<QObject> &appScopedSlot()
{
    static QPointer<QObject> slot;
    return slot;
}

template <typename Make>
void dropAppScoped()
{
    delete appScopedSlot<Make>().data();
}

}  // namespace detail

template <typename Make>
auto &appScoped(Make make)
{
    using T = std::remove_pointer_t<decltype(make())>;
    static_assert(std::is_base_of_v<QObject, T>);
    QPointer<QObject> &slot = detail::appScopedSlot<Make>();
    if (!slot) {
        slot = make();
        qAddPostRoutine(&detail::dropAppScoped<Make>);
    }
    return *static_cast<T *>(slot.data());
}

}  // namespace toolkit
