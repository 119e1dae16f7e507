#pragma once
// The profile-picture preview shown over the room window's side panel.

#include "cubit.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <optional>
#include <variant>

struct PreviewImageInitial {
    bool show = false;
    bool isOwner = false;
    bool isMainImage = false; // the profile's main picture, not one of its gallery
    QColor color1;
    QColor color2;
    QColor fontColor;
    std::optional<QString> image; // the gallery picture's path; none for the main picture
    std::optional<QString> imageID;
    QString roomId;
    QString memberId;
    QString token;
    QString date;          // "imageUpdatedDate" of the profile, or the picture's "creationDate"
    QString commentsCount; // decimal integer text from "comments_count"
    QVariantMap info;      // the "data" part of the profile answer
};
using PreviewImageState = std::variant<PreviewImageInitial>;

class PreviewImageCubit : public Cubit<PreviewImageState> {
public:
    explicit PreviewImageCubit(QObject* parent = nullptr) : Cubit(PreviewImageInitial{}, parent) {}

    // The profile window emits a filled preview; the preview's close and delete controls emit
    // PreviewImageInitial{} (the empty one).
    using Cubit::emitState;

    bool isShown() const { return std::get<PreviewImageInitial>(state()).show; }
};
