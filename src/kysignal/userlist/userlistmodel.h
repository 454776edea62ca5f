#pragma once

#include <mutex>
#include <string>

#include <QList>
#include <QMetaType>

#include "kysignal_export.h"
#include "kyuserlistmodel.h"

// One row of the room user list.
struct KYSIGNAL_EXPORT kyUser
{
    int userRole = 0;     // 6 teacher, 7 student
    std::string username; // UTF-8
    std::string userid;   // UTF-8, the key of the list
    std::string platform; // UTF-8
};

Q_DECLARE_METATYPE(kyUser)

// The users of the current room. The rows change only on the model's thread: other
// threads emit addUser/removeUser (queued to it) or call clear().
class KYSIGNAL_EXPORT UserListModel : public KyUserListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY rowCountChanged)

public:
    explicit UserListModel(QObject *parent = nullptr);
    ~UserListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant dataForWidgets(const kyUser &user, int column) const;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Safe from any thread.
    void setCurrentUserId(const std::string &id);
    std::string currentUserId() const;
    void clear();

    int getUserIndex(const kyUser &user) const;
    void removeUserById(const std::string &id);

Q_SIGNALS:
    void addUser(const kyUser &user);
    void removeUser(const kyUser &user);
    void changeUser(const kyUser &oldUser, const kyUser &newUser);
    void rowCountChanged();
    void removeAllExceptCurrentUser();

private Q_SLOTS:
    void onAddUser(const kyUser &user);
    void onRemoveUser(const kyUser &user);
    void onChangeUser(const kyUser &oldUser, const kyUser &newUser);
    void onRemoveAllExceptCurrentUser();

private:
    bool isCurrentUser(const kyUser &user) const;

    QList<kyUser> m_users;
    mutable std::mutex m_currentUserMutex;
    std::string m_currentUserId;
};
