#pragma once
// Test-only: Qt's own check of a list or item model (QAbstractItemModelTester) over a model while
// alive. Every change the model announces is checked against what it then answers (row counts,
// indexes, the begin and end of inserts, removals and resets); what the checker found is kept in
// place of being printed, for the test to expect none. Keeps Qt's log meanwhile (LoggedMessages,
// one at a time).

#include "support/logged_messages.h"

#include <QAbstractItemModelTester>
#include <QStringList>

namespace testsupport {

class CheckedModel {
public:
    explicit CheckedModel(QAbstractItemModel *model)
        : tester_(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {}

    // What the checker found wrong so far, one line each.
    QStringList findings() const
    {
        QStringList found;
        for (const QString &message : logged_.messages())
            if (message.startsWith(QLatin1String("FAIL!")))
                found << message;
        return found;
    }

private:
    LoggedMessages logged_;  // first: the checker looks at the model as soon as it is made
    QAbstractItemModelTester tester_;
};

}  // namespace testsupport
