#pragma once
// The one place a request of this program starts: an HTTP/1.1 exchange over a connection of its
// own, read on the calling thread and nowhere else. What the program holds of an answer is bounded
// however the threads are scheduled: nothing is taken off the connection but by this thread, and
// never more than the reply's read buffer (64 KB while none is set) beyond what its reader has
// taken, so a busy thread leaves the rest in the system's socket buffer and the server's sending
// stalls. (Qt's network access manager reads on a thread of its own, which learns of a read buffer
// only once it gets to it: a fast server fills memory meanwhile.)
//
// One exchange per connection ("Connection: close"); no cookies, no redirects followed, no
// compression asked for, TLS for https with the system's certificates. The reply speaks
// QNetworkReply: the status and headers (metaDataChanged), the body (readyRead), requestSent,
// finished, and the errors of QNetworkReply (a connection that fails, an answer that is no HTTP
// or breaks off: ProtocolFailure, RemoteHostClosedError; abort(): OperationCanceledError).

#include <QByteArray>

class QNetworkReply;
class QNetworkRequest;

namespace backend {

// Starts the request (an http or https URL, its raw headers as given) and answers its reply, owned
// by the caller. Nothing is read before the caller's thread returns to its event loop.
QNetworkReply *startBoundedRequest(const QNetworkRequest &request, const QByteArray &method, const QByteArray &body);

}  // namespace backend
