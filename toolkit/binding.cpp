/*
 * Holds the host's messenger in a guarded pointer, which reads null once the messenger is deleted,
 * and registers a reset callback that clears it.
 */
#include "toolkit/binding.h"

#include "toolkit/binary_messenger.h"
#include "toolkit/process_reset.h"

#include <QPointer>

namespace toolkit {

namespace {
QPointer<BinaryMessenger> gMessenger;
[[maybe_unused]] const bool messengerResets = onProcessReset("messenger", [] { gMessenger = nullptr; });
}  // namespace

void initBinding(const HostContext &context)
{
    gMessenger = context.messenger;
}

BinaryMessenger *defaultMessenger()
{
    return gMessenger;
}

}  // namespace toolkit
