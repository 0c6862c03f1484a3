#include "toolkit/binding.h"

#include "toolkit/binary_messenger.h"

#include <QPointer>
#include <QWidget>

namespace toolkit {

namespace {
QPointer<BinaryMessenger> gMessenger;
QPointer<QWidget> gContent;
}  // namespace

void initBinding(const HostContext &context)
{
    gMessenger = context.messenger;
    gContent = context.content;
}

BinaryMessenger *defaultMessenger()
{
    return gMessenger;
}
QWidget *hostContent()
{
    return gContent;
}

}  // namespace toolkit
