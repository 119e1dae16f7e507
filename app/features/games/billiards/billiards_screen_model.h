#pragma once
// The billiards screen's own state for a game against the computer: the page shown, the level in
// use, the mute switch, and the fixed texts of the heads-up display and the finish card.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "features/games/billiards/billiards_table_item.h"

class BilliardsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "welcome", "online" or "computer".
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    // 0 easy, 1 medium, 2 hard.
    Q_PROPERTY(int difficulty READ difficulty NOTIFY difficultyChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    // The table the computer game runs on; the screen hands it over once.
    Q_PROPERTY(BilliardsTableItem* table READ table WRITE setTable NOTIFY tableChanged)
public:
    explicit BilliardsScreenModel(QObject* parent = nullptr);

    QString page() const { return m_page; }
    int difficulty() const { return m_difficulty; }
    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    BilliardsTableItem* table() const { return m_table; }
    void setTable(BilliardsTableItem* table);

    // The level the screen opens with: "easy", "medium" or "hard"; anything else is medium.
    Q_INVOKABLE void setInitialDifficulty(const QString& level);
    // A level picked: a fresh rack at that level on the computer page.
    Q_INVOKABLE void chooseLevel(int level);
    // The online page (the online card, or a screen opened straight on it).
    Q_INVOKABLE void showOnline();
    // Back to the opening page from the online page; nothing is sent.
    Q_INVOKABLE void showWelcome();
    // Replaces the page by the floating button whose tap opens the game again where it stood
    // (the online page, or the computer game from its snapshot). False when no button could be
    // shown; the screen then stays.
    Q_INVOKABLE bool minimize(QQuickItem* context, bool isMeeting);
    // A minimised computer game handed back by the reopened route: continue it.
    Q_INVOKABLE void resumeSaved(const QVariant& savedGame);
    // The screen opens or closes: the floating button of its own side (the meeting's or the room's)
    // goes; the other side's stays, so a meeting's screen leaves the room's game alone.
    Q_INVOKABLE static void removeFloatingIcon(bool isMeeting);
    // The same level again, a fresh rack.
    Q_INVOKABLE void replay();

    Q_INVOKABLE static QString foulName(const QString& code);
    Q_INVOKABLE static QString finishReason(const QString& code);
    Q_INVOKABLE static QString groupName(const QString& group);
    Q_INVOKABLE static QString levelName(int level);
    // The foul and the called pocket of the computer game's display, "" when neither is set.
    Q_INVOKABLE static QString foulLine(const QString& foulCode, int nominatedPocket);
    // "n / 7" for a group, "—" without one.
    Q_INVOKABLE static QString counterValue(const QList<int>& pocketed, const QString& group);
    Q_INVOKABLE static QString counterAccessibleName(const QList<int>& pocketed, const QString& group);
    // The finish card of a computer game, from its winner ("human" or "computer").
    Q_INVOKABLE static QString finishTitle(const QString& winner);

signals:
    void pageChanged();
    void difficultyChanged();
    void mutedChanged();
    void tableChanged();

private:
    void startComputerGame();
    void setPage(const QString& page);

    QString m_page = QStringLiteral("welcome");
    int m_difficulty = 1;
    bool m_muted = false;
    QPointer<BilliardsTableItem> m_table;
};
