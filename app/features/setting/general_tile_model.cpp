#include "features/setting/general_tile_model.h"

bool GeneralTileModel::isGeneralTile(const QString& key)
{
    return key != QLatin1String("RSM") && key != QLatin1String("RSMN") && key != QLatin1String("PSS");
}

QString GeneralTileModel::subtitleFor(const QString& key)
{
    static const QHash<QString, QString> subtitles{
        {QStringLiteral("RSN"), QStringLiteral("كتم التنبيهات الصوتية العامة داخل التطبيق.")},
        {QStringLiteral("RSNT"), QStringLiteral("تقليل الأصوات أثناء استخدام المايك.")},
        {QStringLiteral("TPWPC"), QStringLiteral("تحديث الحالة تلقائيًا عند وجود مكالمة هاتفية.")},
        {QStringLiteral("DMWPC"), QStringLiteral("سحب المايك منك تلقائيًا عند المكالمة الهاتفية.")},
        {QStringLiteral("RRN"), QStringLiteral("إيقاف تنبيه تذكير نسخ الاسم.")},
        {QStringLiteral("ION"), QStringLiteral("إيقاف أصوات الدخول والخروج من الغرف.")},
        {QStringLiteral("KSN"), QStringLiteral("تشغيل أصوات الكيبورد أثناء الكتابة.")},
        {QStringLiteral("FES"), QStringLiteral("تشغيل الصوت المصاحب لصورة دخول الملفات إلى الغرفة.")},
    };
    return subtitles.value(key, QStringLiteral("إعداد عام داخل التطبيق."));
}

QString GeneralTileModel::iconFor(const QString& key)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("RSN"), QStringLiteral("notifications_off")},
        {QStringLiteral("RSNT"), QStringLiteral("mic_off")},
        {QStringLiteral("TPWPC"), QStringLiteral("phone_in_talk")},
        {QStringLiteral("DMWPC"), QStringLiteral("call_end")},
        {QStringLiteral("RRN"), QStringLiteral("copy_all")},
        {QStringLiteral("ION"), QStringLiteral("login")},
        {QStringLiteral("KSN"), QStringLiteral("keyboard")},
        {QStringLiteral("FES"), QStringLiteral("volume_up")},
    };
    return QStringLiteral("qrc:/qt/qml/Morvex/Setting/icons/%1.svg").arg(icons.value(key, QStringLiteral("settings")));
}

void GeneralTileModel::setSettings(const QList<SettingModel>& settings)
{
    QList<SettingModel> rows;
    for (const SettingModel& s : settings) {
        if (isGeneralTile(s.key))
            rows.append(s);
    }
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).key == m_rows.at(i).key;
    if (!sameKeys) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int GeneralTileModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant GeneralTileModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SettingModel& s = m_rows.at(index.row());
    switch (role) {
    case KeyRole: return s.key;
    case Qt::DisplayRole:
    case TitleRole: return s.name;
    case SubtitleRole: return subtitleFor(s.key);
    case IconRole: return iconFor(s.key);
    case OnRole: return s.value == QLatin1String("true");
    default: return {};
    }
}

QHash<int, QByteArray> GeneralTileModel::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {IconRole, "icon"}, {OnRole, "on"}};
}
