#pragma once

// The texts of the two configuration files the engine processes read: the built-in ones and
// the rewrites of a template. Pure functions; the engine writes the results.

#include <QString>

QString builtinPlayConfig();
QString builtinAnalysisConfig();

// The play template of the bundled runtime, pointed at the application-support folder.
QString bundlePlayConfigText(const QString &templateText, const QString &support);
// A play configuration made from a template (or the built-in text) in `folder`.
QString playConfigText(const QString &source, const QString &folder, const QString &homeDataDirLine);
// The analysis configuration: Chinese rules, no GTP logging, every value from Black's side.
QString analysisConfigText(const QString &source, const QString &folder, const QString &homeDataDirLine);
