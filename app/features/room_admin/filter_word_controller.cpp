/*
 * Adds, edits and deletes the room's replaced words, and reloads the shown page after each
 * success. The add row and the edit dialog keep separate word pairs, so editing does not disturb a
 * word being typed for adding. An edit starts in editFilter(), which stores the row's id and
 * words, and ends in editWord(), which sends them.
 */
#include "features/room_admin/filter_word_controller.h"

#include "features/room_admin/admin_log_format.h"
#include "features/room_admin/admin_request.h"

#include "core/constants/constants.h"
#include "core/functions/permissions.h"

#include <QtCore/QPointer>

int FilterWordController::permissionPosition() const { return permission::kWordFilter; }

void FilterWordController::setWords(const QString& oldWord, const QString& newWord)
{
    m_oldWord = oldWord;
    m_newWord = newWord;
    emit wordsChanged();
}

void FilterWordController::setEditWords(const QString& oldWord, const QString& newWord)
{
    m_editOldWord = oldWord;
    m_editNewWord = newWord;
    emit wordsChanged();
}

QFuture<bool> FilterWordController::fetchSetFilterWord(const QJsonObject& body, bool isEdit) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId(), {QStringLiteral("word-filters")});
    // Adding and editing share one address: the verb tells them apart, and an edit names its
    // filter by "_id" in the body, whereas a delete puts the id in the path.
    return AdminRequest::send(AdminRequest::json(isEdit ? "PUT" : "POST", url, token(), body))
        .then([](const AdminAnswer& answer) { return answer.accepted(true); });
}

QFuture<bool> FilterWordController::deleteFilterWord(const QString& id) const
{
    const QUrl url = AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId(), {QStringLiteral("word-filters"), id});
    return AdminRequest::send(AdminRequest::json("DELETE", url, token())).then([](const AdminAnswer& answer) {
        return answer.done(true);
    });
}

QFuture<void> FilterWordController::saveWord()
{
    // Both words must be non-empty; otherwise nothing is sent and the user gets no message from
    // here.
    if (!hasData() || m_oldWord.isEmpty() || m_newWord.isEmpty())
        return QtFuture::makeReadyFuture();
    const QJsonObject body{{QStringLiteral("new_word"), m_newWord}, {QStringLiteral("old_word"), m_oldWord}};
    return fetchSetFilterWord(body).then(this, [this](bool ok) {
        if (ok)
            load(currentPage());
    });
}

void FilterWordController::editFilter(const QVariantMap& row)
{
    // The id is stored before setEditWords(), whose wordsChanged also announces editingId; in the
    // other order the page would read the previous row's id.
    m_editingId = row.value(QStringLiteral("_id")).toString();
    setEditWords(row.value(QStringLiteral("old_word")).toString(), row.value(QStringLiteral("new_word")).toString());
    emit editOpened();
}

QFuture<void> FilterWordController::editWord()
{
    if (m_editOldWord.isEmpty() || m_editNewWord.isEmpty())
        return QtFuture::makeReadyFuture();
    const QJsonObject body{{QStringLiteral("_id"), m_editingId}, {QStringLiteral("new_word"), m_editNewWord},
                           {QStringLiteral("old_word"), m_editOldWord}};
    return fetchSetFilterWord(body, true).then(this, [this](bool ok) {
        if (!ok)
            return;
        // Reached only on success, so after a refusal the dialog and its typed words stay for
        // another try.
        emit editClosed();
        Constants::makeToast(QStringLiteral("تم تعديل الكلمة"));
        load(currentPage());
    });
}

QFuture<void> FilterWordController::deleteWord(const QString& id)
{
    // A failed delete changes nothing on the page and shows no toast of its own.
    return deleteFilterWord(id).then(this, [this](bool ok) {
        if (!ok)
            return;
        Constants::makeToast(QStringLiteral("تم حذف الكلمة"));
        load(currentPage());
    });
}

void FilterWordController::copyWord(const QString& oldWord)
{
    admin_text::copyWithToast(oldWord, QStringLiteral("تم نسخ الكلمة"));
}
