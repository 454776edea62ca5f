#pragma once

#include <string>

#include <QList>
#include <QMetaType>

#include "kyuserlistmodel.h"
#include "pmsignalsdk.h"
#include "pomi_export.h"

// The in-house participant record under the name its queued signals carry.
typedef pomi::User User;
Q_DECLARE_METATYPE(pomi::User)

// The users of an in-house room, one row per user id, in order of arrival. Changes
// are requested by emitting the model's own signals, which its slots carry out on
// the model's thread.
class POMI_EXPORT PmUserListModel : public KyUserListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY rowCountChanged)

public:
    explicit PmUserListModel(QObject *parent = nullptr);
    ~PmUserListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    void setCurrentUserId(const std::string &id);
    std::string currentUserId() const;
    void removeUserById(const std::string &id);
    int getUserIndex(const pomi::User &user) const;

signals:
    void addUser(User user);
    void removeUser(User user);
    void changeUser(User oldUser, User newUser);
    void rowCountChanged();
    void removeAllExceptCurrentUser();

public slots:
    void clear();

private slots:
    void onAddUser(User user);
    void onRemoveUser(User user);
    void onChangeUser(User oldUser, User newUser);
    void onRemoveAllExceptCurrentUser();

private:
    int indexOfId(const std::string &id) const;

    QList<pomi::User> m_users;
    std::string m_currentUserId;
};
