#pragma once
// The word-filter page's controller: pages through the room's replaced words and adds, edits and
// deletes them. The texts of the add row and of the edit dialog live here, one value each.

#include "features/room_admin/paged_list_controller.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonObject>

class FilterWordController : public PagedListController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString oldWord MEMBER m_oldWord NOTIFY wordsChanged)
    Q_PROPERTY(QString newWord MEMBER m_newWord NOTIFY wordsChanged)
    Q_PROPERTY(QString editOldWord MEMBER m_editOldWord NOTIFY wordsChanged)
    Q_PROPERTY(QString editNewWord MEMBER m_editNewWord NOTIFY wordsChanged)
    Q_PROPERTY(QString editingId READ editingId NOTIFY wordsChanged)
public:
    using PagedListController::PagedListController;

    int permissionPosition() const override;
    QString listPath() const override { return QStringLiteral("word-filters"); }

    QString editingId() const { return m_editingId; }
    void setWords(const QString& oldWord, const QString& newWord);
    void setEditWords(const QString& oldWord, const QString& newWord);

    // POST (add) or PUT (edit): true on 200 or 302 with "ok" true.
    QFuture<bool> fetchSetFilterWord(const QJsonObject& body, bool isEdit = false) const;
    // DELETE of one filter: true on 200 or 302.
    QFuture<bool> deleteFilterWord(const QString& id) const;

    // The add row: both words as typed (not trimmed); the shown page reloads after an add.
    QFuture<void> saveWord();
    // Opens the edit dialog for a row.
    Q_INVOKABLE void editFilter(const QVariantMap& row);
    // The edit dialog's save: closes it and reloads on success, keeps it open otherwise.
    QFuture<void> editWord();
    QFuture<void> deleteWord(const QString& id);
    Q_INVOKABLE void save() { saveWord(); }
    Q_INVOKABLE void saveEdit() { editWord(); }
    Q_INVOKABLE void remove(const QString& id) { deleteWord(id); }
    Q_INVOKABLE static void copyWord(const QString& oldWord);

signals:
    void wordsChanged();
    void editOpened();
    void editClosed();

private:
    QString m_oldWord;
    QString m_newWord;
    QString m_editOldWord;
    QString m_editNewWord;
    QString m_editingId;
};
