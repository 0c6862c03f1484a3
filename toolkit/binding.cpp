#include "toolkit/binding.h"

#include "toolkit/binary_messenger.h"

#include <QPointer>

namespace toolkit {

namespace {
QPointer<BinaryMessenger> gMessenger;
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
