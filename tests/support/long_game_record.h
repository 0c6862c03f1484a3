#pragma once
// Tests and tours: a 19x19 record of many moves, for move numbers of three digits.

#include <QString>

namespace testsupport {

// An SGF record of `moves` moves on 19 lines (at most 171 each side): Black fills the left half
// row by row, White the right, the middle line stays empty, so nothing is ever taken.
inline QString longGameRecord(int moves)
{
    QString record = QStringLiteral("(;GM[1]FF[4]SZ[19]KM[7.5]");
    for (int i = 0; i < moves; ++i) {
        const int k = i / 2;
        const int x = i % 2 == 0 ? k % 9 : 18 - k % 9;
        record += QStringLiteral(";%1[%2%3]")
                      .arg(i % 2 == 0 ? QChar(u'B') : QChar(u'W'))
                      .arg(QChar(u'a' + x))
                      .arg(QChar(u'a' + k / 9));
    }
    return record + u')';
}

}  // namespace testsupport
