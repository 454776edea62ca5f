#pragma once

#include <QAbstractListModel>
#include <QHash>

#include "kycore_export.h"

// The list model of a room's users; implementers fill the five roles.
class KYCORE_EXPORT KyUserListModel : public QAbstractListModel
{
public:
    enum Roles {
        UserNameRole = Qt::UserRole + 1, // 257 "username"
        UserIdRole,                      // 258 "userid"
        PlatformRole,                    // 259 "platform"
        UserRoleRole,                    // 260 "userRole"
        MyselfRole,                      // 261 "myself"
    };

    explicit KyUserListModel(QObject *parent = nullptr);
    ~KyUserListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override = 0;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override = 0;
    QHash<int, QByteArray> roleNames() const override;
};
