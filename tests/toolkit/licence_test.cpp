/*
 * Checks that a LicenceRegistry runs its collectors only when the licences are wanted and lists
 * the built-in packages after the added ones, and that a LicenceList page, which gathers them as
 * it is built, shows a text under every package it names.
 */
#include "toolkit/licence_list.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace toolkit;

TEST(LicenceRegistry, CallsCollectorsOnlyWhenAskedAndKeepsTheirOrder)
{
    LicenceRegistry registry;
    int calls = 0;
    registry.addLicence([&] {
        ++calls;
        return QList<LicenceEntry>{{{"Engine"}, "engine text"}, {{"Weights"}, "weights text"}};
    });
    registry.addLicence([&] { return QList<LicenceEntry>{{{"Later"}, "later text"}}; });
    EXPECT_EQ(calls, 0);

    QStringList packages;
    for (const LicenceEntry &entry : registry.licences())
        packages += entry.packages;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(packages, (QStringList{"Engine", "Weights", "Later", "Qt", "QCoro", "libqrencode"}));
}

TEST(LicenceList, ListsTextsByPackageWithTheirLineBreaks)
{
    LicenceRegistry registry;
    int calls = 0;
    registry.addLicence([&] {
        ++calls;
        return QList<LicenceEntry>{{{"Engine"}, "Engine\nCopyright line\n\nMIT License"},
                                   {{"Engine", "Shared"}, "shared text"}};
    });
    LicenceList page(registry);
    EXPECT_EQ(calls, 1);
    // "Engine" stands in two entries but is listed once, where it first appeared.
    EXPECT_EQ(page.packages(), (QStringList{"Engine", "Shared", "Qt", "QCoro", "libqrencode"}));

    QStringList headings, texts;
    for (QLabel *label : page.findChildren<QLabel *>()) {
        if (label->objectName() == "licencePackage")
            headings << label->text();
        else if (label->objectName() == "licenceText")
            texts << label->text();
    }
    EXPECT_EQ(headings, page.packages());
    // Stops the test here if texts are lacking, since the indexes below would run past the end.
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts[0], "Engine\nCopyright line\n\nMIT License");
    EXPECT_EQ(texts[1], "shared text");  // under Engine
    EXPECT_EQ(texts[2], "shared text");  // and under Shared
    // The shared text has no line break, so this needs a built-in text behind it.
    EXPECT_TRUE(texts.last().contains("\n"));
}
