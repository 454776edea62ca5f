/*
 * Holds the room's users as a two-column table for widget views and as named roles for other
 * views. The constructor ties the public change signals to private slots, which look a user up by
 * userid, edit m_users and notify the views. The current user's id is kept apart from the rows
 * under its own mutex, because it may be set on one thread while data() reads it on another.
 */
#include "userlistmodel.h"

#include <QDebug>
#include <QThread>

#include "kyuserinfo.h"

UserListModel::UserListModel(QObject *parent)
    : KyUserListModel(parent)
{
    // Queued delivery copies the arguments through Qt's meta-type system, so kyUser is registered
    // before a signal can cross threads. Emitted on the model's own thread, the same signals run
    // their slots at once.
    qRegisterMetaType<kyUser>("kyUser");
    connect(this, &UserListModel::addUser, this, &UserListModel::onAddUser);
    connect(this, &UserListModel::removeUser, this, &UserListModel::onRemoveUser);
    connect(this, &UserListModel::changeUser, this, &UserListModel::onChangeUser);
    connect(this, &UserListModel::removeAllExceptCurrentUser, this, &UserListModel::onRemoveAllExceptCurrentUser);
}

UserListModel::~UserListModel() = default;

int UserListModel::rowCount(const QModelIndex &) const
{
    return m_users.size();
}

int UserListModel::columnCount(const QModelIndex &) const
{
    return 2;
}

bool UserListModel::isCurrentUser(const kyUser &user) const
{
    // The mutex is not recursive, so code holding it must not call currentUserId() or
    // setCurrentUserId().
    std::lock_guard<std::mutex> lock(m_currentUserMutex);
    return user.userid == m_currentUserId;
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= rowCount()) {
        qCritical("Oops, row(%d) is not valid", row);
        return QVariant();
    }
    const kyUser &user = m_users.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return dataForWidgets(user, index.column());
    case UserNameRole:
        return QString::fromStdString(user.username);
    case UserIdRole:
        return QString::fromStdString(user.userid);
    case PlatformRole:
        return QString::fromStdString(user.platform);
    case UserRoleRole:
        return user.userRole;
    case MyselfRole:
        return isCurrentUser(user);
    default:
        return QVariant();
    }
}

QVariant UserListModel::dataForWidgets(const kyUser &user, int column) const
{
    // Untranslated, role 6 with the name "Ann" gives " Teacher: Ann"; a role other than 6 or 7
    // leaves the part before the colon blank. The name is filled in last, so a "%1" inside it is
    // not expanded.
    if (column == 0) {
        QString roleText;
        if (user.userRole == 6)
            roleText = tr("Teacher");
        else if (user.userRole == 7)
            roleText = tr("Student");
        return tr(" %1: %2").arg(roleText).arg(QString::fromStdString(user.username));
    }
    if (column == 1)
        return isCurrentUser(user);
    return QVariant();
}

bool UserListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (row < 0 || count < 0 || row >= rowCount() || row + count > rowCount())
        return false;
    if (count == 0)
        return true;
    // Qt expects the last row inclusive: row 1 with count 2 announces rows 1 to 2. Removing from
    // the back keeps the indexes still to be removed valid.
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = row + count - 1; i >= row; --i)
        m_users.removeAt(i);
    endRemoveRows();
    return true;
}

void UserListModel::setCurrentUserId(const std::string &id)
{
    std::lock_guard<std::mutex> lock(m_currentUserMutex);
    m_currentUserId = id;
}

std::string UserListModel::currentUserId() const
{
    std::lock_guard<std::mutex> lock(m_currentUserMutex);
    return m_currentUserId;
}

void UserListModel::clear()
{
    // From another thread the call is posted and returns before the rows are gone. With this as
    // context, the posted call is dropped if the model is destroyed first.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { clear(); }, Qt::QueuedConnection);
        return;
    }
    if (m_users.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_users.size() - 1);
    m_users.clear();
    endRemoveRows();
}

int UserListModel::getUserIndex(const kyUser &user) const
{
    // Only userid is compared, which lets removeUserById() pass a record with nothing else filled
    // in.
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).userid == user.userid)
            return i;
    }
    return -1;
}

void UserListModel::removeUserById(const std::string &id)
{
    kyUser user;
    user.userid = id;
    emit removeUser(user);
}

void UserListModel::onAddUser(const kyUser &user)
{
    // A userid already listed is ignored, even if its other fields differ; changeUser is the way
    // to update a row.
    if (getUserIndex(user) != -1)
        return;
    beginInsertRows(QModelIndex(), rowCount(), rowCount());
    m_users.append(user);
    if (user.userRole == 7)
        KyUserInfo::instance()->courseInfo.studentName = KyUserInfo::cutName(QString::fromStdString(user.username));
    else if (user.userRole == 6)
        KyUserInfo::instance()->courseInfo.teacherRealName = KyUserInfo::cutName(QString::fromStdString(user.username));
    endInsertRows();
    emit rowCountChanged();
}

void UserListModel::onRemoveUser(const kyUser &user)
{
    const int index = getUserIndex(user);
    if (index == -1)
        return;
    removeRows(index, 1, QModelIndex());
    emit rowCountChanged();
}

void UserListModel::onChangeUser(const kyUser &oldUser, const kyUser &newUser)
{
    // The row is found by the old userid and keeps its position, so newUser may carry a different
    // id.
    const int index = getUserIndex(oldUser);
    if (index == -1)
        return;
    m_users[index] = newUser;
    emit dataChanged(this->index(index, 0), this->index(index, 0));
}

void UserListModel::onRemoveAllExceptCurrentUser()
{
    const std::string current = currentUserId();
    int index = -1;
    for (int i = 0; i < m_users.size(); ++i) {
        if (m_users.at(i).userid == current) {
            index = i;
            break;
        }
    }
    if (index == -1)
        return;
    beginResetModel();
    // This must be a copy, because clear() destroys the element it is taken from.
    const kyUser keep = m_users.at(index);
    m_users.clear();
    m_users.append(keep);
    endResetModel();
    emit rowCountChanged();
}
