/*
 * Picks, by a stateless switch, what an expired login leads to for a given cloud request.
 */
#include "ui/cloud/expired_login_answer.h"

namespace cloud_ui {

ExpiredLoginAnswer expiredLoginAnswer(CloudStep step)
{
    using Kind = ExpiredLoginAnswer::Kind;
    switch (step) {
    case CloudStep::historyFirstPage:
        return {Kind::closeForLogin, QStringLiteral("登录后即可查看云端对局历史")};
    case CloudStep::growthReport:
        return {Kind::closeForLogin, QStringLiteral("登录后即可查看成长报告")};
    case CloudStep::deleteRecord:
        return {Kind::loginOver, QStringLiteral("登录已过期，重新登录后即可管理云端棋谱")};
    case CloudStep::historyFurtherPage:
    case CloudStep::openRecord:
    case CloudStep::changeSharing:
        break;
    }
    // Reached by the three steps that break above: the dialog stays and shows the failure's text,
    // so no hint is needed.
    return {Kind::asFailure, QString()};
}

}  // namespace cloud_ui
