#pragma once
// Carries the profile editor's context from the profile window to the room window. Its events do
// nothing and its state never changes; the context is in plain fields.

#include "bloc.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>
#include <variant>

struct UserChageProfileEvent {};
struct UserChageProfileInitial {};
using UserChageProfileState = std::variant<UserChageProfileInitial>;

class UserChangeProfileBloc : public Bloc<std::variant<UserChageProfileEvent>, UserChageProfileState> {
public:
    explicit UserChangeProfileBloc(QObject* parent = nullptr);

    std::optional<QString> roomId;
    std::optional<QString> token;
    std::optional<QVariantMap> info;
    std::optional<RemoteUser> user;
    std::optional<QColor> nameColor;
    std::optional<QColor> imgColor;

    // What the profile editor is built from: "" for a missing text, an empty member for a missing
    // member, an empty map for missing information and transparent for a missing colour.
    QString roomIdOrEmpty() const { return roomId.value_or(QString()); }
    QString tokenOrEmpty() const { return token.value_or(QString()); }
    QVariantMap infoOrEmpty() const { return info.value_or(QVariantMap()); }
    RemoteUser userOrEmpty() const { return user.value_or(RemoteUser::empty()); }
    QColor nameColorOrTransparent() const { return nameColor.value_or(QColor(Qt::transparent)); }
    QColor imgColorOrTransparent() const { return imgColor.value_or(QColor(Qt::transparent)); }
};
