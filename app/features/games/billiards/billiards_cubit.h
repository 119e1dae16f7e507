#pragma once
// The one holder of online billiards for the whole run: hears the server's billiards events on
// the room and the meeting socket, keeps the last game, snapshot and shot events with the loading
// and action flags and the messages to show, and sends the user's intents on the named socket.
// It holds no rules: the server decides everything.

#include "features/games/billiards/billiards_game_model.h"
#include "features/games/common/game_cubit.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <memory>
#include <optional>

struct BilliardsState {
    bool isLoading = false;
    bool isActionInProgress = false;
    bool lastIsMeeting = false; // the socket of the last event or intent
    std::optional<BilliardsGameModel> game;
    std::optional<BilliardsSnapshotModel> snapshot;
    std::optional<QJsonObject> shotStarted;
    std::optional<QJsonObject> shotEnded;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<QString> infoMessage;

    bool operator==(const BilliardsState&) const = default;
};

class BilliardsCubit : public GameCubit<BilliardsState> {
    Q_OBJECT
public:
    // The text shown when a game was opened in the room.
    static const QString roomCreatedMessage;

    BilliardsCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                   QObject* parent = nullptr);

    void requestState(bool isMeeting);
    void viewerJoin(bool isMeeting);
    void viewerLeave(bool isMeeting);
    void createOnlineGame(bool isMeeting);
    void joinOnlineGame(bool isMeeting);
    void leaveOnlineGame(bool isMeeting);
    void shoot(const QString& gameId, bool isMeeting, const QString& shotId, double angleRadians, double power);
    void placeCueBall(bool isMeeting, double x, double y);
    void nominatePocket(int pocketId, bool isMeeting);

    void clearMessages();
    // A fresh state that keeps only the socket of the last event.
    void resetLocalState();

    // The server's handlers, public so the socket owner's delivery can be followed in tests.
    void handleState(const QJsonValue& payload, bool isMeeting);
    void handleError(const QJsonValue& payload, bool isMeeting);
    void handleAnnouncement(const QJsonValue& payload, bool isMeeting);
    void handleShotStart(const QJsonValue& payload, bool isMeeting);
    void handleSnapshot(const QJsonValue& payload, bool isMeeting);
    void handleShotEnd(const QJsonValue& payload, bool isMeeting);
    void handleRoomCreated(const QJsonValue& payload);

signals:
    // The server has no game any more on that socket (the meeting's or the room's), or it
    // finished: the button of that match must go.
    void minimizedGameEnded(bool isMeeting);

private:
    void registerChannel(bool isMeeting);
    void startAction(bool isMeeting);
};
