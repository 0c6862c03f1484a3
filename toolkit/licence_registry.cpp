/*
 * Keeps a list of collector functions and turns them into licence entries on demand. licences()
 * calls each collector anew and appends the built-in entries, so nothing is cached and a collector
 * may be called many times. The application's registry is a function-local static, and instance()
 * also records its address in a file-level pointer that the process reset hook is registered with.
 */
#include "toolkit/licence_registry.h"

#include "toolkit/process_reset.h"

namespace toolkit {

namespace {

// The closing paragraph shared by the two LGPL entries in toolkitLicences(); it names no version,
// so it fits both 3 and 2.1.
const char kLgplWarranty[] = "This library is distributed in the hope that it will be useful,\n"
                             "but WITHOUT ANY WARRANTY; without even the implied warranty of\n"
                             "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU\n"
                             "Lesser General Public License for more details.";

}  // namespace

QString mitLicenceTerms()
{
    return QStringLiteral("Permission is hereby granted, free of charge, to any person obtaining a copy\n"
                          "of this software and associated documentation files (the \"Software\"), to deal\n"
                          "in the Software without restriction, including without limitation the rights\n"
                          "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
                          "copies of the Software, and to permit persons to whom the Software is\n"
                          "furnished to do so, subject to the following conditions:\n"
                          "\n"
                          "The above copyright notice and this permission notice shall be included in all\n"
                          "copies or substantial portions of the Software.\n"
                          "\n"
                          "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
                          "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
                          "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
                          "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
                          "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
                          "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
                          "SOFTWARE.");
}

namespace {

// Null until instance() has run. It is constant-initialised, so it is in place before the
// registration below runs at start-up.
LicenceRegistry *made = nullptr;
// Exists for the side effect of its initialiser, which registers the reset; the flag itself is not
// read here.
[[maybe_unused]] const bool collectorsReset = onProcessResetOnceMade("licence collectors", made);

}  // namespace

LicenceRegistry &LicenceRegistry::instance()
{
    // Constructed at the first call, so code that runs during static initialisation elsewhere can
    // already add collectors.
    static LicenceRegistry registry;
    made = &registry;
    return registry;
}

void LicenceRegistry::addLicence(LicenceCollector collector)
{
    // An empty std::function is dropped here because calling it in licences() would throw
    // std::bad_function_call.
    if (collector)
        collectors_.append(std::move(collector));
}

QList<LicenceEntry> LicenceRegistry::licences() const
{
    QList<LicenceEntry> all;
    for (const LicenceCollector &collect : collectors_)
        all += collect();
    // Coming last affects the grouping by package: if a collector already gave an entry for "Qt",
    // the text from here joins that earlier heading instead of opening a new one at the end.
    all += toolkitLicences();
    return all;
}

QList<LicenceEntry> LicenceRegistry::toolkitLicences()
{
    const QString warranty = QString::fromLatin1(kLgplWarranty);
    // Each literal ends in a blank line, so the terms appended to it start a paragraph of their
    // own.
    return {
        {{QStringLiteral("Qt")},
         QStringLiteral("Qt 6\n"
                        "Copyright (C) The Qt Company Ltd. and other contributors.\n"
                        "\n"
                        "GNU Lesser General Public License version 3\n"
                        "\n"
                        "This library is free software; you can redistribute it and/or\n"
                        "modify it under the terms of the GNU Lesser General Public\n"
                        "License version 3 as published by the Free Software Foundation.\n"
                        "\n")
             + warranty},
        {{QStringLiteral("QCoro")},
         QStringLiteral("Copyright (c) 2021-2022 Daniel Vrátil <dvratil@kde.org>\n\nMIT License\n\n")
             + mitLicenceTerms()},
        {{QStringLiteral("libqrencode")},
         QStringLiteral("Copyright (C) 2006-2017 Kentaro Fukuchi <kentaro@fukuchi.org>\n"
                        "\n"
                        "GNU Lesser General Public License version 2.1 or later\n"
                        "\n"
                        "This library is free software; you can redistribute it and/or\n"
                        "modify it under the terms of the GNU Lesser General Public\n"
                        "License as published by the Free Software Foundation; either\n"
                        "version 2.1 of the License, or any later version.\n"
                        "\n")
             + warranty},
    };
}

}  // namespace toolkit
