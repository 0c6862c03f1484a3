// The frame the kit puts around a drop-down.
#include "ui/kit/dropdown.h"

#include <QComboBox>
#include <QLayout>
#include <gtest/gtest.h>

TEST(DropdownBox, PadsTheControlAndFixesTheWidthOnlyWhenAsked)
{
    QWidget *plain = dropdownBox(new QComboBox);
    EXPECT_EQ(plain->layout()->contentsMargins(), QMargins(12, 4, 12, 4));
    // QWIDGETSIZE_MAX is Qt's default maximum, so without a width argument the box stays free to
    // grow.
    EXPECT_EQ(plain->maximumWidth(), QWIDGETSIZE_MAX);
    QWidget *sized = dropdownBox(new QComboBox, QMargins(12, 8, 12, 8), 168);
    EXPECT_EQ(sized->layout()->contentsMargins(), QMargins(12, 8, 12, 8));
    EXPECT_EQ(sized->width(), 168);
    // Neither box has a parent to delete it, so the test does.
    delete plain;
    delete sized;
}
