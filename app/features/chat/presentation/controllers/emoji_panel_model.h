#pragma once
// What the emoji panel views bind to: whether the panel shows, its tab row, one grid per page and
// the current page, all derived from EmojiCubit; taps go back to the holder and append the code to
// the composer's input (any QML text item: it has "text" and "cursorPosition").

#include "emoji_cubit.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The emoji of one page: its code and its picture, ready to draw.
class EmojiGridModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { CodeRole = Qt::UserRole + 1, SourceRole, PathRole };

    explicit EmojiGridModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    struct Entry {
        QString code;      // catalogue code, or the stored path of a favourite
        QString cacheKey;  // the emoji's key in the picture cache
        QString path;      // picture path on the server
        QUrl source;       // image provider address
    };
    // Asks the picture cache for the first 20 pictures right after, as a page does when made.
    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static constexpr int kPreloadCount = 20;

signals:
    void countChanged();

private:
    QList<Entry> m_entries;
};

// The tab row (one tab per page, the last one the favourites) and the pages (one grid each).
class EmojiPagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PageIndexRole = Qt::UserRole + 1, TabSourceRole, IsCurrentRole, IsFavouritesRole, ColumnsRole, EmojisRole };

    explicit EmojiPagesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    struct Page {
        QUrl tabSource; // first entry's picture, or the clock for the favourites
        bool favourites = false;
        int columns = 8;
        EmojiGridModel* emojis = nullptr;
    };
    void setPages(const QList<Page>& pages, int currentPage);
    void setCurrentPage(int currentPage);
    const QList<Page>& pages() const { return m_pages; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Page> m_pages;
    int m_current = -1;
};

class EmojiPanelModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY currentPageChanged)
    Q_PROPERTY(int favouritesPage READ favouritesPage NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* pages READ pages CONSTANT)
    Q_PROPERTY(QObject* textInput READ textInput WRITE setTextInput NOTIFY textInputChanged)
public:
    static inline const QString kClockIcon = QStringLiteral("assets/images/icons/clock.png");

    explicit EmojiPanelModel(QObject* parent = nullptr);
    // For tests and callers that hold the holder themselves.
    explicit EmojiPanelModel(std::shared_ptr<EmojiCubit> cubit, QObject* parent = nullptr);
    ~EmojiPanelModel() override;

    bool shown() const;
    int currentPage() const;
    int favouritesPage() const;
    QAbstractListModel* pages() const { return m_pages; }
    QObject* textInput() const { return m_textInput; }
    void setTextInput(QObject* input);

    // Tapping tab i shows page i; the favourites tab also reloads the favourites.
    Q_INVOKABLE void selectTab(int page);
    // The pager settled on page p by a swipe (the favourites are not reloaded).
    Q_INVOKABLE void swipedTo(int page);
    // Tapping the emoji at `index` of page `page`.
    Q_INVOKABLE void tapEmoji(int page, int index);

    EmojiCubit* cubit() const { return m_cubit.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();
    void currentPageChanged();
    void textInputChanged();
    // The member typed: the composer forwards it to the room controller.
    void userIsTyping();

private:
    void attach();
    void rebuild();

    std::shared_ptr<EmojiCubit> m_cubit;
    EmojiPagesModel* m_pages;
    QPointer<QObject> m_textInput;
    int m_builtRevision = -1;
    QMetaObject::Connection m_stateConnection;
};
