/*
 * Maps the five role numbers to the names that QML delegates use; rowCount and data, which would
 * answer those roles, are left to subclasses.
 */
#include "kyuserlistmodel.h"

KyUserListModel::KyUserListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

KyUserListModel::~KyUserListModel() = default;

QHash<int, QByteArray> KyUserListModel::roleNames() const
{
    return {
        {UserNameRole, QByteArrayLiteral("username")},
        {UserIdRole, QByteArrayLiteral("userid")},
        {PlatformRole, QByteArrayLiteral("platform")},
        {UserRoleRole, QByteArrayLiteral("userRole")},
        {MyselfRole, QByteArrayLiteral("myself")},
    };
}
