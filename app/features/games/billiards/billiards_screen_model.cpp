/*
 * Keeps the page, level and mute choice of the billiards screen and turns them into calls on the
 * table item, which runs the game itself. Picking a level and replaying both end in
 * startComputerGame, while minimize packs the state into route arguments that a reopened screen
 * hands back through setInitialDifficulty and resumeSaved. The table sits behind a guarded pointer
 * and may be missing, so each use of it is preceded by a null check. The rest are stateless
 * lookups from engine codes to the Arabic texts on display.
 */
#include "features/games/billiards/billiards_screen_model.h"

#include "features/games/billiards/billiards_game_model.h"
#include "features/games/billiards/billiards_table_item.h"

#include "core/navigation/navigation_service.h"
#include "features/games/billiards/billiards_overlay_manager.h"

#include <QtCore/QHash>

BilliardsScreenModel::BilliardsScreenModel(QObject* parent) : QObject(parent) {}

void BilliardsScreenModel::setMuted(bool muted)
{
    if (m_muted == muted)
        return;
    m_muted = muted;
    // Silenced at once, not from the next sound on.
    if (m_table)
        m_table->setMuted(muted);
    emit mutedChanged();
}

void BilliardsScreenModel::setTable(BilliardsTableItem* table)
{
    if (m_table == table)
        return;
    m_table = table;
    // The mute switch may have been flipped before the table arrived, when setMuted had nothing to
    // pass it to.
    if (m_table)
        m_table->setMuted(m_muted);
    emit tableChanged();
}

void BilliardsScreenModel::setInitialDifficulty(const QString& level)
{
    const int value = level == QLatin1String("easy") ? 0 : level == QLatin1String("hard") ? 2 : 1;
    if (value == m_difficulty)
        return;
    // Only the number is stored here. A game already on the table keeps its level until
    // startComputerGame or resumeSaved hands the new one over.
    m_difficulty = value;
    emit difficultyChanged();
}

void BilliardsScreenModel::chooseLevel(int level)
{
    // Out-of-range levels are dropped, not clamped. This keeps m_difficulty within 0..2, which
    // minimize relies on when it indexes its three level names.
    if (level < 0 || level > 2)
        return;
    if (level != m_difficulty) {
        m_difficulty = level;
        emit difficultyChanged();
    }
    // The rack is set up before the page changes, so whoever reacts to pageChanged already finds
    // the new game. Picking the level in use still starts a new rack.
    startComputerGame();
    if (m_page != QLatin1String("computer")) {
        m_page = QStringLiteral("computer");
        emit pageChanged();
    }
}

void BilliardsScreenModel::replay() { startComputerGame(); }

bool BilliardsScreenModel::minimize(QQuickItem* context, bool isMeeting)
{
    const bool online = m_page == QLatin1String("online");
    // Stays an invalid QVariant on the other pages or when the table has no snapshot to give;
    // resumeSaved then finds nothing to convert and returns.
    QVariant saved;
    if (m_page == QLatin1String("computer") && m_table) {
        if (const auto snapshot = m_table->snapshot())
            saved = QVariant::fromValue(*snapshot);
    }
    // The order must match the level numbers: index 2 gives "hard", which setInitialDifficulty
    // turns back into 2.
    static const QString levels[] = {QStringLiteral("easy"), QStringLiteral("medium"), QStringLiteral("hard")};
    const QVariantMap arguments{{QStringLiteral("isMeeting"), isMeeting},
                                {QStringLiteral("openOnline"), online},
                                {QStringLiteral("savedGame"), saved},
                                {QStringLiteral("difficulty"), levels[m_difficulty]}};
    // The action holds its own copy of the arguments and no pointer to this model, so a tap works
    // after the screen has been destroyed. A button already shown is replaced, because its action
    // would reopen an older state.
    return BilliardsOverlayManager::show(
        context, [arguments] { NavigationService::instance().push(QStringLiteral("/billiards"), arguments); }, true,
        BilliardsButtonOwner{isMeeting, m_page == QLatin1String("computer")});
}

void BilliardsScreenModel::resumeSaved(const QVariant& savedGame)
{
    if (!savedGame.canConvert<BilliardsLocalSnapshot>() || !m_table)
        return;
    // The level has to be set before resume, which copies it into the options of the game it
    // builds.
    m_table->setDifficulty(m_difficulty);
    m_table->resume(savedGame.value<BilliardsLocalSnapshot>());
    setPage(QStringLiteral("computer"));
}

void BilliardsScreenModel::removeFloatingIcon(bool isMeeting)
{
    BilliardsOverlayManager::removeButtonOf(isMeeting);
}

void BilliardsScreenModel::showOnline() { setPage(QStringLiteral("online")); }

void BilliardsScreenModel::showWelcome() { setPage(QStringLiteral("welcome")); }

void BilliardsScreenModel::setPage(const QString& page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
}

void BilliardsScreenModel::startComputerGame()
{
    if (!m_table)
        return;
    // newComputerGame reads the level while building the game, so setting it afterwards would
    // affect only the next rack.
    m_table->setDifficulty(m_difficulty);
    m_table->newComputerGame();
    m_table->setRunning(true);
}

QString BilliardsScreenModel::foulName(const QString& code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("no-ball-contact"), QStringLiteral("لم تتم إصابة كرة")},
        {QStringLiteral("illegal-break"), QStringLiteral("ضربة بداية غير قانونية")},
        {QStringLiteral("wrong-first-contact"), QStringLiteral("إصابة المجموعة الخطأ أولًا")},
        {QStringLiteral("no-rail-after-contact"), QStringLiteral("لم تصل كرة إلى حافة أو جيب")},
        {QStringLiteral("cue-ball-pocketed"), QStringLiteral("دخول الكرة البيضاء")},
        {QStringLiteral("shot-clock-expired"), QStringLiteral("انتهاء وقت الضربة")},
    };
    // An unknown code is returned as it came, so a foul is still shown.
    return names.value(code, code);
}

QString BilliardsScreenModel::finishReason(const QString& code)
{
    static const QHash<QString, QString> reasons{
        {QStringLiteral("eight-ball-pocketed"), QStringLiteral("إدخال الكرة 8 قانونيًا")},
        {QStringLiteral("eight-ball-early"), QStringLiteral("إدخال الكرة 8 مبكرًا")},
        {QStringLiteral("wrong-eight-pocket"), QStringLiteral("إدخال الكرة 8 في جيب غير مختار")},
        {QStringLiteral("player-left"), QStringLiteral("انسحاب اللاعب الآخر")},
        {QStringLiteral("disconnect-timeout"), QStringLiteral("انتهاء مهلة إعادة الاتصال")},
        {QStringLiteral("cue-scratch"), QStringLiteral("دخول الكرة البيضاء")},
    };
    // Unlike foulName, an unknown or empty code gives a general "match complete" text.
    return reasons.value(code, QStringLiteral("اكتملت المباراة"));
}

QString BilliardsScreenModel::groupName(const QString& group)
{
    if (group == QLatin1String("solid"))
        return QStringLiteral("المصمتة");
    if (group == QLatin1String("stripe"))
        return QStringLiteral("المخططة");
    return QStringLiteral("طاولة مفتوحة");
}

QString BilliardsScreenModel::levelName(int level)
{
    switch (level) {
    case 0: return QStringLiteral("سهل");
    case 2: return QStringLiteral("صعب");
    default: return QStringLiteral("متوسط");
    }
}

QString BilliardsScreenModel::foulLine(const QString& foulCode, int nominatedPocket)
{
    QStringList parts;
    // An empty foul and pocket -1 add nothing, so the join gives "". A foul with pocket 2 gives
    // the foul's name, the bullet, and pocket 3.
    if (!foulCode.isEmpty())
        parts.append(foulName(foulCode));
    // Pockets are 0..5 on the table and 1..6 to the user.
    if (nominatedPocket >= 0)
        parts.append(QStringLiteral("جيب الكرة 8: ") + QString::number(nominatedPocket + 1));
    return parts.join(QStringLiteral("  •  "));
}

namespace {
// The table reports an undecided group as an empty string, which counts as no group here.
bool hasGroup(const QString& group) { return group == QLatin1String("solid") || group == QLatin1String("stripe"); }
} // namespace

QString BilliardsScreenModel::counterValue(const QList<int>& pocketed, const QString& group)
{
    if (!hasGroup(group))
        return QStringLiteral("—");
    // The 7 is fixed because each group has seven balls, the 8 belonging to neither. A count of 3
    // reads "3 / 7".
    return QString::number(billiardsPocketedCount(pocketed, group)) + QStringLiteral(" / 7");
}

QString BilliardsScreenModel::counterAccessibleName(const QList<int>& pocketed, const QString& group)
{
    if (!hasGroup(group))
        return QStringLiteral("لم تُحدد مجموعة الكرات بعد");
    return QStringLiteral("كرات المجموعة المُدخلة: ") + QString::number(billiardsPocketedCount(pocketed, group))
        + QStringLiteral(" من 7");
}

QString BilliardsScreenModel::finishTitle(const QString& winner)
{
    // Any winner other than "human", an empty one included, gets the neutral title.
    return winner == QLatin1String("human") ? QStringLiteral("فزت بالمباراة!") : QStringLiteral("انتهت المباراة");
}
