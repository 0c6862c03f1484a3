#pragma once
// Opening a link in the user's browser: the system's opener runs as a child process with the
// address as its only argument (never through a shell), and only for http and https addresses.

#include <QCoro/QCoroTask>
#include <QString>

// True when the opener ran; false for an empty or refused address or when it could not start.
// Never fails.
QCoro::Task<bool> openExternalUrl(QString url);

// Whether an address may be handed to the opener: http or https with a host.
bool isOpenableUrl(const QString &url);

// A link that a sign-in page hands to the sign-in provider's own app ("weixin:"), or an http or
// https address; anything else is refused. The same opener, with the link as its one argument.
QCoro::Task<bool> openProviderAppLink(QString url);
bool isProviderAppLink(const QString &url);

namespace url_opener {
// The program run with the address ("xdg-open" by default); tests put a recorder in its place.
void setOpenCommand(QString program);
QString openCommand();
}  // namespace url_opener
