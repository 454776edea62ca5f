/*
 * Keeps the participants of a room as a flat table of two columns, the second telling whether the
 * row is the own user. Requests come in as the model's own signals, which the constructor wires to
 * private slots; these find rows by user id alone, change the list between the matching begin and
 * end calls, and then announce the new count. Adding a teacher or student also updates the shared
 * course information.
 */
#include "pmuserlistmodel.h"

#include "kyuserinfo.h"

#include <QDebug>

PmUserListModel::PmUserListModel(QObject *parent)
    : KyUserListModel(parent)
{
    qRegisterMetaType<pomi::User>("User");
    connect(this, &PmUserListModel::addUser, this, &PmUserListModel::onAddUser);
    connect(this, &PmUserListModel::removeUser, this, &PmUserListModel::onRemoveUser);
    connect(this, &PmUserListModel::changeUser, this, &PmUserListModel::onChangeUser);
    connect(this, &PmUserListModel::removeAllExceptCurrentUser, this,
            &PmUserListModel::onRemoveAllExceptCurrentUser);
}

PmUserListModel::~PmUserListModel() = default;

int PmUserListModel::rowCount(const QModelIndex &parent) const
{
    // The list has no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    return m_users.size();
}

int PmUserListModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 2;
}

QVariant PmUserListModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    if (row < 0 || row >= m_users.size()) {
        qCritical("Oops, row(%d) is not valid", row);
        return QVariant();
    }
    const pomi::User &user = m_users.at(row);
    // Worked out on each read and not stored, so it follows the current user id.
    const bool myself = user.userId() == m_currentUserId;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0) {
            QString roleText;
            if (user.role() == 1)
                roleText = tr("Teacher");
            else if (user.role() == 2)
                roleText = tr("Student");
            // Gives " Teacher: Anna" for role 1 and " : Anna" for a role other than 1 and 2. Both
            // values go into one arg call, so a nickname containing "%1" is not replaced again.
            return tr(" %1: %2").arg(roleText, QString::fromStdString(user.userNickName()));
        }
        if (index.column() == 1)
            return myself;
        return QVariant();
    case UserNameRole:
        return QString::fromStdString(user.userNickName());
    case UserIdRole:
        return QString::fromStdString(user.userId());
    case PlatformRole:
        return QString::fromStdString(user.os());
    case UserRoleRole:
        return user.role();
    case MyselfRole:
        return myself;
    default:
        return QVariant();
    }
}

bool PmUserListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Added in 64 bits because row 1 with the largest int as count would overflow an int and could
    // slip past the range check.
    const qint64 end = qint64(row) + qint64(count);
    if (row < 0 || count < 0 || row >= m_users.size() || end > m_users.size())
        return false;
    if (count == 0)
        return true;
    beginRemoveRows(parent, row, row + count - 1);
    // Works from the back so that the remaining indexes stay valid: with row 2 and count 3 it
    // removes 4, 3, 2. Announcing the new count is left to the caller.
    for (int i = row + count - 1; i >= row; --i)
        m_users.removeAt(i);
    endRemoveRows();
    return true;
}

// Emits no dataChanged, so set the id before the users arrive.
void PmUserListModel::setCurrentUserId(const std::string &id)
{
    m_currentUserId = id;
}

std::string PmUserListModel::currentUserId() const
{
    return m_currentUserId;
}

void PmUserListModel::removeUserById(const std::string &id)
{
    // A record holding only the id is enough, because onRemoveUser compares nothing else.
    pomi::User user;
    user.setUserId(id);
    emit removeUser(user);
}

int PmUserListModel::getUserIndex(const pomi::User &user) const
{
    return indexOfId(user.userId());
}

int PmUserListModel::indexOfId(const std::string &id) const
{
    for (int i = 0; i < m_users.size(); ++i)
        if (m_users.at(i).userId() == id)
            return i;
    return -1;
}

void PmUserListModel::clear()
{
    // An empty list would give the range 0 to -1, which beginRemoveRows does not accept.
    if (m_users.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_users.size() - 1);
    m_users.clear();
    endRemoveRows();
    // The row count changed: bindings to the count property are told as well.
    emit rowCountChanged();
}

void PmUserListModel::onAddUser(User user)
{
    // The first record for an id stays; a later arrival with the same id changes nothing, the
    // course names included.
    if (indexOfId(user.userId()) >= 0)
        return;
    const int row = m_users.size();
    beginInsertRows(QModelIndex(), row, row);
    m_users.append(user);
    KyCourseInfo &course = KyUserInfo::instance()->courseInfo;
    // With several users of one role, the last one added supplies the name; other roles leave both
    // names alone.
    if (user.role() == 1)
        course.teacherRealName = KyUserInfo::cutName(QString::fromStdString(user.userNickName()));
    else if (user.role() == 2)
        course.studentName = KyUserInfo::cutName(QString::fromStdString(user.userNickName()));
    endInsertRows();
    emit rowCountChanged();
}

void PmUserListModel::onRemoveUser(User user)
{
    const int row = indexOfId(user.userId());
    if (row < 0)
        return;
    removeRows(row, 1);
    emit rowCountChanged();
}

// Finds the row by the old id and replaces the whole record in place, so its position is kept. An
// unknown id is ignored, not added.
void PmUserListModel::onChangeUser(User oldUser, User newUser)
{
    const int row = indexOfId(oldUser.userId());
    if (row < 0)
        return;
    m_users[row] = newUser;
    // Views show the new record at once.
    emit dataChanged(index(row, 0), index(row, 1));
}

// Without a row for the current user the list stays as it is.
void PmUserListModel::onRemoveAllExceptCurrentUser()
{
    const int row = indexOfId(m_currentUserId);
    if (row < 0)
        return;
    // A copy, since a reference into the list would dangle after clear().
    const pomi::User self = m_users.at(row);
    beginResetModel();
    m_users.clear();
    m_users.append(self);
    endResetModel();
    emit rowCountChanged();
}
