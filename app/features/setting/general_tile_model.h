#pragma once
// The switch tiles of the settings page's general section: every general setting except the
// private-message ones, in the controller's order, with the title, subtitle and icon to draw.

#include "core/model/setting_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtQml/qqmlregistration.h>

class GeneralTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page model")
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SubtitleRole, IconRole, OnRole };

    using QAbstractListModel::QAbstractListModel;

    // Keys the general section leaves to the private-messages section.
    static bool isGeneralTile(const QString& key);
    static QString subtitleFor(const QString& key);
    // The icon file's address in the module's resources.
    static QString iconFor(const QString& key);

    // Keeps rows whose keys did not change and reports only changed values.
    void setSettings(const QList<SettingModel>& settings);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<SettingModel> m_rows;
};
