#pragma once
// The one holder of ludo for the whole run: turns the server's ludo events into states and the
// user's intents into socket events. It owns no rules; every decision arrives in the next state.
// It hears the plain and the "meeting-ludo:" names on the room socket, and the plain names on the
// meeting socket too, re-attached after every connect.

#include "features/games/ludo/ludo_game_model.h"

#include "cubit.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <memory>
#include <optional>

class RealChatRepo;
class ServiceManager;

struct LudoState {
    bool isLoading = false;
    bool isActionInProgress = false;
    bool lastIsMeeting = false; // the socket of the last event or intent
    std::optional<LudoGameModel> game;
    std::optional<QString> errorMessage;
    std::optional<QString> infoMessage;
    std::optional<LudoMovementModel> movement;
    std::optional<QJsonObject> gameCreated;

    bool operator==(const LudoState&) const = default;
};

class LudoCubit : public Cubit<LudoState> {
    Q_OBJECT
public:
    LudoCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services, QObject* parent = nullptr);

    void createGame(int maxPlayers, bool isMeeting, const QString& layout = {});
    void joinGame(bool isMeeting);
    void leaveGame(bool isMeeting);
    void rollDice(bool isMeeting);
    void movePiece(int pieceIndex, bool isMeeting);
    void requestState(bool isMeeting);
    void requestStateWithoutLoading(bool isMeeting);
    void notifyViewerJoined(bool isMeeting);
    void notifyViewerLeft(bool isMeeting);
    void disableAutoMode(bool isMeeting);

    void clearError();
    // An empty state that only remembers the socket.
    void resetLocalState(bool isMeeting);

    // The server's handlers, public so tests can follow a delivery.
    void handleState(const QJsonValue& payload, bool isMeeting);
    void handleError(const QJsonValue& payload, bool isMeeting);
    void handleMeetingError(const QJsonValue& payload);
    void handleAnnouncement(const QJsonValue& payload, bool isMeeting);
    void handleMovement(const QJsonValue& payload, bool isMeeting);
    void handleGameCreated(const QJsonValue& payload);

    static std::optional<QString> extractAnnouncement(const QJsonValue& value);

private:
    void busy(bool isMeeting);
    // Publishes only a state that differs from the current one.
    void publish(LudoState next);

    std::shared_ptr<RealChatRepo> m_repo;
    std::shared_ptr<ServiceManager> m_services;
};
