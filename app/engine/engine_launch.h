#pragma once
// How the engine program is started: its program and arguments.

#include <QCoro/QCoroTask>
#include <QStringList>

// Whether the application runs under binary translation. Linux has none: always false, and
// nothing is run to find out.
QCoro::Task<bool> isRosettaTranslated();

struct EngineLaunch {
    QString program;
    QStringList arguments;

    friend bool operator==(const EngineLaunch &, const EngineLaunch &) = default;
};

// The program and arguments that start the engine; a translated application would start it
// natively through "/usr/bin/arch -arm64".
EngineLaunch engineLaunch(const QString &executable, const QStringList &arguments, bool translated);
