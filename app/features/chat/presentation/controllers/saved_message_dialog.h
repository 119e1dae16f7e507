#pragma once
// The user's 30 saved texts ("text0" .. "text29" in the preference store): edited in the dialog,
// written together by Save, and handed one at a time to the composer.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

class QSettings;

class SavedMessageDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showSavedMessageDialog()")
    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor secondColor READ secondColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("savedMessages");
    static constexpr int kSlots = 30;
    static QString keyOf(int slot) { return QStringLiteral("text") + QString::number(slot); }

    // settings: the preference store; none for the user's own.
    SavedMessageDialogController(QColor background, QColor secondColor, QColor buttonTextColor,
                                 std::function<void(const QString& text)> onShare, QSettings* settings = nullptr,
                                 QObject* parent = nullptr);

    QStringList texts() const { return m_texts; }
    QString error() const { return m_error; }
    QString saveLabel() const { return translated(QStringLiteral("SaveC")); }
    QString closeLabel() const { return translated(QStringLiteral("Dism")); }
    QColor background() const { return m_background; }
    QColor secondColor() const { return m_secondColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }

    Q_INVOKABLE void setText(int slot, const QString& text);
    // Hands the slot's text as it is now (saved or not) to the composer and closes.
    Q_INVOKABLE void share(int slot);
    // Writes all 30 slots; closes once the store has them, or shows why it could not.
    Q_INVOKABLE bool save();

signals:
    void textsChanged();
    void errorChanged();

private:
    QColor m_background;
    QColor m_secondColor;
    QColor m_buttonTextColor;
    std::function<void(const QString&)> m_onShare;
    QSettings* m_settings;
    QStringList m_texts;
    QString m_error;
};

SavedMessageDialogController* showSavedMessageDialog(const QColor& background, const QColor& secondColor,
                                                     const QColor& buttonTextColor,
                                                     std::function<void(const QString& text)> onShare);
