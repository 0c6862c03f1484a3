// The telemetry endpoints: every report is accepted and kept in the request log.
#include "standin_server.h"

namespace standin {

void registerTelemetryEndpoints(Server &server)
{
    for (const char *path : {"/api/quorvel/stat/open", "/api/quorvel/stat/event", "/api/quorvel/stat/perf"}) {
        server.route("POST", QString::fromLatin1(path), [](const Incoming &request) {
            if (request.json().value(QStringLiteral("deviceId")).toString().isEmpty())
                return Reply::fail(400, QStringLiteral("缺少 deviceId"));
            return Reply::ok();
        });
    }
}

}  // namespace standin
